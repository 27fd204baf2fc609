// Folders and files as the module sees them on this platform.
//
// Folder texts returned here always end in the path delimiter. Locations can be moved with
// the environment: QUILLMONT_HOME (settings folder, default $XDG_CONFIG_HOME/quillmont or
// ~/.config/quillmont) and QUILLMONT_HOST_DIR (host folder, default the folder of the
// running executable).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zezivo {

inline constexpr char PathDelim = '/';

std::string HostDir();      // folder of the host program
std::string SettingsDir();  // registry database and the "Windows folder" files
std::string WindowsDir();   // = SettingsDir() on this platform
std::string TempDir();      // $TMPDIR or /tmp

std::string IncludeTrailingPathDelimiter(std::string_view path);  // "" gives "/"
std::string ExcludeTrailingPathDelimiter(std::string_view path);  // removes one delimiter
std::string ExtractFilePath(std::string_view path);               // folder part with its delimiter
std::string ExtractFileName(std::string_view path);
std::string ExtractFileExt(std::string_view path);  // ".icc", or empty
// Replaces the extension (dot included) of the file-name part, or appends `ext` when there
// is none; an empty `ext` removes it.
std::string ChangeFileExt(std::string_view path, std::string_view ext);

bool FileExists(const std::string& path);       // a regular file
bool DirectoryExists(const std::string& path);  // a folder
// Creates the folder with all missing parents; false when it cannot be created.
bool ForceDirectories(const std::string& path);
// Free bytes for an unprivileged writer on the file system holding `path`; -1 when unknown.
int64_t FreeDiskSpace(const std::string& path);
// Modification time in nanoseconds since the epoch; -1 when the file does not exist.
int64_t FileModTime(const std::string& path);
int64_t FileSize(const std::string& path);  // -1 when it is not a regular file
// Removes a regular file; false when there was none or it could not be removed.
bool RemoveFile(const std::string& path);

// Names (without folder) of the files in `dir` matching a wildcard pattern ('*', '?',
// case-insensitive, as "*.icc"; "*.*" is every file), sorted by name case-insensitively
// (names equal but for case by their bytes). A missing folder gives an empty list.
std::vector<std::string> ListFiles(const std::string& dir, std::string_view pattern);

// Whole-file reading; throws ZSystemError with the path and the system's reason.
std::string ReadFileBytes(const std::string& path);
// Writes to a temporary name in the same folder, flushes, then renames over `path`.
void WriteFileAtomic(const std::string& path, std::string_view bytes);

// A file written under a temporary name in its final folder; Commit() flushes and renames
// it into place, destruction without Commit() removes the temporary file, so a failed or
// aborted write never leaves a complete-looking file under the final name.
class TAtomicFile {
 public:
  explicit TAtomicFile(std::string path);  // throws ZSystemError when it cannot be created
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  void Write(const void* data, std::size_t size);  // throws ZSystemError (disk full …)
  // Makes the written bytes durable under the temporary name (throws ZSystemError, and the
  // temporary file is gone); Commit then only renames. Lets a caller flush several files
  // before it renames the first.
  void Flush();
  void Commit();
  void Discard();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string tempPath_;
  int fd_ = -1;
  int64_t written_ = 0;   // bytes written so far
  int64_t handedOn_ = 0;  // bytes whose write-back has been started
};

}  // namespace zezivo

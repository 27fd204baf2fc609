#include "platform/fs/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

#include "platform/core/errors.h"

namespace zezivo {

namespace {

// An environment variable that is set to a non-empty text.
const char* EnvText(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : nullptr;
}

std::string SystemReason(int err) {
  return std::strerror(err);
}

[[noreturn]] void ThrowFileError(const char* what, const std::string& path, int err) {
  throw ZSystemError(std::string(what) + " \"" + path + "\": " + SystemReason(err));
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// '*' matches any run of characters, '?' exactly one; letters compare without case, as
// the original platform's file search did.
bool WildcardMatch(std::string_view name, std::string_view pattern) {
  std::size_t n = 0, p = 0;
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Position of the extension's dot in the file-name part, or npos.
std::size_t ExtensionDot(std::string_view path) {
  const std::size_t pos = path.find_last_of("./");
  if (pos == std::string_view::npos || path[pos] != '.') return std::string_view::npos;
  return pos;
}

// The process umask, read without changing it (umask() would race with other threads of
// the host). Falls back to the usual 022.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtol(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

}  // namespace

std::string HostDir() {
  if (const char* dir = EnvText("QUILLMONT_HOST_DIR")) return IncludeTrailingPathDelimiter(dir);
  std::string exe(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
  if (n <= 0) return IncludeTrailingPathDelimiter(".");
  exe.resize(static_cast<std::size_t>(n));
  return ExtractFilePath(exe);
}

std::string SettingsDir() {
  std::string dir;
  if (const char* home = EnvText("QUILLMONT_HOME")) {
    dir = IncludeTrailingPathDelimiter(home);
  } else if (const char* xdg = EnvText("XDG_CONFIG_HOME"); xdg && xdg[0] == PathDelim) {
    // A relative XDG_CONFIG_HOME is invalid by the desktop convention and is ignored.
    dir = IncludeTrailingPathDelimiter(xdg) + "quillmont/";
  } else if (const char* user = EnvText("HOME")) {
    dir = IncludeTrailingPathDelimiter(user) + ".config/quillmont/";
  } else {
    dir = IncludeTrailingPathDelimiter(TempDir() + "quillmont");
  }
  // Created on first use; when that fails, opening a file there reports the reason.
  ForceDirectories(dir);
  return dir;
}

std::string WindowsDir() {
  return SettingsDir();
}

std::string TempDir() {
  if (const char* tmp = EnvText("TMPDIR")) return IncludeTrailingPathDelimiter(tmp);
  return "/tmp/";
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string out(path);
  if (out.empty() || out.back() != PathDelim) out.push_back(PathDelim);
  return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string out(path);
  if (!out.empty() && out.back() == PathDelim) out.pop_back();
  return out;
}

std::string ExtractFilePath(std::string_view path) {
  const std::size_t pos = path.rfind(PathDelim);
  return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string ExtractFileName(std::string_view path) {
  const std::size_t pos = path.rfind(PathDelim);
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string ExtractFileExt(std::string_view path) {
  const std::size_t dot = ExtensionDot(path);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  const std::size_t dot = ExtensionDot(path);
  std::string out(dot == std::string_view::npos ? path : path.substr(0, dot));
  out.append(ext);
  return out;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
  std::string dir = ExcludeTrailingPathDelimiter(path);
  if (dir.empty()) return path == "/";
  if (DirectoryExists(dir)) return true;
  const std::string parent = ExcludeTrailingPathDelimiter(ExtractFilePath(dir));
  if (!parent.empty() && !ForceDirectories(parent)) return false;
  if (mkdir(dir.c_str(), 0777) == 0) return true;
  // Another process may have created it in the meantime.
  return errno == EEXIST && DirectoryExists(dir);
}

int64_t FreeDiskSpace(const std::string& path) {
  struct statvfs vfs;
  if (path.empty() || statvfs(path.c_str(), &vfs) != 0) return -1;
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

int64_t FileModTime(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

int64_t FileSize(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool RemoveFile(const std::string& path) {
  return FileExists(path) && unlink(path.c_str()) == 0;
}

std::vector<std::string> ListFiles(const std::string& dir, std::string_view pattern) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return names;
  const std::string folder = dir.empty() ? std::string() : IncludeTrailingPathDelimiter(dir);
  // "*.*" means every file on the original platform, also names without a dot.
  const std::string_view effective = pattern == "*.*" ? std::string_view("*") : pattern;
  while (const dirent* e = readdir(d)) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    if (!WildcardMatch(name, effective)) continue;
    std::string full = folder + std::string(name);
    if (FileExists(full)) names.emplace_back(name);
  }
  closedir(d);
  // Ties between names that differ only in case are ordered by their bytes, so the list
  // does not depend on the order the file system returns entries in.
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  for (auto& n : names) keyed.emplace_back(LowerAscii(n), std::move(n));
  std::sort(keyed.begin(), keyed.end());
  names.clear();
  for (auto& k : keyed) names.push_back(std::move(k.second));
  return names;
}

std::string ReadFileBytes(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowFileError("Cannot open file", path, errno);
  std::string bytes;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      close(fd);
      ThrowFileError("Cannot read file", path, err);
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

void WriteFileAtomic(const std::string& path, std::string_view bytes) {
  TAtomicFile file(path);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

TAtomicFile::TAtomicFile(std::string path) : path_(std::move(path)) {
  const std::string name = ExtractFileName(path_);
  if (name.empty()) ThrowFileError("Cannot create file", path_, EISDIR);
  // Hidden and unique in the final folder, so the rename is atomic and a crash leaves at
  // most a stray dot-file, never a truncated file under the final name.
  tempPath_ = ExtractFilePath(path_) + "." + name + ".XXXXXX";
  fd_ = mkostemp(tempPath_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int err = errno;
    tempPath_.clear();
    ThrowFileError("Cannot create file", path_, err);
  }
  // mkostemp creates the file private (0600); give it the permissions a plain new file
  // would get, or those of the file it replaces.
  struct stat st;
  const mode_t mode =
      stat(path_.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  (void)fchmod(fd_, mode);
}

TAtomicFile::~TAtomicFile() {
  Discard();
}

void TAtomicFile::Write(const void* data, std::size_t size) {
  ZZ_ASSERT(fd_ >= 0);
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFileError("Cannot write file", path_, errno);
    }
    if (n == 0) ThrowFileError("Cannot write file", path_, ENOSPC);
    p += n;
    size -= static_cast<std::size_t>(n);
    written_ += n;
  }
  // A large file is handed to the disk while it is written, so that Commit's flush waits for
  // the last part only. A hint: when it fails, the flush does all the work.
  constexpr int64_t kWriteBehind = 1 << 20;
  if (written_ - handedOn_ >= kWriteBehind) {
    sync_file_range(fd_, handedOn_, written_ - handedOn_, SYNC_FILE_RANGE_WRITE);
    handedOn_ = written_;
  }
}

void TAtomicFile::Flush() {
  ZZ_ASSERT(fd_ >= 0);
  if (fsync(fd_) != 0) {
    const int err = errno;
    Discard();
    ThrowFileError("Cannot write file", path_, err);
  }
  const int fd = std::exchange(fd_, -1);
  if (close(fd) != 0) {
    const int err = errno;
    Discard();
    ThrowFileError("Cannot write file", path_, err);
  }
}

void TAtomicFile::Commit() {
  if (fd_ >= 0) Flush();
  ZZ_ASSERT(!tempPath_.empty());
  if (rename(tempPath_.c_str(), path_.c_str()) != 0) {
    const int err = errno;
    Discard();
    ThrowFileError("Cannot replace file", path_, err);
  }
  tempPath_.clear();
  // Make the rename itself durable; a file system that cannot sync folders is no failure.
  std::string dir = ExtractFilePath(path_);
  const int dirFd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)fsync(dirFd);
    close(dirFd);
  }
}

void TAtomicFile::Discard() {
  if (fd_ >= 0) close(std::exchange(fd_, -1));
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

}  // namespace zezivo

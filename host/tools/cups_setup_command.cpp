/*
 * Turns one command line into a finished print queue, or removes one, by running lpadmin as a
 * child process. Parse settles which of the two is wanted; AddQueue then checks the names, finds
 * the PPD, filter and module, copies the filter, makes the settings folder, collects the profiles
 * and writes a temporary PPD. lpadmin comes last, so the queue is not created before the files it
 * refers to are in place. Usage errors leave as std::invalid_argument and failed work as other
 * exceptions. Nothing is rolled back: a run that fails in lpadmin leaves the filter and the
 * settings folder behind.
 */
#include "host/tools/cups_setup_command.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "cups/job_options.h"
#include "cups/ppd_names.h"
#include "cups/queue_ppd.h"
#include "host/module_loader.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "profiles/upaths.h"

#ifndef ZEZIVO_INSTALLED_PPD
// The paths here are defaults that a build replaces by defining the macros itself. The two
// relative ones are appended to the folder of the running executable: from /usr/lib/zezivo/ the
// filter folder becomes /usr/lib/zezivo/../cups/filter, which is /usr/lib/cups/filter.
#define ZEZIVO_INSTALLED_PPD "/usr/share/ppd/zezivo/ri2-130.ppd"
#endif
#ifndef ZEZIVO_INSTALLED_FILTER
#define ZEZIVO_INSTALLED_FILTER "/usr/lib/cups/filter/rastertozezivo"
#endif
#ifndef ZEZIVO_HOST_TO_PPD_DIR
#define ZEZIVO_HOST_TO_PPD_DIR "../../share/ppd/zezivo"
#endif
#ifndef ZEZIVO_HOST_TO_FILTER_DIR
#define ZEZIVO_HOST_TO_FILTER_DIR "../cups/filter"
#endif
#ifndef ZEZIVO_CUPS_SERVERBIN
#define ZEZIVO_CUPS_SERVERBIN "/usr/lib/cups"
#endif

// POSIX leaves the declaration of environ to the program. Run passes it to the child, which is how
// CUPS_SERVER reaches lpadmin.
extern char** environ;

namespace zezivo::host {

namespace {

namespace fs = std::filesystem;
using namespace zezivo::cupsdriver;

// The user the scheduler runs filters as (cups-files.conf "User", lp on Debian).
constexpr char kFilterUser[] = "lp";

// An empty string means that the option was not given; Parse keeps this unambiguous by refusing
// empty values.
struct Options {
  std::string queue, device, remove, ppd, settings, profiles, filterDir;
};

Options Parse(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as it stands, even one that begins with "--", and moves i onto it so
    // that the loop does not read it again as an option.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size() || args[i + 1].empty())
        throw std::invalid_argument("cups-setup: " + a + " wants a value");
      return args[++i];
    };
    if (a == "--queue")
      o.queue = value();
    else if (a == "--device")
      o.device = value();
    else if (a == "--remove")
      o.remove = value();
    else if (a == "--ppd")
      o.ppd = value();
    else if (a == "--settings")
      o.settings = value();
    else if (a == "--profiles")
      o.profiles = value();
    else if (a == "--filter-dir")
      o.filterDir = value();
    else
      throw std::invalid_argument("cups-setup does not know " + a);
  }
  if (!o.remove.empty()) {
    if (!o.queue.empty() || !o.device.empty())
      throw std::invalid_argument("cups-setup: --remove NAME takes no --queue or --device");
  } else if (o.queue.empty() || o.device.empty()) {
    throw std::invalid_argument("cups-setup wants --queue NAME --device URI, or --remove NAME");
  }
  return o;
}

// A queue name as CUPS takes it: printable, no space, '/', '\', '?', quotes or '#'.
void CheckQueueName(const std::string& name) {
  // The limit of 127 counts bytes. Non-ASCII letters are refused too, because every byte of their
  // UTF-8 form lies above 0x7f.
  const bool ok = !name.empty() && name.size() <= 127 &&
                  std::none_of(name.begin(), name.end(), [](unsigned char c) {
                    return c <= ' ' || c >= 0x7f || std::strchr("/\\?'\"#", c) != nullptr;
                  });
  if (!ok)
    throw std::invalid_argument("cups-setup: '" + name +
                                "' is no queue name (letters, digits, '-', '_', '.'; no spaces, "
                                "slashes, quotes or '#')");
}

// scheme:rest, the scheme as URIs have it, and nothing that is not printable.
void CheckDeviceUri(const std::string& uri) {
  const auto colon = uri.find(':');
  // The scheme must begin with a letter and something must follow the colon: "socket:" has its
  // colon at 6 and size 7, so 6 + 1 < 7 fails. The npos test comes first and keeps uri[0] from
  // being looked at in an empty string.
  bool ok =
      colon != std::string::npos && colon > 0 && std::isalpha(uri[0]) && colon + 1 < uri.size();
  for (std::size_t i = 0; ok && i < colon; ++i)
    ok = std::isalnum(static_cast<unsigned char>(uri[i])) || std::strchr("+-.", uri[i]);
  ok = ok &&
       std::none_of(uri.begin(), uri.end(), [](unsigned char c) { return c <= ' ' || c >= 0x7f; });
  if (!ok)
    throw std::invalid_argument("cups-setup: '" + uri +
                                "' is no device URI (as socket://host:9100, usb://…, ipp://…)");
}

std::string ExeDir() {
  std::string exe(4096, '\0');
  // readlink writes no terminating NUL, so the count it returns is what sets the length. The
  // result keeps its final slash: /usr/bin/zezivo gives "/usr/bin/", and callers append file names
  // directly.
  const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
  if (n <= 0) return "./";
  exe.resize(static_cast<std::size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1);
}

// The first of `candidates` that exists (without "a/../"), or empty.
std::string FirstExisting(const std::vector<std::string>& candidates) {
  // The error_code overload makes an unreadable candidate count as absent, where the plain one
  // would throw.
  std::error_code ec;
  for (const std::string& c : candidates)
    if (!c.empty() && fs::exists(c, ec)) return fs::path(c).lexically_normal().string();
  return "";
}

// A status of -1 means that the program was never started, and output then holds the reason
// instead of the program's own text.
struct TRunResult {
  int status = -1;
  std::string output;
};

// Runs `argv` (argv[0] searched on PATH) with its standard output and error collected;
// never through a shell.
TRunResult Run(const std::vector<std::string>& argv) {
  // O_CLOEXEC keeps both pipe ends from staying open in the child; the copies that adddup2 makes
  // as descriptors 1 and 2 do not inherit the flag and survive the exec.
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe: " + std::string(strerror(errno)));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  // posix_spawnp wants char* without const. The pointers refer into argv, which outlives the call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to be closed before reading, or read would never report end of file
  // once the child has exited.
  close(pipeFds[1]);
  TRunResult r;
  // posix_spawnp returns its error code rather than setting errno, hence strerror(rc).
  if (rc != 0) {
    close(pipeFds[0]);
    r.output = argv[0] + ": " + strerror(rc);
    return r;
  }
  char buffer[4096];
  // The output is drained before waitpid: a child that filled the pipe would block in its write,
  // and waiting for it first would never end.
  for (;;) {
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal is reported as shells do it, 128 plus the signal number, so signal 9
  // gives 137 and cannot be taken for success.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

std::string Lpadmin() {
  // The sbin folders are tried by full path because an ordinary user's PATH often lacks them; the
  // bare name leaves the search to posix_spawnp.
  const std::string found = FirstExisting({"/usr/sbin/lpadmin", "/usr/local/sbin/lpadmin"});
  return found.empty() ? "lpadmin" : found;
}

void RunLpadmin(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {Lpadmin()};
  argv.insert(argv.end(), args.begin(), args.end());
  const TRunResult r = Run(argv);
  // Also covers a program that could not be started, since its status stays -1.
  if (r.status != 0) {
    std::string command;
    for (const std::string& a : argv) command += (command.empty() ? "" : " ") + a;
    throw std::runtime_error(command + " failed (status " + std::to_string(r.status) +
                             "): " + r.output);
  }
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::error_code ec;
  // A failed file_size returns the largest value. One failure makes the sizes differ; two make
  // them equal, and then ec is set. Either way the files count as different and ReadFileBytes is
  // not reached.
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  return ReadFileBytes(a) == ReadFileBytes(b);
}

// Copies the filter into the scheduler's filter folder under a temporary name, then renames
// it into place: a scheduler starting a job meanwhile finds the old filter or the new one,
// never half of one. Returns the filter's path there.
std::string InstallFilter(const std::string& source, const std::string& folder, std::ostream& out) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    throw std::runtime_error("the scheduler's filter folder " + folder +
                             " does not exist (set CUPS_SERVERBIN or --filter-dir)");
  const std::string target = IncludeTrailingPathDelimiter(folder) + kFilterName;
  // equivalent catches a source that already is the installed file, also through a link, without
  // reading it. If it is not the same file, the contents decide, so a repeated setup leaves the
  // target untouched.
  if (fs::exists(target, ec) && (fs::equivalent(source, target, ec) || SameBytes(source, target))) {
    out << "filter:   " << target << " (already installed)\n";
    return target;
  }
  const std::string bytes = ReadFileBytes(source);
  // The temporary file lies in the target's own folder because rename replaces a file atomically
  // only within one filesystem. mkostemp fills in the six X characters in place, so temp holds the
  // real name afterwards.
  std::string temp = IncludeTrailingPathDelimiter(folder) + "." + kFilterName + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0)
    throw std::runtime_error("cannot write into the filter folder " + folder + ": " +
                             strerror(errno));
  bool ok = true;
  // write may accept only part of the data, so done advances by what was taken; a result of 0
  // counts as failure and ends the loop.
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // The scheduler runs only filters that nobody but their owner can change.
  ok = ok && fchmod(fd, 0755) == 0 && fsync(fd) == 0;
  // Saved before close, which may overwrite errno with a value of its own.
  const int err = errno;
  ok = close(fd) == 0 && ok;
  // rename runs only if everything before it succeeded; when ok is still true inside this branch,
  // rename is what failed and errno is its error.
  if (!ok || rename(temp.c_str(), target.c_str()) != 0) {
    const int e = ok ? errno : err;
    unlink(temp.c_str());
    throw std::runtime_error("cannot install the filter as " + target + ": " + strerror(e));
  }
  out << "filter:   " << target << '\n';
  return target;
}

// The settings folder belongs to the user that runs the filter: the module keeps its
// registry and files there during every job.
void GiveToFilterUser(const std::string& folder) {
  // Only root may give files away, so a run by another user leaves the folder with its present
  // owner. The same happens where the account or group lp does not exist.
  if (geteuid() != 0) return;
  const passwd* user = getpwnam(kFilterUser);
  const group* grp = getgrnam(kFilterUser);
  if (user == nullptr || grp == nullptr) return;
  auto own = [&](const fs::path& p) {
    // lchown changes a symbolic link itself, not the file it points to, which may lie outside the
    // settings folder.
    if (lchown(p.c_str(), user->pw_uid, grp->gr_gid) != 0)
      throw std::runtime_error("cannot give " + p.string() + " to " + kFilterUser + ": " +
                               strerror(errno));
  };
  own(folder);
  for (const auto& entry : fs::recursive_directory_iterator(folder)) own(entry.path());
}

// The profiles the queue's PPD offers: the "*.icc" files of the queue's profile folder (its
// stored "ProfileDir", else the host folder's Profiles), or of --profiles.
std::vector<std::string> QueueProfiles(const Options& o, const TQueueFiles& files,
                                       std::string& folder) {
  // folder is an output: the caller prints it. It needs its trailing slash, because the file names
  // are appended to it directly below.
  if (!o.profiles.empty()) {
    folder = IncludeTrailingPathDelimiter(fs::absolute(o.profiles).string());
  } else {
    // The queue's own registry is read, not that of the user running the setup, so the choice
    // matches the settings folder named in the PPD.
    TRegistry registry(files.settingsFolder + "registry.db");
    folder = SystemPaths(registry, files.hostFolder).GetProfileDir();
  }
  std::vector<std::string> paths;
  for (const std::string& name : ListFiles(folder, "*.icc")) paths.push_back(folder + name);
  return paths;
}

std::string WriteTempPpd(const std::string& text) {
  // The 4 is the length of the suffix ".ppd", which mkstemps leaves alone while it replaces the X
  // characters before it. The caller has to unlink the file.
  std::string path = TempDir() + "zezivo-queue-XXXXXX.ppd";
  const int fd = mkstemps(path.data(), 4);
  if (fd < 0)
    throw std::runtime_error("cannot write the queue's PPD: " + std::string(strerror(errno)));
  close(fd);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  // mkstemps creates the file with mode 0600; this makes it readable to other accounts.
  chmod(path.c_str(), 0644);
  return path;
}

int AddQueue(const Options& o, std::ostream& out, std::ostream& err) {
  // Both checks run before anything is written, so a mistyped name or URI changes nothing on the
  // system.
  CheckQueueName(o.queue);
  CheckDeviceUri(o.device);
  const std::string exeDir = ExeDir();
  // Beside zezivo (the build folder), in the installed tree zezivo belongs to, where it was
  // built to be installed.
  const std::string ppdPath =
      o.ppd.empty() ? FirstExisting({exeDir + kPpdFileName,
                                     exeDir + ZEZIVO_HOST_TO_PPD_DIR + "/" + kPpdFileName,
                                     ZEZIVO_INSTALLED_PPD})
                    : o.ppd;
  if (ppdPath.empty() || !fs::exists(ppdPath))
    throw std::runtime_error("the RI2-130's PPD was not found (beside zezivo or " +
                             std::string(ZEZIVO_INSTALLED_PPD) + "; --ppd FILE names it)");
  const std::string filter =
      FirstExisting({exeDir + kFilterName, exeDir + ZEZIVO_HOST_TO_FILTER_DIR + "/" + kFilterName,
                     ZEZIVO_INSTALLED_FILTER});
  if (filter.empty())
    throw std::runtime_error(std::string("the filter ") + kFilterName +
                             " was not found beside zezivo or at " + ZEZIVO_INSTALLED_FILTER);
  const std::string module = fs::absolute(DefaultModulePath()).string();
  if (!fs::exists(module)) throw std::runtime_error("the module " + module + " does not exist");

  const char* serverBin = std::getenv("CUPS_SERVERBIN");
  // --filter-dir names the filter folder itself, while CUPS_SERVERBIN names its parent: a value of
  // /opt/cups gives /opt/cups/filter. A variable that is set but empty counts as unset.
  const std::string filterDir =
      !o.filterDir.empty()
          ? o.filterDir
          : std::string(serverBin && *serverBin ? serverBin : ZEZIVO_CUPS_SERVERBIN) + "/filter";
  InstallFilter(filter, filterDir, out);

  TQueueFiles files;
  files.module = module;
  // The folder of the module, up to and including the last slash. module was made absolute above,
  // so a slash is found.
  files.hostFolder = WithTrailingSlash(module.substr(0, module.rfind('/') + 1));
  files.settingsFolder =
      WithTrailingSlash(o.settings.empty() ? std::string(kQueueSettingsRoot) + o.queue
                                           : fs::absolute(o.settings).string());
  if (!ForceDirectories(files.settingsFolder))
    throw std::runtime_error("cannot create the queue's settings folder " + files.settingsFolder);

  std::string profileFolder;
  std::vector<std::string> skipped;
  const std::vector<TProfileChoice> profiles =
      ProfileChoices(QueueProfiles(o, files, profileFolder), &skipped);
  for (const std::string& s : skipped)
    err << "zezivo: the profile " << s << " cannot be named in a PPD and is left out\n";
  // Comes after QueueProfiles, which opens registry.db in this folder, so that files left there by
  // a root run are handed over as well.
  GiveToFilterUser(files.settingsFolder);

  const std::string queuePpd = WriteTempPpd(MakeQueuePpd(ReadFileBytes(ppdPath), files, profiles));
  try {
    // The place of -E matters to lpadmin: after -p it enables the queue and lets it accept jobs,
    // while before -p it asks for an encrypted connection.
    RunLpadmin({"-p", o.queue, "-v", o.device, "-P", queuePpd, "-E"});
  } catch (...) {
    // The temporary PPD is removed on failure as on success; the exception then goes on unchanged.
    unlink(queuePpd.c_str());
    throw;
  }
  unlink(queuePpd.c_str());
  out << "queue:    " << o.queue << " -> " << o.device << " (PPD " << ppdPath << ")\n"
      << "settings: " << files.settingsFolder << '\n'
      << "profiles: " << profileFolder << " (" << profiles.size() << ")\n"
      << "print with: lp -d " << o.queue << " FILE\n";
  return 0;
}

int RemoveQueue(const Options& o, std::ostream& out) {
  CheckQueueName(o.remove);
  RunLpadmin({"-x", o.remove});
  out << "queue " << o.remove << " removed; its settings folder (default " << kQueueSettingsRoot
      << o.remove << ") is kept\n";
  return 0;
}

}  // namespace

// Returns 0 on success; failures reach the caller as exceptions, not as a return value.
int CupsSetupCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const Options o = Parse(args);
  return o.remove.empty() ? AddQueue(o, out, err) : RemoveQueue(o, out);
}

int CupsSetupCommand(const std::vector<std::string>& args) {
  return CupsSetupCommand(args, std::cout, std::cerr);
}

}  // namespace zezivo::host

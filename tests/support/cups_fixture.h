// A private CUPS scheduler for tests: cupsd runs in the foreground in a fresh temporary
// folder, listens only on a socket in that folder, and its raw queues hand every job to a
// small capture backend that copies the job's bytes into a file the test can read. The
// client side (libcups) is pointed at the socket through CUPS_SERVER, so nothing touches
// the machine's own printing.
//
// Use:
//   zezivo::test::PrivateCupsd cupsd;
//   ASSERT_TRUE(cupsd.Start()) << cupsd.Failure();
//   ASSERT_TRUE(cupsd.AddRawQueue("ri2")) << cupsd.Failure();
//   ... print to "ri2" ...
//   std::string bytes;
//   ASSERT_TRUE(cupsd.WaitForCapture("ri2", bytes)) << cupsd.Failure();
//
// A scheduler that cannot start (no cupsd, no "lp" user, not allowed to change owners) is
// a failure with the reason and the scheduler's error log, never a silent pass.
#pragma once

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zezivo::test {

class PrivateCupsd {
 public:
  PrivateCupsd() = default;
  ~PrivateCupsd() {
    Stop();
    RestoreEnvironment();
    if (!root_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(root_, ec);
    }
  }
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  // Creates the folder tree and configuration, starts cupsd and waits until it answers.
  bool Start() {
    if (!Prepare()) return false;
    std::vector<std::string> args = {
        "cupsd", "-f", "-c", root_ + "/conf/cupsd.conf", "-s", root_ + "/conf/cups-files.conf"};
    pid_ = SpawnScheduler(CupsdProgram(), args, root_ + "/log/cupsd.out");
    if (pid_ <= 0) return Fail("cannot start " + CupsdProgram() + ": " + std::strerror(errno));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return Fail("cupsd exited at start-up (status " + std::to_string(status) + ")");
      }
      if (http_t* http = Connect()) {
        httpClose(http);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Fail("cupsd did not answer on " + Socket());
  }

  // Before Start: the scheduler's filter folder becomes a folder of its own (links to the
  // system's filters), so a test can install a filter there without touching the system.
  void UseOwnFilterFolder() { ownFilters_ = true; }
  // Before Start: the scheduler also listens on a free port of 127.0.0.1, so another
  // scheduler's ipp backend can reach it (Port() names it).
  void ListenOnLoopback() { port_ = FreeLoopbackPort(); }
  int Port() const { return port_; }
  // Before Start: a backend of the system's (as "ipp") beside the capture backend.
  void LinkBackend(const std::string& name) { backends_.push_back(name); }
  // The scheduler's ServerBin, for CUPS_SERVERBIN (where cups-setup installs the filter).
  std::string ServerBin() const { return root_ + "/bin"; }

  // Kills the scheduler at once, as a crash would (SIGKILL), or ends it in order.
  void Kill() { StopWith(SIGKILL); }
  void Stop() { StopWith(SIGTERM); }
  bool Running() const { return pid_ > 0; }

  // A raw queue whose jobs end up in CaptureFile(name).
  bool AddRawQueue(const std::string& name) {
    std::string out;
    int rc =
        Run("/usr/sbin/lpadmin",
            {"lpadmin", "-p", name, "-v", "capture:" + CaptureFile(name), "-E", "-m", "raw"}, out);
    if (rc != 0)
      return Fail("lpadmin for queue " + name + " failed (" + std::to_string(rc) + "): " + out);
    return true;
  }
  // A raw queue that sends its jobs to `deviceUri`.
  bool AddRawQueue(const std::string& name, const std::string& deviceUri) {
    std::string out;
    int rc =
        Run("/usr/sbin/lpadmin", {"lpadmin", "-p", name, "-v", deviceUri, "-E", "-m", "raw"}, out);
    if (rc != 0)
      return Fail("lpadmin for queue " + name + " failed (" + std::to_string(rc) + "): " + out);
    return true;
  }
  bool SetDefault(const std::string& name) {
    std::string out;
    int rc = Run("/usr/sbin/lpadmin", {"lpadmin", "-d", name}, out);
    if (rc != 0) return Fail("lpadmin -d " + name + " failed: " + out);
    return true;
  }

  // The queue stops accepting jobs: creating a job on it fails.
  bool RejectJobs(const std::string& name) {
    std::string out;
    int rc = Run("/usr/sbin/cupsreject", {"cupsreject", name}, out);
    if (rc != 0) return Fail("cupsreject " + name + " failed: " + out);
    return true;
  }

  std::string CaptureFile(const std::string& queue) const {
    return root_ + "/out/" + queue + ".prn";
  }

  // Waits until the scheduler has no unfinished job for `queue` and the capture backend has
  // delivered its file, then reads it.
  bool WaitForCapture(const std::string& queue, std::string& bytes,
                      std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (ActiveJobs(queue) == 0 && std::filesystem::exists(CaptureFile(queue))) {
        bytes = ReadAll(CaptureFile(queue));
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Fail("no job arrived in " + CaptureFile(queue));
  }

  // Unfinished jobs of the queue (-1 when the scheduler cannot be asked).
  int ActiveJobs(const std::string& queue) {
    http_t* http = Connect();
    if (http == nullptr) return -1;
    cups_job_t* jobs = nullptr;
    int count = cupsGetJobs2(http, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return count;
  }

  // The states of every job of the queue, oldest first.
  std::vector<ipp_jstate_t> JobStates(const std::string& queue) {
    std::vector<ipp_jstate_t> states;
    http_t* http = Connect();
    if (http == nullptr) return states;
    cups_job_t* jobs = nullptr;
    int count = cupsGetJobs2(http, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i) states.push_back(jobs[i].state);
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return states;
  }

  const std::string& Root() const { return root_; }
  std::string Socket() const { return root_ + "/cups.sock"; }
  // What went wrong, with the end of the scheduler's error log.
  std::string Failure() const {
    std::string log = root_.empty() ? "" : ReadAll(root_ + "/log/error_log");
    if (log.size() > 3000) log = log.substr(log.size() - 3000);
    return failure_ + (log.empty() ? "" : "\n--- cupsd error_log ---\n" + log);
  }

 private:
  static std::string CupsdProgram() {
    for (const char* p : {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd"})
      if (access(p, X_OK) == 0) return p;
    return "/usr/sbin/cupsd";
  }

  bool Fail(const std::string& what) {
    failure_ = "private cupsd: " + what;
    return false;
  }

  bool Prepare() {
    if (access(CupsdProgram().c_str(), X_OK) != 0)
      return Fail("cupsd is not installed (Debian package cups-daemon)");
    struct passwd* lp = getpwnam("lp");
    if (lp == nullptr) return Fail("the user 'lp' that cupsd runs its helpers as does not exist");
    struct group* lpGroup = getgrnam("lp");
    if (lpGroup == nullptr) return Fail("the group 'lp' does not exist");
    // A short fixed base keeps the socket path within the 108 bytes a socket name may have.
    std::string pattern = "/tmp/zz-cupsd-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
      return Fail(std::string("mkdtemp: ") + std::strerror(errno));
    root_ = pattern;
    chmod(root_.c_str(), 0755);
    namespace fs = std::filesystem;
    for (const char* d : {"conf", "conf/ppd", "spool", "spool/tmp", "cache", "state", "log", "out",
                          "bin", "bin/backend"})
      fs::create_directories(root_ + "/" + d);
    // The scheduler drops to lp for its spool, cache and state, and the backend runs as lp.
    for (const char* d : {"spool", "spool/tmp", "cache", "state", "out", "log", "conf/ppd"}) {
      if (chown((root_ + "/" + d).c_str(), lp->pw_uid, lpGroup->gr_gid) != 0)
        return Fail(std::string("cannot give the spool folders to lp (run as root): ") +
                    std::strerror(errno));
    }
    chmod((root_ + "/spool").c_str(), 0710);
    chmod((root_ + "/spool/tmp").c_str(), 01770);
    for (const char* sub : {"filter", "daemon", "cgi-bin", "monitor", "notifier", "driver"}) {
      std::error_code ec;
      if (ownFilters_ && std::string(sub) == "filter") {
        fs::create_directories(root_ + "/bin/filter");
        for (const auto& f : fs::directory_iterator("/usr/lib/cups/filter", ec))
          fs::create_symlink(f.path(), root_ + "/bin/filter/" + f.path().filename().string(), ec);
        continue;
      }
      fs::create_directory_symlink(std::string("/usr/lib/cups/") + sub, root_ + "/bin/" + sub, ec);
    }
    for (const std::string& b : backends_) {
      std::error_code ec;
      fs::create_symlink("/usr/lib/cups/backend/" + b, root_ + "/bin/backend/" + b, ec);
    }
    WriteFile(
        root_ + "/conf/cupsd.conf",
        "Listen " + Socket() + "\n" +
            (port_ > 0 ? "Listen 127.0.0.1:" + std::to_string(port_) + "\nServerName 127.0.0.1\n"
                       : "") +
            "LogLevel warn\n"
            "Browsing No\n"
            "WebInterface No\n"
            "DefaultAuthType None\n"
            "MaxJobs 0\n"
            "PreserveJobHistory Yes\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n"
            "  </Limit>\n</Policy>\n",
        0644);
    WriteFile(root_ + "/conf/cups-files.conf",
              "User lp\nGroup lp\n"
              "ServerRoot " +
                  root_ +
                  "/conf\n"
                  "RequestRoot " +
                  root_ +
                  "/spool\n"
                  "TempDir " +
                  root_ +
                  "/spool/tmp\n"
                  "CacheDir " +
                  root_ +
                  "/cache\n"
                  "StateDir " +
                  root_ +
                  "/state\n"
                  "ServerBin " +
                  root_ +
                  "/bin\n"
                  "AccessLog " +
                  root_ +
                  "/log/access_log\n"
                  "ErrorLog " +
                  root_ +
                  "/log/error_log\n"
                  "PageLog " +
                  root_ + "/log/page_log\n",
              0644);
    // Copies the job (the file in argument 6, or standard input) into the file the device
    // URI names; the final name appears only when the copy is complete.
    WriteFile(root_ + "/bin/backend/capture",
              "#!/bin/sh\n"
              "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; fi\n"
              "out=\"${DEVICE_URI#capture:}\"\n"
              "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\" || exit 1\n"
              "else cat > \"$out.part\" || exit 1; fi\n"
              "mv \"$out.part\" \"$out\"\n",
              0755);
    SetEnvironment();
    return true;
  }

  void SetEnvironment() {
    const char* old = std::getenv("CUPS_SERVER");
    savedServer_ = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("CUPS_SERVER", Socket().c_str(), 1);
    cupsSetServer(Socket().c_str());
    environmentSet_ = true;
  }

  void RestoreEnvironment() {
    if (!environmentSet_) return;
    if (savedServer_)
      setenv("CUPS_SERVER", savedServer_->c_str(), 1);
    else
      unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
    environmentSet_ = false;
  }

  http_t* Connect() const {
    return httpConnect2(Socket().c_str(), ippPort(), nullptr, AF_UNSPEC,
                        HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
  }

  void StopWith(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
  }

  // Like Spawn, but the scheduler also ends when the test program dies (a crashed test
  // must not leave a cupsd behind).
  static pid_t SpawnScheduler(const std::string& program, const std::vector<std::string>& args,
                              const std::string& output) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || in < 0) return -1;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      // Only async-signal-safe calls between fork and exec.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(127);
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
      execve(program.c_str(), argv.data(), environ);
      _exit(127);
    }
    const int err = errno;
    close(out);
    close(in);
    errno = err;
    return pid;
  }

  static pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
                     const std::string& output) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      errno = rc;
      return -1;
    }
    return pid;
  }

  // Runs a client program of this scheduler: its CUPS_SERVER is this scheduler's socket,
  // whichever scheduler the process environment names.
  int Run(const std::string& program, const std::vector<std::string>& args, std::string& out) {
    const std::string log = root_ + "/log/run.out";
    const std::string previous = std::getenv("CUPS_SERVER") ? std::getenv("CUPS_SERVER") : "";
    setenv("CUPS_SERVER", Socket().c_str(), 1);
    pid_t pid = Spawn(program, args, log);
    setenv("CUPS_SERVER", previous.c_str(), 1);
    if (previous.empty()) unsetenv("CUPS_SERVER");
    if (pid <= 0) {
      out = std::strerror(errno);
      return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    out = ReadAll(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  static void WriteFile(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    chmod(path.c_str(), mode);
  }

  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // A port of 127.0.0.1 that nothing listens on right now.
  static int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
      port = ntohs(a.sin_port);
    close(fd);
    return port;
  }

  std::string root_;
  bool ownFilters_ = false;
  int port_ = -1;
  std::vector<std::string> backends_;
  pid_t pid_ = -1;
  std::string failure_;
  std::optional<std::string> savedServer_;
  bool environmentSet_ = false;
};

}  // namespace zezivo::test

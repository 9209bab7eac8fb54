#include "platform/uSpawn.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/uSystem.h"
#include "platform/uUnicode.h"

extern char** environ;

namespace lentiva {

namespace {

bool Executable(const std::string& File) {
  struct stat st {};
  return stat(File.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(File.c_str(), X_OK) == 0;
}

// Async-signal-safe: a decimal number into Buffer (at least 24 bytes).
size_t FormatNumber(long Value, char* Buffer) {
  char digits[24];
  size_t n = 0;
  do {
    digits[n++] = char('0' + Value % 10);
    Value /= 10;
  } while (Value > 0 && n < sizeof digits);
  for (size_t i = 0; i < n; ++i) Buffer[i] = digits[n - 1 - i];
  return n;
}

// The child, between fork and exec: only async-signal-safe calls. Reports a
// failure's errno on Report and ends.
[[noreturn]] void RunChild(const char* File, char* const* Argv, char* const* Envp,
                           const char* ProcsFile, int Report) {
  int err = 0;
  if (ProcsFile) {
    const int fd = open(ProcsFile, O_WRONLY | O_CLOEXEC);
    char text[24];
    const size_t n = FormatNumber(long(getpid()), text);
    if (fd < 0 || write(fd, text, n) != ssize_t(n)) err = errno ? errno : EIO;
    if (fd >= 0) close(fd);
  }
  if (err == 0) {
    // The program starts as any program would, not at this program's class.
    sched_param param{};
    sched_setscheduler(0, SCHED_OTHER, &param);
    setpriority(PRIO_PROCESS, 0, 0);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s)
      if (s != SIGKILL && s != SIGSTOP) sigaction(s, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Descriptors this program left open for its own children go no further
    // (the guardian's pipe among them, whose end tells that we ended).
    syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
    execve(File, Argv, Envp);
    err = errno;
  }
  ssize_t ignored = write(Report, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

} // namespace

bool ResolveProgram(const std::string& Name, const std::string& Path, std::string& File,
                    std::u16string& Error) {
  if (Name.empty()) {
    Error = u"no program is named";
    return false;
  }
  if (Name.find('/') != std::string::npos) {
    if (Executable(Name)) {
      File = Name;
      return true;
    }
    Error = u"the program " + FromUtf8(Name) +
            (access(Name.c_str(), F_OK) == 0 ? u" is not an executable file" : u" does not exist");
    return false;
  }
  const std::string path = Path.empty() ? "/usr/local/bin:/usr/bin:/bin" : Path;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    // An empty entry is the current folder, as the shell reads it.
    std::string candidate = end > start ? path.substr(start, end - start) : std::string(".");
    if (candidate.back() != '/') candidate += '/';
    candidate += Name;
    if (Executable(candidate)) {
      File = candidate;
      return true;
    }
    start = end + 1;
  }
  Error = u"the program " + FromUtf8(Name) + u" is not found";
  return false;
}

pid_t SpawnProgram(const std::vector<std::string>& Args, const std::string& ProcsFile,
                   std::u16string& Error) {
  if (Args.empty()) {
    Error = u"no program is named";
    return 0;
  }
  const char* envPath = std::getenv("PATH");
  std::string file;
  if (!ResolveProgram(Args[0], envPath ? envPath : "", file, Error)) return 0;
  std::vector<std::string> args = Args;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    Error = u"cannot start " + FromUtf8(Args[0]) + u": " + FromUtf8(SystemErrorText(errno));
    return 0;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    RunChild(file.c_str(), argv.data(), environ, ProcsFile.empty() ? nullptr : ProcsFile.c_str(),
             report[1]);
  }
  const int forkErr = errno;
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    Error = u"cannot start " + FromUtf8(Args[0]) + u": " + FromUtf8(SystemErrorText(forkErr));
    return 0;
  }
  // The report pipe closes with the exec; a number on it is why it failed.
  int err = 0;
  ssize_t n;
  do n = read(report[0], &err, sizeof err);
  while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == ssize_t(sizeof err)) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Error = u"cannot start " + FromUtf8(file) + u": " + FromUtf8(SystemErrorText(err));
    return 0;
  }
  return pid;
}

} // namespace lentiva

#pragma once
// Testing what the system refuses an ordinary user, from a test that may run
// as root: for the lifetime of a TRestricted, the calling thread lacks the
// named capabilities (from its effective set only, so they come back), the
// process runs under lowered soft resource limits, and, when a user is named
// and the test runs as root, the calling thread runs as that user (root's
// own processes are never held to the process limit). Capabilities and user
// ids belong to a thread at the system level: only what this thread does is
// affected. Run as an ordinary user, there is nothing to drop or switch and
// the limits alone apply.
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace lentiva::test {

class TRestricted {
public:
  TRestricted(std::initializer_list<int> Capabilities,
              std::initializer_list<std::pair<int, rlim_t>> Limits, uid_t AsUser = 0) {
    for (const auto& [resource, value] : Limits) {
      rlimit saved{};
      if (getrlimit(resource, &saved) != 0) continue;
      FSaved.push_back({resource, saved});
      rlimit lowered = saved;
      lowered.rlim_cur = value < saved.rlim_max ? value : saved.rlim_max;
      setrlimit(resource, &lowered);
    }
    FHeader.version = _LINUX_CAPABILITY_VERSION_3;
    FCapsRead = syscall(SYS_capget, &FHeader, FCaps) == 0;
    if (!FCapsRead) return;
    __user_cap_data_struct dropped[2] = {FCaps[0], FCaps[1]};
    for (int cap : Capabilities) dropped[cap / 32].effective &= ~(1u << (cap % 32));
    syscall(SYS_capset, &FHeader, dropped);
    // The raw call changes this thread only (the C library's changes every
    // thread); the saved id 0 lets it change back.
    if (AsUser != 0 && getuid() == 0)
      FSwitched = syscall(SYS_setresuid, AsUser, AsUser, uid_t(0)) == 0;
  }
  ~TRestricted() {
    if (FSwitched) syscall(SYS_setresuid, uid_t(0), uid_t(0), uid_t(0));
    if (FCapsRead) syscall(SYS_capset, &FHeader, FCaps);
    for (const auto& [resource, saved] : FSaved) setrlimit(resource, &saved);
  }
  TRestricted(const TRestricted&) = delete;
  TRestricted& operator=(const TRestricted&) = delete;

private:
  std::vector<std::pair<int, rlimit>> FSaved;
  __user_cap_header_struct FHeader{};
  __user_cap_data_struct FCaps[2]{};
  bool FCapsRead = false;
  bool FSwitched = false;
};

} // namespace lentiva::test

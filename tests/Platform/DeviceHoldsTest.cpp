#include "Platform/DeviceHolds.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/RootState.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using vc::DeviceHolds::Hold;

// A device number nothing on the machine has: holds are files of root's.
const dev_t kDevice = ::makedev(259, 1048575);

// Root's state in a folder of the test's for as long as it lives.
class RootStateHere {
 public:
  RootStateHere() : state_(dir_ / "root-state") {
    ::mkdir(state_.c_str(), 0700);
    const char* old = std::getenv(vc::RootState::kTestVariable);
    if (old) saved_ = old;
    ::setenv(vc::RootState::kTestVariable, state_.c_str(), 1);
  }
  ~RootStateHere() {
    if (saved_) ::setenv(vc::RootState::kTestVariable, saved_->c_str(), 1);
    else ::unsetenv(vc::RootState::kTestVariable);
  }
  // The pids the device's list of holders names.
  std::vector<std::string> holders() const {
    std::vector<std::string> names;
    std::error_code ec;
    const std::string folder = state_ + "/run/devices/" + std::to_string(::major(kDevice)) + "-" +
                               std::to_string(::minor(kDevice)) + ".holders";
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  vctest::TempDir dir_;
  std::string state_;
  std::optional<std::string> saved_;
};

// A child that takes a hold on the device and then, `crash`, ends at once
// without letting go (left unreaped, as a crashed process may be for a
// while), or holds on until it is ended.
pid_t holder(bool crash) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    auto hold = Hold::take(kDevice);
    if (::write(ready[1], hold ? "y" : "n", 1) != 1 || !hold || crash) ::_exit(hold ? 0 : 1);
    for (;;) ::pause();  // a detach's notice is no end
  }
  ::close(ready[1]);
  char word = 0;
  const bool held = child > 0 && ::read(ready[0], &word, 1) == 1 && word == 'y';
  ::close(ready[0]);
  siginfo_t info{};
  if (held && crash) ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
  return held ? child : -1;
}

// A crash leaves its name in the device's list of holders: the device's
// next hold, or a detach's release, takes it away, while the process is
// ended but not yet reaped (its pid and start time still read as before),
// and leaves a live holder's name alone.
TEST(DeviceHolds, ANameACrashLeftGoesAtTheDevicesNextHoldOrRelease) {
  if (::geteuid() != 0) GTEST_SKIP() << "root's folders need root";
  const std::pair<const char*, std::function<void(std::optional<Hold>&)>> next[] = {
      {"a hold", [](std::optional<Hold>& hold) { hold = Hold::take(kDevice); }},
      {"a release", [](std::optional<Hold>&) { vc::DeviceHolds::release(kDevice, std::chrono::seconds(1)); }},
  };
  for (const auto& [what, comes] : next) {
    SCOPED_TRACE(what);
    RootStateHere state;
    const pid_t crashed = holder(true);
    ASSERT_GT(crashed, 0);
    EXPECT_EQ(state.holders(), std::vector<std::string>{std::to_string(crashed)});
    std::optional<Hold> hold;
    comes(hold);
    std::vector<std::string> left = state.holders();
    EXPECT_EQ(std::count(left.begin(), left.end(), std::to_string(crashed)), 0) << "the crashed holder is still named";
    ::waitpid(crashed, nullptr, 0);
    // A live holder is named on (a release waits for it in vain).
    const pid_t live = holder(false);
    ASSERT_GT(live, 0);
    comes(hold);
    left = state.holders();
    EXPECT_EQ(std::count(left.begin(), left.end(), std::to_string(live)), 1) << "a live holder's name went";
    ::kill(live, SIGKILL);
    ::waitpid(live, nullptr, 0);
  }
}

}  // namespace

// The NTFS server against a scripted stand-in for the NFS app, on a macsim
// demo machine: mount results and their codes, status, stop, the peer check,
// time limits, the approvals, and the unmount notice.
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "Platform/ProcessRunner.h"
#include "Platform/SessionSlots.h"
#include "Platform/UniqueFd.h"
#include "mac_ntfs/app/NfsProtocol.h"
#include "mac_ntfs/app/ntfs_server.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

using vctest::MacsimMachine;
using namespace std::chrono_literals;

namespace {

const std::string kFakeApp = std::string(VC_SOURCE_DIR) + "/tests/data/ntfs/fake_nfs_app.py";

class NtfsServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake("FAKE_NFS_DIR", out.path());
    fake("FAKE_NFS_MODE", "serve");
  }
  // The stand-in gets nothing of our environment: it reads its settings from
  // a file in the machine folder it is given.
  void fake(const std::string& name, const std::string& value) {
    settings[name] = value;
    std::ofstream file(machine.path("fake-nfs-app.env"), std::ios::trunc);
    for (const auto& [key, text] : settings) file << key << "=" << text << "\n";
  }
  void TearDown() override { server.stop(); }
  MountResult mount(const std::string& partition = "disk2s4", const std::string& disk = "disk2") {
    return server.mount(partition, "External Disk", "Windows Data", disk, nullptr);
  }
  std::string message() const {
    for (const auto& e : std::filesystem::directory_iterator(out.path())) {
      if (e.path().filename().string().rfind("message-", 0) == 0) {
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
      }
    }
    return {};
  }
  MacsimMachine machine;
  vctest::TempDir out;
  std::map<std::string, std::string> settings;
  NTFSServer server{kFakeApp, NTFSServer::Limits{8s, 5s, 2s, false}};
};

TEST_F(NtfsServerTest, ServesAndMountsTheExportOnItsVolumeFolder) {
  ASSERT_EQ(server.start(machine.path("Logs"), 1), 0);
  MountResult r = mount();
  ASSERT_EQ(r.code, 0) << message().size() << machine.run("mount", {}).err;
  EXPECT_TRUE(server.is_served("disk2s4"));
  auto listing = machine.run("mount", {}).out;
  EXPECT_NE(listing.find("External_Disk:" + std::string(r.mount_point) + " on " + r.mount_point), std::string::npos)
      << listing;
  // Nothing of the host name is left in the hosts file after the mount.
  std::ifstream hosts(machine.path("etc/hosts"));
  std::string text((std::istreambuf_iterator<char>(hosts)), {});
  EXPECT_EQ(text.find("External_Disk"), std::string::npos);

  std::string m = message();
  ASSERT_EQ(m.size(), 4112u);
  EXPECT_EQ(m.substr(8, 8), std::string("disk2s4\0", 8));
  int32_t port;
  std::memcpy(&port, m.data() + 1032, 4);
  EXPECT_GE(port, 4711);
  EXPECT_EQ(m.substr(1036, std::strlen(r.mount_point)), r.mount_point);
  EXPECT_EQ(m.substr(2060, 1028), std::string(1028, '\0'));  // no credentials
  EXPECT_EQ(m.substr(3088, machine.path("Logs").size()), machine.path("Logs"));

  EXPECT_EQ(mount().code, 3);  // already served
  EXPECT_EQ(server.status("disk2s4"), 0);
  EXPECT_EQ(server.status("disk2s3"), -1);
  EXPECT_EQ(server.umount("disk2s4"), 0);
  EXPECT_EQ(server.umount("disk2s4"), 2);  // its mount is gone already
  EXPECT_EQ(server.umount("disk2s3"), 2);
}

TEST_F(NtfsServerTest, FailuresBeforeTheAppLeaveNothingPending) {
  ASSERT_EQ(server.start(machine.path("Logs"), 1), 0);
  EXPECT_EQ(mount("disk99s9").code, 6);
  EXPECT_EQ(mount("../disk2s4").code, 6);

  vctest::TempDir dir;
  NTFSServer missing(dir / "NFSServer");
  ASSERT_EQ(missing.start(machine.path("Logs"), 1), 0);
  EXPECT_EQ(missing.mount("disk2s4", "d", "v", "disk2", nullptr).code, 5);
  EXPECT_EQ(missing.pending_count(), 0u);
  missing.stop();

  std::ofstream(dir / "plain") << "#!/bin/sh\n";
  ::chmod((dir / "plain").c_str(), 0644);
  NTFSServer notExecutable(dir / "plain");
  ASSERT_EQ(notExecutable.start(machine.path("Logs"), 1), 0);
  EXPECT_EQ(notExecutable.mount("disk2s4", "d", "v", "disk2", nullptr).code, 7);
  EXPECT_EQ(notExecutable.pending_count(), 0u);
  notExecutable.stop();

  // The native unmount fails: the partition is held.
  machine.injectFault("diskutil", {"umount", "*"}, 1, "Volume failed to unmount: dissented\n");
  EXPECT_EQ(mount().code, 10);
}

TEST_F(NtfsServerTest, AppFailuresAndSilenceEndTheWait) {
  ASSERT_EQ(server.start(machine.path("Logs"), 1), 0);
  fake("FAKE_NFS_MODE", "refuse");
  fake("FAKE_NFS_CODE", "1");
  EXPECT_EQ(mount().code, 1);
  EXPECT_FALSE(server.is_served("disk2s4"));
  // Refused before it read the request, its result names no partition: it is its connection's.
  fake("FAKE_NFS_MODE", "slotless");
  fake("FAKE_NFS_CODE", "19");
  auto refusedAt = std::chrono::steady_clock::now();
  EXPECT_EQ(mount().code, 19);
  EXPECT_LT(std::chrono::steady_clock::now() - refusedAt, 15s);
  EXPECT_FALSE(server.is_served("disk2s4"));

  for (const char* mode : {"silent", "exit"}) {
    fake("FAKE_NFS_MODE", mode);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(mount().code, 2) << mode;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s) << mode;
    EXPECT_FALSE(server.is_served("disk2s4")) << mode;
    EXPECT_EQ(server.pending_count(), 0u) << mode;
  }
}

// The real app without a slot (every one of its user's held here) answers
// 19 before the server's message and ends: its answer is the mount's result
// at once, each time, however soon the app is gone.
TEST_F(NtfsServerTest, ASlotlessAppsAnswerReachesTheUserAtOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "the app takes slots only as root";
  std::vector<vc::UniqueFd> slots;
  std::string why;
  while (auto slot = vc::SessionSlots::take(::getuid(), vc::SessionSlots::Kind::servedPartition, &why)) {
    slots.push_back(std::move(*slot));
  }
  ASSERT_EQ(slots.size(), size_t(vc::SessionSlots::slotsOf(vc::SessionSlots::Kind::servedPartition))) << why;
  NTFSServer real(std::string(VC_BIN_DIR) + "/NFSServer", NTFSServer::Limits{8s, 5s, 2s, false});
  ASSERT_EQ(real.start(machine.path("Logs"), 1), 0);
  int answered = 0;
  for (int i = 0; i < 50; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const int code = real.mount("disk2s4", "External Disk", "Windows Data", "disk2", nullptr).code;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(code, nfsproto::kPermissionDenied) << "try " << i;
    EXPECT_LT(took, 1s) << "try " << i;
    answered += code == nfsproto::kPermissionDenied && took < 1s;
  }
  EXPECT_EQ(answered, 50);
  EXPECT_FALSE(real.is_served("disk2s4"));
  EXPECT_EQ(real.pending_count(), 0u);
  real.stop();
}

TEST_F(NtfsServerTest, PeerOfAnotherUserIsRefused) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(server.start(machine.path("Logs"), 1), 0);
  fake("FAKE_NFS_MODE", "stranger");
  EXPECT_EQ(mount().code, 2);
  EXPECT_FALSE(server.is_served("disk2s4"));
  EXPECT_TRUE(message().empty());  // it never received the request
}

TEST_F(NtfsServerTest, BusyPartitionKeepsTheServerRunning) {
  ASSERT_EQ(server.start(machine.path("Logs"), 1), 0);
  fake("FAKE_NFS_STATUS", "1");
  ASSERT_EQ(mount().code, 0);
  EXPECT_EQ(server.stop(), 1);
  EXPECT_TRUE(server.is_served("disk2s4"));
  EXPECT_NE(machine.run("mount", {}).out.find("Windows Data"), std::string::npos);  // nothing unmounted
  // The eject of its disk is refused; other disks are approved without asking.
  auto* events = server.driver_events();
  ASSERT_NE(events, nullptr);
  auto dissent = events->diskEjectApproval("disk2");
  ASSERT_TRUE(dissent);
  EXPECT_EQ(dissent->text, "Ejecting is blocked.");
  EXPECT_EQ(dissent->status, 0xF8DA0008u);
  EXPECT_FALSE(events->diskEjectApproval("disk3"));
  // A native mount of the served partition is refused, of any other approved.
  auto mountDissent = events->diskMountApproval("disk2s4");
  ASSERT_TRUE(mountDissent);
  EXPECT_EQ(mountDissent->text, "Mounting is blocked.");
  EXPECT_FALSE(events->diskMountApproval("disk2s3"));
  fake("FAKE_NFS_STATUS", "0");
}

TEST_F(NtfsServerTest, ClosedConnectionAnswersAWaitingStatus) {
  ASSERT_EQ(server.start(machine.path("Logs"), 1), 0);
  fake("FAKE_NFS_MODE", "closeonstatus");
  std::atomic<int> notices{0};
  server.set_umount_callback([&](const std::string&, UMountErrorCode) { ++notices; });
  ASSERT_EQ(mount().code, 0);
  EXPECT_EQ(server.status("disk2s4"), -1);
  for (int i = 0; i < 100 && notices == 0; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(notices, 1);
  EXPECT_FALSE(server.is_served("disk2s4"));
  // The export's mount was forced off.
  EXPECT_EQ(machine.run("mount", {}).out.find("Windows Data"), std::string::npos);
}

TEST_F(NtfsServerTest, AStatusAnswerIsTheAskedPartitionsOwn) {
  ASSERT_EQ(server.start(machine.path("Logs"), 1), 0);
  fake("FAKE_NFS_MODE", "triggerexit");
  ASSERT_EQ(mount("disk2s4").code, 0);
  fake("FAKE_NFS_MODE", "exitontrigger");
  ASSERT_EQ(mount("disk2s3").code, 0);
  // Asking disk2s4 ends disk2s3's app before disk2s4 answers: that end is not the answer.
  EXPECT_EQ(server.status("disk2s4"), 0);
  for (int i = 0; i < 100 && server.is_served("disk2s3"); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(server.is_served("disk2s3"));
  EXPECT_TRUE(server.is_served("disk2s4"));
}

TEST_F(NtfsServerTest, UnmountNoticeRunsWithoutTheServerLock) {
  ASSERT_EQ(server.start(machine.path("Logs"), 1), 0);
  fake("FAKE_NFS_MODE", "unmountonstatus");
  std::atomic<int> stillServed{-1};
  // The notice asks the server again: under its lock this would deadlock.
  server.set_umount_callback([&](const std::string& p, UMountErrorCode) { stillServed = server.is_served(p); });
  ASSERT_EQ(mount().code, 0);
  server.status("disk2s4");  // answered by the unmounted message, so this one times out
  for (int i = 0; i < 100 && stillServed == -1; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(stillServed, 0);
}

TEST_F(NtfsServerTest, GoneDeviceIsToldToItsApp) {
  ASSERT_EQ(server.start(machine.path("Logs"), 1), 0);
  ASSERT_EQ(mount().code, 0);
  server.driver_events()->diskDisappeared("disk2s3");  // not served: nothing happens
  EXPECT_TRUE(server.is_served("disk2s4"));
  server.driver_events()->diskDisappeared("disk2s4");
  EXPECT_FALSE(server.is_served("disk2s4"));
  std::string gone;
  for (int i = 0; i < 100 && gone.size() < 1032; ++i) {
    std::this_thread::sleep_for(20ms);
    std::ifstream in(out / "gone", std::ios::binary);
    gone.assign((std::istreambuf_iterator<char>(in)), {});
  }
  ASSERT_EQ(gone.size(), 1032u);
  EXPECT_EQ(gone.substr(0, 4), std::string("\x08\0\0\0", 4));
  EXPECT_EQ(gone.substr(4), std::string(1028, '\0'));
}

}  // namespace

namespace {

// A listening socket at `path`, made by whoever calls.
int listenAt(const std::string& path) {
  int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 2) != 0) return -1;
  return s;
}

// As a server would: takes the app's connection, sends a mount request (for
// a machine folder the app must refuse) and returns the code of the reply;
// -1 when the app hung up without answering, -2 when it ended (`ended`)
// without connecting.
int askOnce(int listener, const std::function<bool()>& ended) {
  for (pollfd p{listener, POLLIN, 0}; ::poll(&p, 1, 50) != 1;) {
    if (ended()) return -2;
  }
  int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  nfsproto::MessageMount m{};
  m.type = nfsproto::kMount;
  std::strcpy(m.partition, "disk9s1");
  int code = -1;
  nfsproto::MessageReply r{};
  if (c >= 0 && nfsproto::writeAll(c, &m, sizeof m, 5s) && nfsproto::readExact(c, &r, sizeof r, 10s)) code = r.code;
  if (c >= 0) ::close(c);
  return code;
}

// `rootState`: root's own folders for the test (the app's logs go there).
vc::ProcessResult runApp(const std::string& socket, const std::string& rootState) {
  vc::ProcessSpec spec;
  spec.program = std::string(VC_BIN_DIR) + "/NFSServer";
  spec.args = {"1", "1", "/", socket};
  spec.extraEnv = {"PKEXEC_UID=65534", "VOLCRAFT_ROOT_STATE=" + rootState};
  spec.cleanEnvironment = true;
  spec.timeout = 60s;
  return vc::ProcessRunner::shared().run(spec);
}

}  // namespace

// A user's server starts the app through pkexec by its absolute path, the
// socket as an argument. Started so, the app talks only to a server of that
// user's, reached in a folder nobody else may enter: a socket in root's
// folder, in a folder others may enter, or a link to root's socket gets no
// word from it; the user's own server gets its answer.
TEST(NfsAppLaunch, ARaisedAppAnswersOnlyTheAskingUsersServer) {
  EXPECT_EQ(NTFSServer::app_command("/opt/v/NFSServer", true, 7, 1, "/m", "/run/v/s.sock"),
            (std::vector<std::string>{"/usr/bin/pkexec", "/opt/v/NFSServer", "7", "1", "/m", "/run/v/s.sock"}));
  EXPECT_EQ(NTFSServer::app_command("/opt/v/NFSServer", false, 7, 1, "/m", "/run/v/s.sock"),
            (std::vector<std::string>{"/opt/v/NFSServer", "7", "1", "/m"}));
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as the user";
  char base[] = "/tmp/vc-nfsapp-XXXXXX";
  ASSERT_NE(::mkdtemp(base), nullptr);
  ::chmod(base, 0755);
  const std::string b = base;
  auto folder = [&](const std::string& name, mode_t mode, uid_t owner) {
    const std::string path = b + "/" + name;
    EXPECT_EQ(::mkdir(path.c_str(), mode), 0);
    ::chmod(path.c_str(), mode);
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
    return path;
  };
  const std::string rootState = folder("root-state", 0700, 0);
  const std::string rootSocket = folder("root", 0700, 0) + "/s.sock";
  int rootListener = listenAt(rootSocket);
  ASSERT_GE(rootListener, 0);
  const std::string open = folder("open", 0755, 65534), own = folder("own", 0700, 65534);
  ASSERT_EQ(::symlink(rootSocket.c_str(), (open + "/s.sock").c_str()), 0);
  ASSERT_EQ(::symlink(rootSocket.c_str(), (own + "/link.sock").c_str()), 0);
  for (const std::string& socket : {rootSocket, open + "/s.sock", own + "/link.sock"}) {
    auto app = std::async(std::launch::async, [&] { return runApp(socket, rootState); });
    const int code = askOnce(rootListener, [&] { return app.wait_for(0s) == std::future_status::ready; });
    EXPECT_LT(code, 0) << socket;
    EXPECT_FALSE(app.get().ok()) << socket;
  }
  ::close(rootListener);

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t user = ::fork();
  if (user == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    int listener = listenAt(own + "/s.sock");
    [[maybe_unused]] auto n = ::write(ready[1], "x", 1);
    ::_exit(listener >= 0 && askOnce(listener, [t = std::chrono::steady_clock::now()] { return std::chrono::steady_clock::now() - t > 60s; }) == nfsproto::kPermissionDenied ? 0 : 1);
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  runApp(own + "/s.sock", rootState);
  int status = -1;
  ::waitpid(user, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the user's own server got no answer";
  std::filesystem::remove_all(b);
}

// The disk-arbitration stand-in: the answers the asking side gets from the
// registered sessions, and its safe defaults.
#include "Platform/DiskArbitration.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "support/TempDir.h"

using namespace std::chrono_literals;
using vc::DiskArbitration::approveEject;
using vc::DiskArbitration::approveMount;
using Event = vc::DiskArbitrationSession::Event;

// Both sessions are asked through sockets in one folder. The handlers run off the test's own
// thread, which is why the count below is atomic.
TEST(DiskArbitration, EverySessionIsAskedAndTheFirstDissentWins) {
  vctest::TempDir dir;
  const std::string folder = dir / "arbitration";
  EXPECT_FALSE(approveMount("disk2s1", folder));  // nobody registered: approved

  std::atomic<int> gone{0};
  vc::DiskArbitrationSession approving, refusing;
  ASSERT_TRUE(approving.start(
      [&](Event e, const std::string& name) -> std::optional<vc::DiskDissent> {
        if (e == Event::Disappeared && name == "disk2") ++gone;
        return std::nullopt;
      },
      folder));
  ASSERT_TRUE(refusing.start(
      [](Event e, const std::string& name) -> std::optional<vc::DiskDissent> {
        // It dissents to one pair only, ejecting disk2. Mounting disk2s1 and ejecting disk3
        // therefore stay approved with both sessions registered.
        if (e == Event::Eject && name == "disk2") return vc::DiskDissent{0xF8DA0008, "Ejecting is blocked."};
        return std::nullopt;
      },
      folder));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The mask drops the file type bits, leaving owner-only access to the folder (0700) and to the
  // socket (0600).
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(refusing.socketPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EXPECT_FALSE(approveMount("disk2s1", folder));
  EXPECT_FALSE(approveEject("disk3", folder));
  auto dissent = approveEject("disk2", folder);
  ASSERT_TRUE(dissent);
  EXPECT_EQ(dissent->status, 0xF8DA0008u);
  EXPECT_EQ(dissent->text, "Ejecting is blocked.");
  vc::DiskArbitration::disappeared("disk2", folder);
  // Read with no wait, so disappeared() may return only after the session's handler has run.
  EXPECT_EQ(gone, 1);
  // Names that are no BSD names never reach a session.
  EXPECT_FALSE(approveEject("disk2\nE disk2", folder));

  // socketPath() still names the old socket after stop(). With the refusing session gone, the same
  // eject question is approved.
  refusing.stop();
  EXPECT_FALSE(std::filesystem::exists(refusing.socketPath()));
  EXPECT_FALSE(approveEject("disk2", folder));
}

TEST(DiskArbitration, SilenceDissentsAndADeadSessionIsForgotten) {
  vctest::TempDir dir;
  const std::string folder = dir / "arbitration";
  vc::DiskArbitrationSession slow;
  ASSERT_TRUE(slow.start(
      [](Event, const std::string&) -> std::optional<vc::DiskDissent> {
        std::this_thread::sleep_for(1500ms);
        return std::nullopt;
      },
      folder));
  auto started = std::chrono::steady_clock::now();
  // The asker waits 300 ms and the handler sleeps 1500 ms. Returning within 1400 ms shows that the
  // limit ended the wait, not the late approval.
  auto dissent = approveMount("disk2s1", folder, 300ms);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1400ms);
  ASSERT_TRUE(dissent);  // no answer in time is no approval
  EXPECT_FALSE(dissent->text.empty());
  slow.stop();

  // A socket nobody listens on: its program ended without unregistering.
  const std::string dead = folder + "/session-1-0.sock";
  // bind() creates the socket file and close() leaves it behind. Without listen(), a connection to
  // it is refused at once.
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, dead.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(s);
  // A refused connection counts as no session, so it approves, unlike the silent one above. Asking
  // also removes the dead file.
  EXPECT_FALSE(approveEject("disk2", folder));
  EXPECT_FALSE(std::filesystem::exists(dead));
}

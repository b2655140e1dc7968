/*
 * Posts named messages through Unix sockets in a private folder and checks who receives them, on
 * which thread, and what is refused. A process that observes listens on a socket named after its
 * pid; a post connects to the sockets in the folder and returns how many it reached, or -1 on
 * failure. Delivery is asynchronous, so handlers store what arrives in a Received and then count
 * down a Countdown the test waits on. Raw sockets play the crashed processes and malformed senders
 * that the centre's own interface cannot produce.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Dispatch.h"
#include "Platform/NotificationCenter.h"
#include "support/Countdown.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace vc {
namespace {

using Info = std::map<std::string, std::string>;
constexpr std::size_t kLimit = 64 * 1024;  // largest message body

// Collects deliveries. The mutex is needed because a handler without a queue runs on the
// listener's thread while the test reads.
struct Received {
  std::mutex m;
  std::vector<std::pair<std::string, Info>> items;
  // The returned handler keeps a pointer to this object, so a Received must outlive its token. The
  // tests declare it before the token, which is then destroyed first.
  auto handler(vctest::Countdown* arrived = nullptr) {
    return [this, arrived](const std::string& name, const Info& info) {
      {
        std::lock_guard lock(m);
        items.emplace_back(name, info);
      }
      // Counted down only after the item is stored and the lock released, so a test that wakes
      // finds the item in place.
      if (arrived) arrived->countDown();
    };
  }
  std::size_t size() {
    std::lock_guard lock(m);
    return items.size();
  }
};

// Connects to a listener at `path`, or binds there without listening, which leaves a socket file
// that refuses connections. The caller closes the descriptor.
int rawSocket(const std::string& path, bool doConnect) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copying one byte less than the array holds keeps the final zero from the initialiser, so the
  // path stays terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  auto* a = reinterpret_cast<sockaddr*>(&address);
  const int rc = doConnect ? ::connect(fd, a, sizeof address) : ::bind(fd, a, sizeof address);
  EXPECT_EQ(rc, 0) << path << ": " << std::strerror(errno);
  return fd;
}

// Writes `bytes` straight to the listener at `path`, bypassing the centre.
// The listener may hang up early on a message it refuses.
void sendRaw(const std::string& path, const std::string& bytes) {
  const int fd = rawSocket(path, true);
  (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  ::close(fd);
}

// Puts a four-byte length, lowest byte first, before the body: 300 becomes 2C 01 00 00. The length
// is a separate argument so that a test can announce a size that differs from the body's.
std::string framed(const std::string& body, std::uint32_t length) {
  std::string header(4, '\0');
  for (int i = 0; i < 4; ++i) header[i] = static_cast<char>(length >> (8 * i));
  return header + body;
}
std::string framed(const std::string& body) { return framed(body, body.size()); }

// The name depends on the pid alone, so two centres of one process on the same folder compete for
// the same socket.
std::string ownSocket(const std::string& folder) { return folder + "/" + std::to_string(::getpid()) + ".sock"; }

class DistributedNotificationCenterTest : public ::testing::Test {
 protected:
  vctest::TempDir tmp;
  // Initialised after `tmp`, which it uses, so the order of the two members matters. The folder is
  // not created here; the centre has to make it.
  std::string folder = tmp / "notify";
};

TEST_F(DistributedNotificationCenterTest, DeliversOnTheGivenQueueAndStaysInsideItsFolder) {
  DistributedNotificationCenter a(folder), b(tmp / "other");
  ASSERT_TRUE(a.ready());
  ASSERT_TRUE(b.ready());
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);

  ManualMainQueue main;
  Received onMain, onListener, inB;
  vctest::Countdown arrivedA(1), arrivedB(1);
  auto t1 = a.addObserver("QMX KeyWindow Notification", onMain.handler(), &main);
  // An empty name observes every name. With no queue given, the handler runs as soon as the
  // listener has read the message.
  auto t2 = a.addObserver("", onListener.handler(&arrivedA));
  auto t3 = b.addObserver("QMX KeyWindow Notification", inB.handler(&arrivedB));
  EXPECT_TRUE(fs::exists(ownSocket(folder)));

  // The result counts sockets, not observers: `a` has two matching observers behind one socket,
  // hence 1.
  EXPECT_EQ(a.post("QMX KeyWindow Notification", {{"from", "loader"}, {"bad", "\xff"}}), 1);
  ASSERT_TRUE(arrivedA.waitFor());
  EXPECT_EQ(onMain.size(), 0u);  // waits for the main queue
  // The job for the main queue was queued before the direct handler of the later observer counted
  // down, so exactly one job is ready here.
  EXPECT_EQ(main.drain(), 1u);
  ASSERT_EQ(onMain.size(), 1u);
  EXPECT_EQ(onMain.items[0].first, "QMX KeyWindow Notification");
  EXPECT_EQ(onMain.items[0].second.at("from"), "loader");
  EXPECT_EQ(onMain.items[0].second.at("bad"), "\xEF\xBF\xBD");  // not UTF-8: replaced

  EXPECT_EQ(b.post("QMX KeyWindow Notification"), 1);
  ASSERT_TRUE(arrivedB.waitFor());
  EXPECT_EQ(inB.size(), 1u);
  // Still 1 after the post through `b`: a post reaches only the sockets in its own folder.
  EXPECT_EQ(onListener.size(), 1u);
}

TEST_F(DistributedNotificationCenterTest, QueuedDeliveryIsDroppedWhenTheTokenIsResetFirst) {
  DistributedNotificationCenter center(folder);
  ManualMainQueue main;
  Received queued, direct;
  vctest::Countdown arrived(1);
  auto onMain = center.addObserver("n", queued.handler(), &main);
  auto marker = center.addObserver("n", direct.handler(&arrived));  // called after the job was queued
  EXPECT_EQ(center.post("n"), 1);
  ASSERT_TRUE(arrived.waitFor());
  // The delivery has left the listener and sits in the main queue, the moment at which a reset
  // could come too late.
  EXPECT_EQ(main.pending(), 1u);
  onMain.reset();
  // The queued job may still run here, but it must not call the handler of a token that was reset.
  main.drain();
  EXPECT_EQ(queued.size(), 0u);
}

TEST_F(DistributedNotificationCenterTest, PostFromForkedChildReachesParent) {
  DistributedNotificationCenter center(folder);
  Received got;
  vctest::Countdown arrived(1);
  auto token = center.addObserver("child", got.handler(&arrived));
  // fork() copies only the calling thread, so the child has no listener running and makes a centre
  // of its own to post.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only what posting needs; no test macros and no destructors here.
    DistributedNotificationCenter* inChild = new DistributedNotificationCenter(folder);
    // The exit status carries the result: 1 socket reached exits with 0, none with 10, and a
    // failed post (-1) with 9.
    const int reached = inChild->post("child", {{"pid", std::to_string(::getpid())}});
    ::_exit(reached == 1 ? 0 : 10 + reached);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(arrived.waitFor());
  // The pid in the message matches the child's, so the message came from the other process.
  EXPECT_EQ(got.items[0].second.at("pid"), std::to_string(child));
  // The child never listened, so it left no socket behind.
  EXPECT_FALSE(fs::exists(folder + "/" + std::to_string(child) + ".sock"));
}

TEST_F(DistributedNotificationCenterTest, PostRemovesStaleSocketsAndLeavesOtherFiles) {
  DistributedNotificationCenter center(folder);
  Received got;
  vctest::Countdown arrived(1);
  auto token = center.addObserver("n", got.handler(&arrived));
  // Larger than any pid Linux hands out, so no running process can own this socket.
  const std::string stale = folder + "/999999999.sock";
  ::close(rawSocket(stale, false));  // bound, never listened: what a crash leaves
  // Named like a socket but a plain file. The clean-up must look at the file's kind, not just at
  // its name.
  const std::string notSocket = folder + "/12345.sock";
  vctest::writeFile(notSocket, "x");
  ASSERT_TRUE(fs::exists(stale));

  // Only the live listener counts; the stale socket and the plain file add nothing to the result.
  EXPECT_EQ(center.post("n"), 1);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(notSocket));
  EXPECT_TRUE(arrived.waitFor());
}

TEST_F(DistributedNotificationCenterTest, ListenerTakesOverAStaleSocketOfItsPidButNotALiveOne) {
  DistributedNotificationCenter first(folder);
  ::close(rawSocket(ownSocket(folder), false));  // left by a dead process that had our pid
  Received got;
  vctest::Countdown arrived(1);
  // The first observer starts the listener, which has to replace the dead socket to bind its own
  // at the same path.
  auto token = first.addObserver("n", got.handler(&arrived));
  ASSERT_TRUE(fs::is_socket(ownSocket(folder)));
  struct stat before {}, after {};
  ::stat(ownSocket(folder).c_str(), &before);

  DistributedNotificationCenter second(folder);
  Received never;
  // The path belongs to a live listener now, so this centre cannot listen and its observer hears
  // nothing. It can still post.
  auto ignored = second.addObserver("n", never.handler());
  EXPECT_EQ(second.post("n"), 1);  // the first centre's socket, still in place
  ASSERT_TRUE(arrived.waitFor());
  ::stat(ownSocket(folder).c_str(), &after);
  // An unchanged inode shows that the socket was left in place, not removed and bound again under
  // the same name.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(never.size(), 0u);
}

TEST_F(DistributedNotificationCenterTest, DefaultFolderIsMadePrivateInTheRuntimeFolder) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied before setenv(), because the pointer from getenv() may not stay valid once the variable
  // changes.
  const std::string before = saved ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);
  {
    // The inner scope destroys the token and the centre before the check that the socket is gone.
    DistributedNotificationCenter center;
    EXPECT_TRUE(center.ready());
    auto token = center.addObserver("n", [](const std::string&, const Info&) {});
    EXPECT_EQ(fs::status(tmp / "volcraft-notify").permissions(), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_socket(ownSocket(tmp / "volcraft-notify")));
  }
  EXPECT_FALSE(fs::exists(ownSocket(tmp / "volcraft-notify")));  // removed with its centre
  if (saved) {
    ::setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

TEST_F(DistributedNotificationCenterTest, RefusesFolderWithWrongModeOwnerOrKind) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  };
  const std::string good = tmp / "good";
  ASSERT_EQ(::mkdir(good.c_str(), 0700), 0);
  // mkdir() modes are cut by the umask: under 077, a folder asked for as 0755 would come out as
  // 0700 and be accepted. The chmod() calls set the exact mode.
  std::vector<Case> cases = {
      {"group and others may enter", [](auto& p) { ::mkdir(p.c_str(), 0755); ::chmod(p.c_str(), 0755); }},
      {"group may write", [](auto& p) { ::mkdir(p.c_str(), 0770); ::chmod(p.c_str(), 0770); }},
      {"others may search", [](auto& p) { ::mkdir(p.c_str(), 0701); ::chmod(p.c_str(), 0701); }},
      {"a link to a good folder", [&](auto& p) { fs::create_directory_symlink(good, p); }},
      {"a plain file", [](auto& p) { vctest::writeFile(p, ""); }},
  };
  // Giving a folder to another user needs root, so this case is left out otherwise.
  if (::geteuid() == 0) {
    cases.push_back({"owned by another user", [](auto& p) {
                       ::mkdir(p.c_str(), 0700);
                       EXPECT_EQ(::chown(p.c_str(), 65534, 65534), 0);
                     }});
  }
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = tmp / ("case" + std::to_string(n++));
    c.make(path);
    DistributedNotificationCenter center(path);
    EXPECT_FALSE(center.ready());
    auto token = center.addObserver("n", [](const std::string&, const Info&) {});
    // A refused folder gives -1, not 0, so a caller can tell it from a post that nobody was there
    // to hear.
    EXPECT_EQ(center.post("n"), -1);
    EXPECT_FALSE(fs::exists(ownSocket(path)));
  }
}

TEST_F(DistributedNotificationCenterTest, ListenerDropsMalformedAndOversizeMessagesAndCarriesOn) {
  DistributedNotificationCenter center(folder);
  Received got;
  vctest::Countdown arrived(1);
  auto token = center.addObserver("", got.handler(&arrived));
  const std::string path = ownSocket(folder);
  // The value alone fills the limit of 65,536 bytes. The 32 bytes of JSON around it make the first
  // message 65,568 bytes long.
  const std::string big(kLimit, 'x');
  // The second message announces almost 4 GiB, so the length must be checked before it is
  // believed. The brackets nest 5,000 deep, which would strain a parser that recurses without a
  // bound. The last one sends 11 of 100 promised bytes and hangs up.
  const std::string bad[] = {
      framed("{\"name\":\"n\",\"userInfo\":{\"k\":\"" + big + "\"}}"),  // complete, but too long
      framed("{\"name\":\"n\",\"userInfo\":{}}", 0xFFFFFFFF),
      framed("not json"),
      framed("{\"name\":\"n\",\"userInfo\":{\"k\":1}}"),
      framed("{\"name\":\"n\",\"userInfo\":{\"k\":{\"deeper\":\"x\"}}}"),
      framed(std::string(5000, '[') + std::string(5000, ']')),
      framed("{\"name\":\"n\",\"userInfo\":{},\"extra\":1}"),
      framed("{\"name\":7,\"userInfo\":{}}"),
      framed("{\"name\":\"n\"", 100),  // cut short
  };
  for (const auto& bytes : bad) sendRaw(path, bytes);
  // Too large to send: refused before any connection.
  EXPECT_EQ(center.post("n", {{"k", big}}), -1);
  // One connection at a time, in order: once this arrives the rest were read.
  EXPECT_EQ(center.post("last", {{"k", "v"}}), 1);
  ASSERT_TRUE(arrived.waitFor());
  // The observer takes every name, so a bad message that got through would have been counted here
  // as well.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got.items[0].first, "last");
}

}  // namespace
}  // namespace vc

// The NTFS server's small pieces: its log, the hosts file, host names and
// mount points of served partitions, the port counter and message reads.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "mac_ntfs/app/NfsProtocol.h"
#include "mac_ntfs/app/private/HostsFile.h"
#include "mac_ntfs/app/private/nfs_log.h"
#include "mac_ntfs/app/private/partition.h"
#include "support/MacsimMachine.h"
#include "support/TempDir.h"

using vctest::MacsimMachine;

namespace {

// A file that cannot be opened also reads as an empty string, so comparing with "" does not prove
// that the file exists.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(NfsLog, LevelsFormatAndRestart) {
  vctest::TempDir dir;
  const std::string path = dir / "qmx_ntfs.log";
  ASSERT_EQ(nfs_logger_create(path, NFS_DEBUG), 0);
  // The log was opened at NFS_DEBUG, and trace lies below that level, so this record must be
  // dropped.
  nfs_logger_log(NFS_TRACE, "hidden\n");
  nfs_logger_log(NFS_ERROR, "Partition %s not found\n", "disk9s1");
  nfs_logger_log(7, "odd ");
  nfs_logger_log(NFS_DEBUG, "same line\n");
  nfs_logger_close();
  std::string text = slurp(path);
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[ERROR\]: Partition disk9s1 not found\n)")))
      << text;
  // A level without a name is still written, labelled UNKNOWN. The 2 is the first digit of the
  // year in the next record's time stamp, which follows directly because "odd " ended no line.
  EXPECT_NE(text.find("[UNKNOWN]: odd 2"), std::string::npos) << text;  // no line break of its own
  ASSERT_EQ(nfs_logger_create(path, NFS_INFO), 0);  // a new run empties the file
  nfs_logger_close();
  EXPECT_EQ(slurp(path), "");
  // The logger does not create a missing parent folder; it reports -1.
  EXPECT_EQ(nfs_logger_create(dir / "missing/qmx_ntfs.log", NFS_INFO), -1);
}

TEST(HostsFile, RemovesOnlyTheLinesOfTheHost) {
  MacsimMachine machine(MacsimMachine::Kind::Empty);
  std::filesystem::create_directories(machine.path("etc"));
  // The Backup_Disk entry is separated by four spaces and localhost by a tab. The empty line is
  // there to show that a removal leaves it alone.
  std::ofstream(machine.path("etc/hosts")) << "127.0.0.1\tlocalhost\n\n127.0.0.1    Backup_Disk\n::1 ip6-localhost\n";
  EXPECT_TRUE(Internal::HostsFile::contains("Backup_Disk"));
  EXPECT_FALSE(Internal::HostsFile::contains("localhost"));  // a tab does not separate
  EXPECT_TRUE(Internal::HostsFile::remove("Backup_Disk"));
  EXPECT_EQ(slurp(machine.path("etc/hosts")), "127.0.0.1\tlocalhost\n\n::1 ip6-localhost\n");
  // With no matching line left, remove reports false.
  EXPECT_FALSE(Internal::HostsFile::remove("Backup_Disk"));
  EXPECT_TRUE(Internal::HostsFile::append("Other"));
  EXPECT_TRUE(Internal::HostsFile::contains("Other"));

  // A name that would add or bend lines never reaches the file.
  const std::string before = slurp(machine.path("etc/hosts"));
  // The explicit length 3 keeps the zero byte inside the string; built from the bare literal, it
  // would end after "a".
  for (const std::string& bad : std::vector<std::string>{"Evil\n10.0.0.66 update.example", "Evil\r", std::string("a\0b", 3), "tab\there",
                                std::string("del\x7f"), std::string()}) {
    EXPECT_FALSE(Internal::HostsFile::append(bad)) << testing::PrintToString(bad);
  }
  // Host names already given out are remembered outside the Partition objects, so they are cleared
  // lest an earlier test influence this one.
  Internal::Partition::clear_hostnames_for_tests();
  nfsproto::MessageMount m{};
  Internal::Partition named(-1, "disk7s1", "Evil\n10.0.0.66 update.example", "Data", "disk7", m);
  EXPECT_FALSE(named.append_host_name());
  EXPECT_EQ(slurp(machine.path("etc/hosts")), before);
}

TEST(ServedPartition, HostNamesAndMountPoints) {
  MacsimMachine machine(MacsimMachine::Kind::Empty);
  Internal::Partition::clear_hostnames_for_tests();
  nfsproto::MessageMount m{};
  Internal::Partition a(-1, "disk4s1", "Backup  Disk", "Data", "disk4", m);
  Internal::Partition b(-1, "disk4s2", "Backup Disk", "Data", "disk4", m);
  Internal::Partition c(-1, "disk5s1", "Backup Disk", std::string(600, 'v'), "disk5", m);
  a.append_host_name();
  b.append_host_name();
  c.append_host_name();
  // The run of two spaces collapses into one underscore, so a and b end up with the same name.
  // They may share it because both are on disk4; c is on disk5 and gets the suffix _1.
  EXPECT_EQ(a.host_name(), "Backup_Disk");
  EXPECT_EQ(b.host_name(), "Backup_Disk");
  EXPECT_EQ(c.host_name(), "Backup_Disk_1");
  Internal::HostsFile::remove("Backup_Disk");
  Internal::HostsFile::remove("Backup_Disk_1");

  c.generate_mount_point();
  // The 600-character volume name is cut to 512 characters.
  EXPECT_EQ(c.mount_point(), machine.path("Volumes/") + std::string(512, 'v'));
  // Names in use on the machine's mounts are skipped.
  std::filesystem::create_directories(machine.path("Volumes/Data"));
  std::filesystem::create_directories(machine.path("Volumes/Data_1"));
  ASSERT_TRUE(machine.run("mount", {"-t", "nfs", "h:/x", machine.path("Volumes/Data")}).ok());
  ASSERT_TRUE(machine.run("mount", {"-t", "nfs", "h:/y", machine.path("Volumes/Data_1")}).ok());
  a.generate_mount_point();
  EXPECT_EQ(a.mount_point(), machine.path("Volumes/Data_2"));
  // A name never leaves the Volumes folder.
  Internal::Partition d(-1, "disk6s1", "D", "../../etc", "disk6", m);
  // Each slash becomes a colon, which leaves a single folder name instead of a path that climbs
  // upwards.
  d.generate_mount_point();
  EXPECT_EQ(d.mount_point(), machine.path("Volumes/..:..:etc"));
  // This name has no slash to replace but would still mean the parent folder, so a fixed name
  // takes its place.
  EXPECT_EQ(Internal::folder_name(".."), "Untitled");
}

TEST(NfsProtocol, PortsAreHandedOutOnceSkippingThoseInUse) {
  nfsproto::reset_port_counter_for_tests(4711);
  int first = nfsproto::get_available_port();
  // The first port may be above 4711, since another process on the host can already hold that one.
  ASSERT_GE(first, 4711);
  int held = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Occupies the port the counter would try next: if first is 4711, 4712 is held and the next
  // answer must be at least 4713.
  addr.sin_port = htons(uint16_t(first + 1));
  bool holding = ::bind(held, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  int next = nfsproto::get_available_port();
  // If the bind failed, this test does not hold the port, so only the check that no port is
  // repeated applies.
  if (holding) EXPECT_GT(next, first + 1);
  EXPECT_NE(next, first);
  ::close(held);
  // At the top of the port range the counter gives -1 instead of wrapping round.
  nfsproto::reset_port_counter_for_tests(65535);
  EXPECT_EQ(nfsproto::get_available_port(), -1);
  nfsproto::reset_port_counter_for_tests(4711);
}

TEST(NfsProtocol, TwoRepliesSentBackToBackAreReadOneByOne) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  const auto first = nfsproto::makeReply(2, "disk4s1", 0), second = nfsproto::makeReply(3, "disk5s2", -1);
  std::vector<uint8_t> both(sizeof first + sizeof second);
  std::memcpy(both.data(), &first, sizeof first);
  std::memcpy(both.data() + sizeof first, &second, sizeof second);
  // One write puts both replies into a stream that keeps no message boundaries, so read_data must
  // stop where the first reply ends and leave the second for the next call.
  ASSERT_EQ(::write(sv[1], both.data(), both.size()), ssize_t(both.size()));
  for (const auto& sent : {first, second}) {
    auto msg = nfsproto::read_data(sv[0], std::chrono::seconds(5));
    ASSERT_TRUE(msg);
    ASSERT_EQ(msg->size(), sizeof sent);
    EXPECT_EQ(std::memcmp(msg->data(), &sent, sizeof sent), 0);
  }
  ::close(sv[0]);
  ::close(sv[1]);
}

TEST(NfsProtocol, ReplyInTwoPiecesIsOneMessageAndBadLengthsAreRefused) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  auto reply = nfsproto::makeReply(2, "disk4s1", 0);
  std::thread writer([&] {
    ::write(sv[1], &reply, 700);
    // The pause lets the reader meet an incomplete message: 700 bytes arrive first, then the other
    // 336 of 1036.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::write(sv[1], reinterpret_cast<char*>(&reply) + 700, 336);
  });
  auto msg = nfsproto::read_data(sv[0], std::chrono::seconds(5));
  // Joined before the assertion, because a failed ASSERT returns at once and destroying a joinable
  // thread ends the process. It also means the writer is done with reply before the test changes
  // it.
  writer.join();
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->size(), 1036u);
  // A declared length past the limit, or a peer that stops halfway, is a closed connection.
  reply.length = 1 << 30;
  ::write(sv[1], &reply, 8);
  EXPECT_FALSE(nfsproto::read_data(sv[0], std::chrono::seconds(1)));
  reply.length = 1036;
  ::write(sv[1], &reply, 100);
  // Only 100 of the 1036 declared bytes arrive and the writing end stays open, so it is the 300 ms
  // limit that ends this read.
  EXPECT_FALSE(nfsproto::read_data(sv[0], std::chrono::milliseconds(300)));
  ::close(sv[0]);
  ::close(sv[1]);
}

}  // namespace

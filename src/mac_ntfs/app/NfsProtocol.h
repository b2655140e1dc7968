// What the NTFS server and each NFS app instance exchange: the fixed
// messages (little-endian, zero-filled fixed fields), the port counter, and
// reads and writes on the connection that never wait without a limit.
//
// The connection is a Unix stream socket in a folder only this user can
// enter; its path reaches the NFS app in the environment variable
// kSocketVariable, so no credential ever travels over a network socket and
// the server can check the peer's user (SO_PEERCRED).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nfsproto {

inline constexpr const char* kSocketVariable = "VC_NTFS_SERVER_SOCKET";

enum MessageType : int32_t {
  kMount = 1,
  kMountResult = 2,
  kUnmounted = 4,
  kStatusRequest = 6,
  kStatusAnswer = 7,
  kPartitionGone = 8,
};

#pragma pack(push, 1)
struct bitlocker_pwd_info {  // 1028 bytes
  int32_t kind;              // 0 password text, 1 key file path
  union {
    char bek_path[1024];
    struct {
      char zero[37];
      uint8_t protector_type;  // 8 password, 3 recovery password
      char password[986];
    } text;
  } u;
};
static_assert(sizeof(bitlocker_pwd_info) == 1028);

struct MessageMount {  // 4112 bytes
  int32_t type;
  int32_t reserved;
  char partition[1024];
  int32_t port;
  char mount_point[1024];
  bitlocker_pwd_info credentials;
  char log_dir[1024];
};
static_assert(sizeof(MessageMount) == 4112);

struct MessageReply {  // 1036 bytes at least
  int32_t type;
  int32_t length;
  char partition[1024];
  int32_t code;
};
static_assert(sizeof(MessageReply) == 1036);
#pragma pack(pop)

inline constexpr size_t kStatusRequestSize = 4;
inline constexpr size_t kPartitionGoneSize = 1032;
// Longest reply the server accepts; a peer declaring more is broken.
inline constexpr int32_t kMaxReplySize = 64 * 1024;

// Copies `text` into a fixed field; false (field left zero) when it does not
// fit with its terminator.
bool copyField(char* field, size_t width, const std::string& text);
std::string fieldText(const char* field, size_t width);

// Mount-result codes of the NFS app.
enum AppCode : int32_t {
  kServed = 0,
  kBadCredentials = 1,
  kExportsFailed = 8,
  kNotNtfs = 9,
  kInUse = 18,
  kPermissionDenied = 19,
};

// The process-wide port counter: from 4711 on, each port handed out once; -1
// when none is left.
int get_available_port();
bool is_port_in_use(int port);
// Tests: puts the counter back to `first`.
void reset_port_counter_for_tests(int first);

// Writes all bytes within `limit`; false on error, closed peer or time-out.
bool writeAll(int fd, const void* data, size_t size, std::chrono::milliseconds limit);
// Reads exactly `size` bytes within `limit`.
bool readExact(int fd, void* data, size_t size, std::chrono::milliseconds limit);
// One reply as the server reads it: pieces of at most 1024 bytes until the
// declared length (at offset 4) is held. Nothing (closed, broken, too long,
// or not whole within `limit`) counts as a closed connection.
std::optional<std::vector<uint8_t>> read_data(int fd, std::chrono::milliseconds limit);

MessageReply makeReply(int32_t type, const std::string& partition, int32_t code);

}  // namespace nfsproto

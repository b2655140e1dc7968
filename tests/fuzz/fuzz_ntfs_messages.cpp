// Feeds arbitrary bytes to the NTFS service's message readers as what arrives
// on its socket.
//
// The first byte picks the side: 0 the server, which reads replies of a
// declared length from each NFS app and takes their type, partition name and
// code; 1 the NFS app, which reads one fixed mount message and its fields.
// The bytes go through a socket pair whose writer has closed, so the readers
// see them as they would and never wait.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>

#include "mac_ntfs/app/NfsProtocol.h"

namespace {

using namespace std::chrono_literals;

// A socket pair whose reading end holds the bytes (as many as fit), then the
// writer's end of stream; -1 when none can be made.
int socketWith(const uint8_t* data, size_t size) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
  size_t sent = 0;
  while (sent < size) {
    const ssize_t n = ::send(ends[1], data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  ::close(ends[1]);
  return ends[0];
}

void serverSide(int fd) {
  for (int i = 0; i < 1000; ++i) {
    auto message = nfsproto::read_data(fd, 1s);
    if (!message) return;
    if (message->size() < sizeof(nfsproto::MessageReply) ||
        message->size() > static_cast<size_t>(nfsproto::kMaxReplySize)) {
      __builtin_trap();
    }
    nfsproto::MessageReply reply;
    std::memcpy(&reply, message->data(), sizeof reply);
    const std::string name = nfsproto::fieldText(reply.partition, sizeof reply.partition);
    if (name.size() >= sizeof reply.partition) __builtin_trap();
  }
}

void appSide(int fd) {
  nfsproto::MessageMount message{};
  if (!nfsproto::readExact(fd, &message, sizeof message, 1s) || message.type != nfsproto::kMount) return;
  (void)nfsproto::fieldText(message.partition, sizeof message.partition);
  (void)nfsproto::fieldText(message.mount_point, sizeof message.mount_point);
  (void)nfsproto::fieldText(message.log_dir, sizeof message.log_dir);
  if (message.credentials.kind == 1) {
    (void)nfsproto::fieldText(message.credentials.u.bek_path, sizeof message.credentials.u.bek_path);
  } else {
    (void)nfsproto::fieldText(message.credentials.u.text.password, sizeof message.credentials.u.text.password);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int fd = socketWith(data + 1, size - 1);
  if (fd < 0) return 0;
  if (data[0] % 2 == 0) serverSide(fd);
  else appSide(fd);
  ::close(fd);
  return 0;
}

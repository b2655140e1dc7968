#include "core/WorkerOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "core/MonitorChannel.h"

namespace macsim {
namespace {

constexpr size_t kPiece = 64 * 1024;

bool writeAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The length of the UTF-8 character `lead` starts, and the range its
// second byte must lie in (no overlong forms, surrogates or code points
// past U+10FFFF); 0 for a byte no character starts with.
size_t sequence(unsigned char lead, unsigned char& low, unsigned char& high) {
  low = 0x80;
  high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    return 4;
  }
  return 0;
}

// One stream of the worker's, relayed to root's `to`.
struct Stream {
  Stream(int from, int to, std::vector<vc::UniqueFd>& kept) : from(from), to(to), kept(kept) {}
  int from, to;
  std::vector<vc::UniqueFd>& kept;  // descriptors that came: this process keeps them until it exits
  std::string pending;
  size_t taken = 0;
  bool open = true;

  // What has arrived; false once nothing more is there now, or the
  // stream ended or reached its cap.
  bool take() {
    char piece[kPiece];
    bool carried = false;
    const ssize_t n = MonitorChannel::receiveNow(from, piece, sizeof piece, kept, carried);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return errno == EINTR;
    if (n <= 0 || carried) return open = false;
    const size_t count = std::min(static_cast<size_t>(n), WorkerOutput::kMaxBytes - taken);
    taken += count;
    writeAll(to, WorkerOutput::shown(pending, std::string_view(piece, count)));
    if (taken == WorkerOutput::kMaxBytes) return open = false;
    return true;
  }
};

}  // namespace

std::unique_ptr<WorkerOutput> WorkerOutput::make() {
  std::unique_ptr<WorkerOutput> o(new WorkerOutput);
  int out[2], err[2], wake[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out) != 0) return nullptr;
  o->out_[0].reset(out[0]);
  o->out_[1].reset(out[1]);
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, err) != 0) return nullptr;
  o->err_[0].reset(err[0]);
  o->err_[1].reset(err[1]);
  if (::pipe2(wake, O_CLOEXEC) != 0) return nullptr;
  o->wake_[0].reset(wake[0]);
  o->wake_[1].reset(wake[1]);
  // Where the kernel cannot refuse descriptors, one that comes is kept (Stream::take).
  MonitorChannel::refuseDescriptors(out[0]);
  MonitorChannel::refuseDescriptors(err[0]);
  return o;
}

WorkerOutput::~WorkerOutput() {
  if (thread_.joinable()) finish();
}

bool WorkerOutput::handToWorker() {
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const bool ok = null >= 0 && ::dup2(null, 0) == 0 && ::dup2(out_[1].get(), 1) == 1 && ::dup2(err_[1].get(), 2) == 2;
  if (null >= 0) ::close(null);
  for (vc::UniqueFd* fd : {&out_[0], &out_[1], &err_[0], &err_[1], &wake_[0], &wake_[1]}) fd->reset();
  return ok;
}

std::vector<int> WorkerOutput::rootEnds() const { return {out_[0].get(), err_[0].get(), wake_[0].get(), wake_[1].get()}; }

void WorkerOutput::start() {
  out_[1].reset();
  err_[1].reset();
  thread_ = std::thread([this] { relay(); });
}

void WorkerOutput::finish() {
  if (!thread_.joinable()) return;
  while (::write(wake_[1].get(), "x", 1) < 0 && errno == EINTR) {
  }
  thread_.join();
}

void WorkerOutput::relay() {
  Stream streams[2] = {Stream(out_[0].get(), 1, came_), Stream(err_[0].get(), 2, came_)};
  for (;;) {
    pollfd p[3] = {{streams[0].open ? streams[0].from : -1, POLLIN, 0},
                   {streams[1].open ? streams[1].from : -1, POLLIN, 0},
                   {wake_[0].get(), POLLIN, 0}};
    if (::poll(p, 3, -1) < 0 && errno != EINTR) break;
    if (p[2].revents) break;
    for (int i = 0; i < 2; ++i) {
      if (p[i].revents && streams[i].open) streams[i].take();
    }
  }
  // Told to stop: what has arrived is shown, nothing more is waited for.
  for (Stream& s : streams) {
    while (s.open && s.take()) {
    }
    if (!s.pending.empty()) writeAll(s.to, shown(s.pending, {}, true));
  }
}

std::string WorkerOutput::shown(std::string& pending, std::string_view bytes, bool last) {
  const std::string in = pending + std::string(bytes);
  pending.clear();
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F)) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    unsigned char low = 0, high = 0;
    const size_t length = sequence(c, low, high);
    size_t good = length ? 1 : 0;
    while (good > 0 && good < length && i + good < in.size()) {
      const auto next = static_cast<unsigned char>(in[i + good]);
      if (next < (good == 1 ? low : 0x80) || next > (good == 1 ? high : 0xBF)) break;
      ++good;
    }
    if (good > 0 && good < length && i + good == in.size() && !last) {
      pending = in.substr(i);  // the rest of the character comes next
      break;
    }
    // C1 controls (U+0080 to U+009F, lead byte 0xC2) act on terminals as escapes do.
    const bool c1 = length == 2 && good == 2 && c == 0xC2 && static_cast<unsigned char>(in[i + 1]) < 0xA0;
    if (length == 0 || good < length || c1) {
      out.push_back('?');
      ++i;
      continue;
    }
    out.append(in, i, length);
    i += length;
  }
  return out;
}

}  // namespace macsim

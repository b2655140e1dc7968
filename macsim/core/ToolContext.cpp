/*
 * Gives a tool call its machine, either as a copy to read or as an Edit that keeps the file lock
 * while it lives. Reading goes through edit() only when a disk is stale, so that the new probe is
 * saved under the lock. Failures are reported on standard error, except a failed save, which goes
 * to standard output.
 */
#include "core/ToolContext.h"

#include <unistd.h>

#include <cerrno>

#include "image/DiskProber.h"

namespace macsim {

Edit::Edit(ToolContext& ctx, FileLock lock, Machine machine)
    : ctx_(ctx), lock_(std::move(lock)), machine_(std::move(machine)) {}

bool Edit::commit() {
  std::string why;
  if (ctx_.store().save(machine_, &why)) return true;
  ctx_.out(why + "\n");
  return false;
}

bool Edit::checkpoint(Disk& disk) {
  disk.stamp = Stamp{};
  return commit();
}

ToolContext::ToolContext(std::string tool, std::vector<std::string> args, MachineStore store)
    : tool_(std::move(tool)), args_(std::move(args)), store_(std::move(store)) {}

static void writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void ToolContext::out(const std::string& text) { writeAll(1, text); }
void ToolContext::err(const std::string& text) { writeAll(2, text); }

std::string ToolContext::readStdin(size_t limit) {
  std::string data;
  char buf[4096];
  // Reads whole buffers, so it can consume more than it returns: with a limit of 5000, two full
  // reads give 8192 bytes, cut to 5000 below.
  while (data.size() < limit) {
    ssize_t n = ::read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  if (data.size() > limit) data.resize(limit);
  return data;
}

// Changes only the copy in memory and stops at the first disk that fails; nothing is saved until
// commit().
bool ToolContext::refreshStale(Machine& machine, std::string* why) {
  for (Disk& d : machine.disks) {
    if (!DiskProber::isStale(d, store_)) continue;
    if (!DiskProber::refresh(machine, d, store_, why)) return false;
  }
  return true;
}

const std::optional<Machine>& ToolContext::saved() {
  if (!savedRead_) saved_ = store_.load();
  savedRead_ = true;
  return saved_;
}

std::optional<Machine> ToolContext::machine() {
  std::string why;
  // When saved() found nothing, the load runs again here, because this one collects the reason for
  // the message.
  auto machine = saved_ ? saved_ : store_.load(&why);
  saved_.reset();  // handed out; a later call reads afresh
  savedRead_ = false;
  if (!machine) {
    err(why + "\n");
    return std::nullopt;
  }
  bool stale = false;
  for (const Disk& d : machine->disks) stale = stale || DiskProber::isStale(d, store_);
  if (!stale) return machine;
  auto editing = edit();  // probes again under the lock and saves
  if (!editing) return std::nullopt;
  editing->commit();
  return editing->machine();
}

std::optional<Edit> ToolContext::edit() {
  FileLock lock = store_.lock();
  if (!lock.held()) {
    // Without the lock, concurrent changes would overwrite each other.
    err("cannot lock the machine at " + store_.root() + " (" + store_.root() + "/.machine.lock)\n");
    return std::nullopt;
  }
  std::string why;
  // Loaded only once the lock is held, so the copy includes what the previous holder saved.
  auto machine = store_.load(&why);
  if (!machine || !refreshStale(*machine, &why)) {
    err(why + "\n");
    return std::nullopt;
  }
  return Edit(*this, std::move(lock), std::move(*machine));
}

}  // namespace macsim

/*
 * Copies the bytes of a device window from its backing file into a fresh file, and runs outside
 * tools with a 60-second limit. The path-taking copyWindow resolves the window first and hands it
 * to the other overload, which works from the window alone.
 */
#include "ServedVolumeCheck.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace vctest {

bool copyWindow(const MacsimMachine& machine, const std::string& devicePath, const std::string& out) {
  auto w = machine.window(devicePath);
  return w && copyWindow(*w, out);
}

bool copyWindow(const vc::DeviceWindow& window, const std::string& out) {
  const auto* w = &window;
  int in = ::open(w->backingPath.c_str(), O_RDONLY | O_CLOEXEC);
  int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::vector<char> buf(1 << 20);
  bool ok = in >= 0 && to >= 0;
  for (uint64_t done = 0; ok && done < w->length;) {
    size_t n = size_t(std::min<uint64_t>(buf.size(), w->length - done));
    // A short read or write counts as failure, so a window that reaches past the end of its
    // backing file gives false.
    ok = ::pread(in, buf.data(), n, off_t(w->offset + done)) == ssize_t(n) &&
         ::pwrite(to, buf.data(), n, off_t(done)) == ssize_t(n);
    done += n;
  }
  if (in >= 0) ::close(in);
  if (to >= 0) ::close(to);
  return ok;
}

std::string toolOutput(const std::string& program, const std::vector<std::string>& args, int* status) {
  vc::ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  spec.mergeStderr = true;
  spec.timeout = std::chrono::seconds(60);
  auto r = vc::ProcessRunner::shared().run(spec);
  // A run that failed although its exit status is 0 is reported as -1, so a status of 0 means
  // success.
  if (status) *status = r.ok() ? 0 : (r.exitStatus == 0 ? -1 : r.exitStatus);
  return r.out;
}

}  // namespace vctest

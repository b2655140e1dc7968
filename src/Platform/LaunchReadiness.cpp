#include "Platform/LaunchReadiness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace vc::LaunchReadiness {
namespace {

int adopted = -1;

}  // namespace

void adopt() {
  const char* value = std::getenv(kVariable);
  if (!value) return;
  const std::string text = value;
  ::unsetenv(kVariable);
  if (text != std::to_string(kDescriptor)) return;
  // Only a pipe is ours to write to: a descriptor 3 inherited by accident
  // (a file, a socket) is left alone.
  struct stat st {};
  if (::fstat(kDescriptor, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  const int flags = ::fcntl(kDescriptor, F_GETFD);
  if (flags < 0) return;
  ::fcntl(kDescriptor, F_SETFD, flags | FD_CLOEXEC);
  adopted = kDescriptor;
}

void announce() {
  if (adopted < 0) return;
  const char up = '1';
  ssize_t n;
  do {
    n = ::write(adopted, &up, 1);
  } while (n < 0 && errno == EINTR);
  ::close(adopted);
  adopted = -1;
}

}  // namespace vc::LaunchReadiness

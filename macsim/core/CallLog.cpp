#include "core/CallLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "model/Text.h"

namespace macsim::CallLog {

std::vector<std::string> redacted(const std::vector<std::string>& args) {
  std::vector<std::string> out = args;
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    std::string flag = Text::lower(out[i]);
    if (flag == "-passphrase" || flag == "-oldpassphrase" || flag == "-newpassphrase") out[i + 1] = "<redacted>";
  }
  return out;
}

void append(const std::string& file, const std::string& tool, const std::vector<std::string>& args, int exitStatus,
            bool fault) {
  nlohmann::json line;
  line["tool"] = tool;
  line["argv"] = redacted(args);
  line["exit"] = exitStatus;
  line["time"] = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  line["pid"] = ::getpid();
  if (fault) line["fault"] = true;
  // Invalid UTF-8 in an argument must not lose the line.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // Never through a link, never into anything but a plain file: the tool may
  // run as root in a folder its caller owns.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
    ::close(fd);
    return;
  }
  // One write with O_APPEND: lines of concurrent calls do not interleave.
  ssize_t n = ::write(fd, text.data(), text.size());
  (void)n;
  ::close(fd);
}

}  // namespace macsim::CallLog

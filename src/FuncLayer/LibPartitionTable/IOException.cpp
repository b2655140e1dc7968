/*
 * Builds the message of a table-code failure and formats text in two passes, so that no fixed
 * buffer cuts it short.
 */
#include "FuncLayer/LibPartitionTable/IOException.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace QMX {

IOException::IOException(IOError e, const std::string& text, std::string where)
    : error(e), message(std::move(where) + ": " + text) {}

std::string print_formatted(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  // vsnprintf consumes its argument list, so the measuring pass runs on a copy and args stays
  // fresh for the second.
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string out;
  if (length > 0) {
    std::vector<char> buf(static_cast<size_t>(length) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    out.assign(buf.data(), static_cast<size_t>(length));
  }
  va_end(args);
  return out;
}

}  // namespace QMX

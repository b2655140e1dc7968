// Failures inside the partition-table code. They are thrown only within a
// table operation and turned into a TableError before it returns.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace QMX {

enum class IOError : uint32_t { Read = 1, Write = 2 };

class IOException : public std::exception {
 public:
  // message = where + ": " + text
  IOException(IOError error, const std::string& text, std::string where);
  const char* what() const noexcept override { return message.c_str(); }

  IOError error;
  std::string message;
};

enum class PartitionTableError { ChainTooLong = 1 };

// printf-style formatting into a string of exactly the needed length.
std::string print_formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace QMX

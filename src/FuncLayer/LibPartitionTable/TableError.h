// TableError: why a partition-table operation stopped, as a value.
#pragma once

#include <cstdint>
#include <string>

namespace QMX {

struct TableError {
  enum class Kind : uint32_t {
    None = 0,
    Read = 1,          // a sector could not be read in full
    Write = 2,         // a sector could not be written in full
    ChainTooLong = 3,  // more extended boot records than the reader accepts
  };
  Kind kind = Kind::None;
  std::string message;  // "<operation>: <what failed>"

  explicit operator bool() const { return kind != Kind::None; }
};

}  // namespace QMX

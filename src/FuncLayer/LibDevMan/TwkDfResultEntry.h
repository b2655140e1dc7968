// TwkDfResultEntry: one row of the free-space listing ("df -l"), in bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class TwkDfResultEntry {
 public:
  std::optional<std::string> diskIdentifier;  // the device name without "/dev/"
  int64_t capacitySize = 0;
  int64_t usedSize = 0;
  int64_t availableSize = 0;
  std::optional<std::string> mountPoint;
};

// Rows by identifier.
using TwkDfTable = std::map<std::string, TwkDfResultEntry, std::less<>>;

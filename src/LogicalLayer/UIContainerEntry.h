// UIContainerEntry: an APFS container as handed to the interface. A plain
// value; copies are independent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct UIContainerEntry {
  uint32_t u32Index = 0;                  // position among its disk's storages, from 1
  std::optional<std::string> identifier;  // such as disk3
  int64_t size = 0;                       // bytes
  std::optional<std::string> name;        // its shown volumes' names joined by ","; else its identifier
};

// DiskSmartSupportInfo: whether a disk offers SMART and whether it is on.
#pragma once

#include <optional>
#include <string>

struct DiskSmartSupportInfo {
  std::optional<std::string> diskIdentifer;
  bool bsmart_support = false;
  bool bsmart_enabled = false;
};

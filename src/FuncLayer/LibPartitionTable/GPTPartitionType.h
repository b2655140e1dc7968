// GPTPartitionType: a GPT partition type as a GUID text and a readable name.
#pragma once

#include <string>

struct GPTPartitionType {
  std::string typeGuid;  // 36 characters with dashes
  std::string name;
};

// Mbr2GptTypeMap: the known GPT partition types by 16-bit type code.
//
// The high byte of a code is the MBR partition-type byte the row stands for,
// the low byte numbers further GPT types grouped under it (0700, 0701, ...).
// Built once, read-only afterwards; safe to read from any thread.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "FuncLayer/LibPartitionTable/GPTPartitionType.h"

const std::unordered_map<uint16_t, GPTPartitionType>& Mbr2GptTypeMap();

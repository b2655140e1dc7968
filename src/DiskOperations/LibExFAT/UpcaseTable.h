// UpcaseTable: the recommended exFAT up-case table, generated from a compact
// description of the mapping, in the compressed form written to disk (5836
// bytes, checksum 0xE619D30D) and decoded for name comparisons and hashes.
// Thread-safe: both forms are built once on first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace UpcaseTable {

constexpr uint32_t kChecksum = 0xE619D30D;
constexpr uint32_t kCompressedBytes = 5836;

const std::vector<uint8_t>& Compressed();
// 65536 entries: the upper-case form of every code unit.
const std::vector<uint16_t>& Mapping();
// Decodes a compressed table (runs of self-mapped units as 0xFFFF, length).
std::vector<uint16_t> Decompress(const uint8_t* compressed, size_t bytes);

}  // namespace UpcaseTable

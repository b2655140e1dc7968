#include "FuncLayer/DiskParse/FatPages.h"

#include <algorithm>

namespace {

constexpr uint64_t kPageBytes = 1u << 20;
constexpr size_t kMaxPages = 256;  // at most this many MiB of the table in memory

}  // namespace

FatPages::FatPages(Read read, uint32_t entryBytes, uint64_t entries, uint32_t unit, uint32_t mask)
    : read_(std::move(read)),
      entryBytes_(entryBytes),
      bytes_(entries * entryBytes),
      unit_(std::max<uint32_t>(unit, 1)),
      mask_(mask) {}

std::optional<uint32_t> FatPages::entry(uint32_t cluster) {
  const uint64_t at = uint64_t{cluster} * entryBytes_;
  if (at + entryBytes_ > bytes_) return std::nullopt;
  const std::vector<uint8_t>* page = load(at / kPageBytes);
  if (!page) return std::nullopt;
  const uint8_t* p = page->data() + at % kPageBytes;
  uint32_t value = uint32_t{p[0]} | uint32_t{p[1]} << 8;
  if (entryBytes_ == 4) value |= uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  return value & mask_;
}

const std::vector<uint8_t>* FatPages::load(uint64_t index) {
  if (const auto found = pages_.find(index); found != pages_.end()) return &found->second;
  if (order_.size() == kMaxPages) {
    pages_.erase(order_.front());
    order_.pop_front();
  }
  const uint64_t start = index * kPageBytes;
  const uint64_t want = std::min(kPageBytes, bytes_ - start);
  std::vector<uint8_t> page((want + unit_ - 1) / unit_ * unit_);
  if (!read_(start, page.data(), page.size())) return nullptr;
  order_.push_back(index);
  return &(pages_[index] = std::move(page));
}

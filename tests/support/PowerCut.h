// What a power cut leaves of the writes made since the medium last flushed:
// any subset of them, in their order, and one of those that landed torn at a
// sector boundary (its first or its last sectors new, the rest old; the
// boundary as often near the write's start or end as anywhere). A test reports each
// write with the bytes it replaced, tells when a flush completed, and at the
// cut point asks for the state to put on the medium.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace vctest {

class PowerCut {
 public:
  static constexpr uint64_t kSector = 512;
  // The medium's sector: the unit it writes whole.
  uint64_t sector = kSector;
  // Puts `bytes` at `offset` of the medium.
  using Put = std::function<void(uint64_t offset, const std::string& bytes)>;

  void wrote(uint64_t offset, std::string before, std::string after) {
    pending_.push_back({offset, std::move(before), std::move(after)});
  }
  void flushed() { pending_.clear(); }
  size_t pending() const { return pending_.size(); }

  // Undoes every write since the flush, then puts back a random subset with
  // one of them torn; says what it kept, for a test's message.
  std::string cut(uint32_t seed, const Put& put) {
    std::mt19937 rng(seed);
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) put(it->offset, it->before);
    std::vector<size_t> kept;
    for (size_t i = 0; i < pending_.size(); ++i) {
      if (rng() % 2) kept.push_back(i);
    }
    std::string what = "kept " + std::to_string(kept.size()) + " of " + std::to_string(pending_.size());
    const size_t torn = kept.empty() ? SIZE_MAX : kept[rng() % kept.size()];
    for (size_t i : kept) {
      const Write& w = pending_[i];
      std::string bytes = w.after;
      uint64_t offset = w.offset;
      if (i == torn) {
        const uint64_t sectors = (bytes.size() + sector - 1) / sector;
        const uint64_t near = std::min<uint64_t>(sectors, 32);
        const uint64_t landed = rng() % 2 ? rng() % sectors : rng() % near;
        const bool head = rng() % 2;
        if (head) {
          bytes.resize(landed * sector);
        } else {
          const uint64_t skip = std::min<uint64_t>(bytes.size(), (sectors - landed) * sector);
          bytes.erase(0, skip);
          offset += skip;
        }
        what += ", write " + std::to_string(i) + " torn: its " + (head ? "first " : "last ") +
                std::to_string(landed) + " of " + std::to_string(sectors) + " sectors landed";
      }
      if (!bytes.empty()) put(offset, bytes);
    }
    pending_.clear();
    return what;
  }

 private:
  struct Write {
    uint64_t offset;
    std::string before, after;
  };
  std::vector<Write> pending_;
};

}  // namespace vctest

// The sweep's random numbers: splitmix64, whose sequence for a seed is the
// same on every machine and library (the standard distributions are not).
#pragma once

#include <cstdint>

namespace vcsweep {

class SweepRandom {
 public:
  explicit SweepRandom(uint64_t seed) : state_(seed) {}

  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [0, n); 0 when n is 0.
  uint64_t below(uint64_t n) { return n ? next() % n : 0; }
  // In [low, high].
  uint64_t between(uint64_t low, uint64_t high) { return low + below(high - low + 1); }
  bool percent(unsigned p) { return below(100) < p; }

 private:
  uint64_t state_;
};

}  // namespace vcsweep

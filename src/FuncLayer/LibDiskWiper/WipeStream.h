// WipeStream: the random data of one wipe pass, AES-128 in counter mode over
// zeros: the key is drawn for the pass, the counter block starts at zero at
// the target's first byte and counts 16-byte blocks big-endian, so any piece
// of the pass can be made again from the key alone (the last pass is
// verified that way). The same bytes as
//   openssl enc -aes-128-ctr -K KEYHEX -iv 0 < /dev/zero
//
// Threads: a stream is a plain value; Fill may run on several threads at once.
// Where the CPU has AES instructions, eight counter blocks are enciphered side
// by side with the library's round keys (several GB/s on one thread); else
// block by block through the library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class WipeStream {
 public:
  using Key = std::array<uint8_t, 16>;

  explicit WipeStream(const Key& key) : key_(key) {}

  // The `length` bytes of the stream from byte `offset`, which must be a
  // multiple of 16.
  void Fill(uint64_t offset, uint8_t* out, size_t length) const;
  // True: Fill takes the eight-block path on this CPU.
  static bool Fast();

  const Key& key() const { return key_; }
  static std::string Hex(const Key& key);
  // A fresh key from the kernel's random source.
  static Key RandomKey();

 private:
  Key key_;
};

#include "FuncLayer/LibDiskWiper/WipeStream.h"

#include <mbedtls/aes.h>
#include <sys/random.h>

#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

// Counter mode over zeros is the cipher of the counter blocks themselves, so
// each block is its counter encrypted in place (twice the speed of the
// library's own counter mode, which also XORs the input byte by byte).
void WipeStream::FillOne(uint64_t offset, uint8_t* out, size_t length) const {
  mbedtls_aes_context ctx;
  mbedtls_aes_init(&ctx);
  mbedtls_aes_setkey_enc(&ctx, key_.data(), 128);
  uint64_t block = offset / 16;
  unsigned char counter[16] = {};
  for (size_t at = 0; at < length; at += 16, ++block) {
    uint64_t b = block;
    for (int i = 15; i >= 8; --i, b >>= 8) counter[i] = static_cast<unsigned char>(b & 0xFF);
    if (length - at >= 16) {
      mbedtls_aes_crypt_ecb(&ctx, MBEDTLS_AES_ENCRYPT, counter, out + at);
    } else {
      unsigned char last[16];
      mbedtls_aes_crypt_ecb(&ctx, MBEDTLS_AES_ENCRYPT, counter, last);
      std::memcpy(out + at, last, length - at);
    }
  }
  mbedtls_aes_free(&ctx);
}

void WipeStream::Fill(uint64_t offset, uint8_t* out, size_t length, unsigned threads) const {
  constexpr size_t kMinSlice = 256 * 1024;
  if (threads <= 1 || length < 2 * kMinSlice) return FillOne(offset, out, length);
  size_t slice = (length / threads + 15) / 16 * 16;
  std::vector<std::thread> workers;
  for (size_t at = slice; at < length; at += slice) {
    const size_t n = std::min(slice, length - at);
    workers.emplace_back([this, offset, out, at, n] { FillOne(offset + at, out + at, n); });
  }
  FillOne(offset, out, std::min(slice, length));
  for (auto& w : workers) w.join();
}

std::string WipeStream::Hex(const Key& key) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : key) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

WipeStream::Key WipeStream::RandomKey() {
  Key key{};
  size_t got = 0;
  while (got < key.size()) {
    const ssize_t n = ::getrandom(key.data() + got, key.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("no random source");
    got += static_cast<size_t>(n);
  }
  return key;
}

// Digest: a running hash, its kind named by the length of its hexadecimal
// form (32 MD5, 40 SHA-1, 64 SHA-256), as catalogs give digests.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace macsim {

class Digest {
 public:
  explicit Digest(size_t hexLength = 64);
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;
  // False when the length names no hash.
  bool valid() const { return ok_; }
  void add(const void* bytes, size_t n);
  void add(const std::string& text) { add(text.data(), text.size()); }
  // Lower-case hex; the hash is used up.
  std::string hex();

  static std::string sha256(const std::string& text);
  static bool sameHex(const std::string& a, const std::string& b);

 private:
  struct Context;
  std::unique_ptr<Context> ctx_;
  bool ok_ = false;
};

}  // namespace macsim

// FileDigest: checks a downloaded file against the size and digest that the
// catalog gives for it. The catalog's digest is hexadecimal; its length
// names the hash (32 MD5, 40 SHA-1, 64 SHA-256).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace FileDigest {

// Lower-case hex digest of the file with the hash the length of `likeDigest`
// names; nothing when the file cannot be read or the length names no hash.
std::optional<std::string> hexOf(const std::string& path, size_t digestLength);

// Empty when the file matches: its size equals `size` (when size > 0) and its
// digest equals `digest` (when given, compared ignoring letter case); else
// the reason it does not.
std::string mismatch(const std::string& path, int64_t size, const std::optional<std::string>& digest);

}  // namespace FileDigest

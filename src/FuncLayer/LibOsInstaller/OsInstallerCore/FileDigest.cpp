#include "FuncLayer/LibOsInstaller/OsInstallerCore/FileDigest.h"

#include <mbedtls/md.h>
#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <vector>

namespace FileDigest {
namespace {

const mbedtls_md_info_t* hashFor(size_t digestLength) {
  switch (digestLength) {
    case 32: return mbedtls_md_info_from_type(MBEDTLS_MD_MD5);
    case 40: return mbedtls_md_info_from_type(MBEDTLS_MD_SHA1);
    case 64: return mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
    default: return nullptr;
  }
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::optional<std::string> hexOf(const std::string& path, size_t digestLength) {
  const mbedtls_md_info_t* info = hashFor(digestLength);
  if (!info) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  mbedtls_md_context_t ctx;
  mbedtls_md_init(&ctx);
  bool ok = mbedtls_md_setup(&ctx, info, 0) == 0 && mbedtls_md_starts(&ctx) == 0;
  std::vector<char> buffer(1 << 20);
  while (ok && in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto n = in.gcount();
    if (n > 0) ok = mbedtls_md_update(&ctx, reinterpret_cast<const unsigned char*>(buffer.data()), static_cast<size_t>(n)) == 0;
  }
  ok = ok && in.eof();
  unsigned char out[MBEDTLS_MD_MAX_SIZE];
  ok = ok && mbedtls_md_finish(&ctx, out) == 0;
  mbedtls_md_free(&ctx);
  if (!ok) return std::nullopt;
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (unsigned i = 0; i < mbedtls_md_get_size(info); ++i) {
    text += hex[out[i] >> 4];
    text += hex[out[i] & 15];
  }
  return text;
}

std::string mismatch(const std::string& path, int64_t size, const std::optional<std::string>& digest) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "the file is missing";
  if (size > 0 && st.st_size != size) {
    return "size " + std::to_string(st.st_size) + " differs from the catalog's " + std::to_string(size);
  }
  if (digest && !digest->empty()) {
    auto actual = hexOf(path, digest->size());
    if (!actual) return "the catalog's digest cannot be checked";
    if (*actual != lower(*digest)) return "digest " + *actual + " differs from the catalog's " + lower(*digest);
  }
  return {};
}

}  // namespace FileDigest

#include "ViewController/Main/Bottom/BitLocker/BitLockerKeyFileFindManager/RecoveryKeyText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>

#include "Platform/SecretText.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace RecoveryKeyText {

namespace {

constexpr size_t kGroups = 8;
constexpr size_t kGroupLength = 6;
constexpr size_t kKeyLength = kGroups * kGroupLength + kGroups - 1;  // 55
constexpr size_t kChunk = 64 * 1024;

bool isKeyCharacter(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool keyAt(const std::u16string& text, size_t at) {
  for (size_t i = 0; i < kKeyLength; ++i) {
    const char16_t c = text[at + i];
    const bool separator = i % (kGroupLength + 1) == kGroupLength;
    if (separator ? c != u'-' : !isKeyCharacter(c)) return false;
  }
  return true;
}

bool validUtf16(const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

Read readUtf16le(const std::string& path, uint64_t maxBytes, const std::atomic<bool>& cancelled, std::u16string& text) {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Read::failed;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return Read::failed;
  }
  if (uint64_t(st.st_size) > maxBytes) return Read::tooLarge;
  // Read at most one byte more than the limit: a file that grew is too large too.
  std::vector<unsigned char> bytes;
  bytes.reserve(size_t(st.st_size));
  unsigned char buffer[kChunk];
  // The bytes may hold a recovery key: no copy of them outlives the read.
  struct Wiper {
    std::vector<unsigned char>& bytes;
    unsigned char* buffer;
    ~Wiper() {
      vc::wipe(bytes.data(), bytes.capacity());
      vc::wipe(buffer, kChunk);
    }
  } wiper{bytes, buffer};
  for (;;) {
    if (cancelled) return Read::cancelled;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Read::failed;
    if (n == 0) break;
    if (bytes.size() + size_t(n) > bytes.capacity()) {
      // Grown by hand, so the old buffer is wiped before it is let go.
      std::vector<unsigned char> larger;
      larger.reserve(std::max(bytes.capacity() * 2, bytes.size() + size_t(n)));
      larger.assign(bytes.begin(), bytes.end());
      vc::wipe(bytes.data(), bytes.capacity());
      bytes.swap(larger);
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
    if (bytes.size() > maxBytes) return Read::tooLarge;
  }
  if (bytes.size() % 2 != 0) {
    errno = EILSEQ;
    return Read::failed;
  }
  text.resize(bytes.size() / 2);
  for (size_t i = 0; i < text.size(); ++i) text[i] = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  if (!validUtf16(text)) {
    text.clear();
    errno = EILSEQ;
    return Read::failed;
  }
  return Read::ok;
}

std::string firstKey(const std::u16string& text) {
  if (text.size() < kKeyLength) return {};
  for (size_t at = 0; at + kKeyLength <= text.size(); ++at) {
    if (!keyAt(text, at)) continue;
    return std::string(text.begin() + at, text.begin() + at + kKeyLength);  // ASCII only
  }
  return {};
}

std::u16string utf16(const std::string& utf8) { return QString::fromStdString(utf8).toStdU16String(); }

}  // namespace RecoveryKeyText

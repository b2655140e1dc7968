#include "ViewController/Main/Bottom/BitLocker/BitLockerKeyFileFindManager/RecoveryKeyText.h"

#include <QString>

#include "Platform/SecretText.h"

#include <cerrno>

namespace RecoveryKeyText {

namespace {

constexpr size_t kGroups = 8;
constexpr size_t kGroupLength = 6;
constexpr size_t kKeyLength = kGroups * kGroupLength + kGroups - 1;  // 55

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
  std::string bytes;
  // The bytes may hold a recovery key: they are wiped before they are let go.
  struct Wiper {
    std::string& bytes;
    ~Wiper() { vc::wipe(bytes); }
  } wiper{bytes};
  if (const Read read = vc::RegularFile::read(path, maxBytes, bytes, &cancelled); read != Read::ok) return read;
  if (bytes.size() % 2 != 0) {
    errno = EILSEQ;
    return Read::failed;
  }
  text.resize(bytes.size() / 2);
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = char16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
  }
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

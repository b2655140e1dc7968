/*
 * Converts GUIDs between text and the 16 bytes a GPT stores, and makes random ones.
 * ConvertTo16Bytes strips the text, finds the groups by position and reads them pair by pair
 * through StrToHex, or hands over to Randomize. ToString applies the same byte order the other way
 * round. Callers pass buffers of at least 16 bytes.
 */
#include "FuncLayer/LibPartitionTable/GUID.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace QMX {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool fillRandom(char* bytes, size_t n) {
  size_t done = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes on
  // from where it stopped. Any other failure leads to /dev/urandom, which refills all n bytes.
  while (done < n) {
    ssize_t got = ::getrandom(bytes + done, n - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  if (done == n) return true;
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t got = ::read(fd, bytes, n);
  ::close(fd);
  return got == static_cast<ssize_t>(n);
}

}  // namespace

std::string GUID::DeleteSpaces(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(),
                            [](char c) { return c == ' ' || c == '{' || c == '}'; }),
             text.end());
  return text;
}

uint8_t GUID::StrToHex(const std::string& text, unsigned int position) {
  if (position >= text.size()) return 0;
  int value = 0;
  for (size_t i = position; i < text.size() && i < position + 2u; ++i) {
    int digit = hexValue(text[i]);
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  return static_cast<uint8_t>(value);
}

void GUID::ConvertTo16Bytes(const std::string& original, char* bytes) {
  if (!original.empty() && (original[0] == 'R' || original[0] == 'r')) {
    Randomize(bytes);
    return;
  }
  std::memset(bytes, 0, 16);
  const std::string text = DeleteSpaces(original);
  // 36 characters are 32 digits and 4 dashes, so the groups start at 0, 9, 14, 19 and 24 instead
  // of 0, 8, 12, 16 and 20.
  const bool dashed = text.size() >= 36;
  const unsigned int start[5] = {0, dashed ? 9u : 8u, dashed ? 14u : 12u, dashed ? 19u : 16u,
                                 dashed ? 24u : 20u};
  const unsigned int end = dashed ? 36 : 32;
  auto pair = [&](int group, int index) { return StrToHex(text, start[group] + 2 * index); };
  // A group is stored only when the text reaches the next one: "EBD0A0A2B9" has 10 characters, so
  // the first group becomes A2 A0 D0 EB and the second, which needs 12, stays 0.
  if (text.size() >= start[1]) {
    for (int i = 0; i < 4; ++i) bytes[3 - i] = static_cast<char>(pair(0, i));
  }
  if (text.size() >= start[2]) {
    bytes[5] = static_cast<char>(pair(1, 0));
    bytes[4] = static_cast<char>(pair(1, 1));
  }
  if (text.size() >= start[3]) {
    bytes[7] = static_cast<char>(pair(2, 0));
    bytes[6] = static_cast<char>(pair(2, 1));
  }
  if (text.size() >= start[4]) {
    bytes[8] = static_cast<char>(pair(3, 0));
    bytes[9] = static_cast<char>(pair(3, 1));
  }
  if (text.size() >= end) {
    for (int i = 0; i < 6; ++i) bytes[10 + i] = static_cast<char>(pair(4, i));
  }
}

void GUID::Randomize(char* bytes) {
  if (!fillRandom(bytes, 16)) std::memset(bytes, 0, 16);
  // The third group is stored reversed, so its leading digit, the version, is the high half of
  // byte 7: FF becomes 4F.
  bytes[7] = static_cast<char>((bytes[7] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
}

std::string GUID::ToString(const uint8_t* b) {
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13],
                b[14], b[15]);
  return text;
}

}  // namespace QMX

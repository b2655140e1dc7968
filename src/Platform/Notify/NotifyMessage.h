// NotifyMessage: one distributed notification as it travels between processes.
//
// On the wire: a 32-bit little-endian body length, then the body, JSON of the
// form {"name": text, "userInfo": {key: text, ...}}, at most kMaxBody bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vc {

struct NotifyMessage {
  static constexpr std::size_t kHeaderSize = 4;
  static constexpr std::size_t kMaxBody = 64 * 1024;

  std::string name;
  std::map<std::string, std::string> userInfo;

  // Header and body; nullopt when the body would exceed kMaxBody. Bytes that
  // are not UTF-8 are replaced, as JSON text must be UTF-8.
  std::optional<std::string> encode() const;
  static std::uint32_t bodyLength(const char (&header)[kHeaderSize]);
  // nullopt unless `body` is exactly the form above.
  static std::optional<NotifyMessage> decode(std::string_view body);
};

}  // namespace vc

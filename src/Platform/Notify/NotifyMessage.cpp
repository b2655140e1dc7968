/*
 * Turns a notification into length-prefixed JSON and back. encode() makes header and body as one
 * string; a reader gives the header to bodyLength(), reads that many bytes and passes them to
 * decode().
 */
#include "Platform/Notify/NotifyMessage.h"

#include <nlohmann/json.hpp>

namespace vc {

using nlohmann::json;

std::optional<std::string> NotifyMessage::encode() const {
  json info = json::object();
  for (const auto& [key, value] : userInfo) info[key] = value;
  const json message = {{"name", name}, {"userInfo", std::move(info)}};
  // Replacing bad bytes can change the length, so the size is measured on the finished text.
  const std::string body = message.dump(-1, ' ', false, json::error_handler_t::replace);
  if (body.size() > kMaxBody) return std::nullopt;
  std::string wire(kHeaderSize, '\0');
  // Lowest byte first: a body of 300 bytes (0x12C) gives 2C 01 00 00.
  for (std::size_t i = 0; i < kHeaderSize; ++i) wire[i] = static_cast<char>((body.size() >> (8 * i)) & 0xFF);
  return wire + body;
}

std::uint32_t NotifyMessage::bodyLength(const char (&header)[kHeaderSize]) {
  std::uint32_t length = 0;
  // Where char is signed, a byte such as 0xC8 would otherwise widen to a negative number and set
  // the higher bits.
  for (std::size_t i = 0; i < kHeaderSize; ++i) length |= std::uint32_t(static_cast<unsigned char>(header[i])) << (8 * i);
  return length;
}

std::optional<NotifyMessage> NotifyMessage::decode(std::string_view body) {
  if (body.size() > kMaxBody) return std::nullopt;
  // Nothing deeper than {"userInfo": {key: text}} is kept, so a hostile
  // nesting never grows a tree.
  bool tooDeep = false;
  auto limitDepth = [&tooDeep](int depth, json::parse_event_t event, json&) {
    const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
    // The outer object opens at depth 0 and userInfo at depth 1, so whatever opens at 2 is nested
    // too far.
    if (opens && depth >= 2) tooDeep = true;
    return !tooDeep;
  };
  const json message = json::parse(body, limitDepth, false);
  // Two members in all, with both names found below, means there is no unknown key.
  if (tooDeep || message.is_discarded() || !message.is_object() || message.size() != 2) return std::nullopt;
  const auto name = message.find("name");
  const auto info = message.find("userInfo");
  if (name == message.end() || !name->is_string() || info == message.end() || !info->is_object()) return std::nullopt;
  NotifyMessage out;
  out.name = name->get<std::string>();
  for (const auto& [key, value] : info->items()) {
    if (!value.is_string()) return std::nullopt;
    out.userInfo[key] = value.get<std::string>();
  }
  return out;
}

}  // namespace vc

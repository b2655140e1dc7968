#include "FuncLayer/LibBitLocker/parser/parse_entry.h"

#include "FuncLayer/LibBitLocker/crypto/AesCcm.h"

namespace bitlocker::parser::parse_entry {

using namespace metadata;

bool parse_entries(ByteView bytes, std::vector<entry_ref>& list) {
  list.clear();
  size_t pos = 0;
  while (pos < bytes.size) {
    entry_ref e;
    if (!bytes.read(pos, e.header) || e.header.size < sizeof(fve_entry_t) || !bytes.has(pos, e.header.size)) {
      list.clear();
      return false;
    }
    e.bytes = bytes.sub(pos, e.header.size);
    list.push_back(e);
    pos += e.header.size;
  }
  return true;
}

bool parse_subentries(const entry_ref& entry, size_t start, std::vector<entry_ref>& list) {
  const ByteView value = entry.value();
  if (start > value.size) {
    list.clear();
    return false;
  }
  return parse_entries(value.from(start), list);
}

const entry_ref* find_value(const std::vector<entry_ref>& list, uint16_t value_type) {
  for (const auto& e : list) {
    if (e.header.value_type == value_type) return &e;
  }
  return nullptr;
}

std::vector<uint8_t> decrypt_ccm_entry(const std::vector<uint8_t>& key, const entry_ref& entry) {
  std::vector<uint8_t> plain;
  if (entry.header.value_type != VALUE_AES_CCM_ENCRYPTED_KEY) return plain;
  const ByteView value = entry.value();
  if (value.size <= sizeof(fve_value_aes_ccm_header_t)) return plain;
  const std::vector<uint8_t> nonce = value.sub(0, 12).bytes();
  const std::vector<uint8_t> mac = value.sub(12, 16).bytes();
  const std::vector<uint8_t> cipher = value.from(28).bytes();
  ccm_decrypt_aes(mac, nonce, key, cipher, plain);
  return plain;
}

bool read_key(const std::vector<uint8_t>& plain, uint16_t& algorithm, std::vector<uint8_t>& key) {
  const ByteView view(plain);
  fve_entry_t header;
  fve_value_key_header_t kh;
  if (!view.read(0, header) || header.value_type != VALUE_KEY || header.size < 12 || header.size > plain.size() ||
      !view.read(8, kh)) {
    return false;
  }
  algorithm = kh.cipher;
  key = view.sub(12, header.size - 12u).bytes();
  return true;
}

}  // namespace bitlocker::parser::parse_entry

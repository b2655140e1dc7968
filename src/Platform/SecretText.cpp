#include "Platform/SecretText.h"

#include <string.h>

namespace vc {

void wipe(void* data, size_t bytes) {
  if (data && bytes) ::explicit_bzero(data, bytes);
}

// The whole capacity: characters of an earlier, longer value may still lie
// beyond the end.
void wipe(std::string& text) {
  wipe(text.data(), text.capacity());
  text.clear();
}

void wipe(std::u16string& text) {
  wipe(text.data(), text.capacity() * sizeof(char16_t));
  text.clear();
}

SecretText& SecretText::operator=(const SecretText& other) {
  if (this != &other) {
    wipe(text_);
    text_ = other.text_;
  }
  return *this;
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    wipe(text_);
    text_ = std::move(other.text_);
    wipe(other.text_);
  }
  return *this;
}

}  // namespace vc

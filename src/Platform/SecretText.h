// SecretText: a password or recovery key held in memory only for as long as
// it is needed. Every copy wipes its characters when it goes, so a key that
// travels through a notification's user info or a lambda's capture leaves
// nothing readable behind. wipe() is the same for texts kept elsewhere.
//
// Threads: a value type; one object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace vc {

// Overwrites the characters with zeros (the compiler may not drop it), then
// empties the text. Its buffer stays allocated.
void wipe(void* data, size_t bytes);
void wipe(std::string& text);
void wipe(std::u16string& text);

class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string text) : text_(std::move(text)) {}
  SecretText(const SecretText& other) : text_(other.text_) {}
  SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { wipe(other.text_); }
  SecretText& operator=(const SecretText& other);
  SecretText& operator=(SecretText&& other) noexcept;
  ~SecretText() { wipe(text_); }

  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

 private:
  std::string text_;
};

}  // namespace vc

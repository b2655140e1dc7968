#include <gtest/gtest.h>

#include <string>

#include "Platform/SecretText.h"

// The whole buffer is overwritten, beyond the end of a shorter later value
// too; the buffer itself stays, so what is left in it can be read back.
TEST(SecretText, AWipeOverwritesTheWholeBuffer) {
  std::string key = "363770-230505-096371-652674-567006-579150-291038-408111";
  key.resize(6);  // an earlier, longer value still lies beyond the end
  const char* data = key.data();
  const size_t bytes = key.capacity();
  vc::wipe(key);
  EXPECT_TRUE(key.empty());
  ASSERT_EQ(key.data(), data);
  EXPECT_EQ(std::string(data, bytes), std::string(bytes, '\0'));

  std::u16string text = u"Recovery Key: 363770-230505-096371";
  const char16_t* chars = text.data();
  const size_t length = text.capacity();
  vc::wipe(text);
  ASSERT_EQ(text.data(), chars);
  EXPECT_EQ(std::u16string(chars, length), std::u16string(length, u'\0'));
}

// The BitLocker volumes made by Windows (tests/data/bitlocker): unpacked
// once per build tree under a lock, read-only, with their images.conf.
#pragma once

#include <string>
#include <vector>

namespace vctest::bitlocker {

struct FixtureImage {
  std::string name;        // "bitlk-aes-xts-128"
  std::string cipher;      // "aes-xts-plain64", "aes-cbc-eboiv", "aes-cbc-elephant"
  std::string password;    // empty when the volume's password is not known
  std::string recovery;
  std::string uuid;        // NTFS serial number, upper-case hexadecimal
  std::string sha256;      // of the whole decrypted volume
  std::string path;        // the unpacked image
};

// The folder holding the unpacked images; fails the test when it cannot be made.
const std::string& fixtureDir();
const std::vector<FixtureImage>& fixtureImages();
const FixtureImage& fixture(const std::string& name);
// The volume whose encryption Windows paused part way, from
// bitlocker-paused.tar.xz (no SHA-256 is known for it).
const FixtureImage& pausedFixture();
// The startup-key file of "bitlk-aes-xts-128-startup-key".
std::string startupKeyPath();

// SHA-256 of a file, lower-case hexadecimal.
std::string sha256File(const std::string& path);
std::string toHex(const void* data, size_t length);
std::vector<uint8_t> fromHex(const std::string& hex);

}  // namespace vctest::bitlocker

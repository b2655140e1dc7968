// RecoveryKeyText: reading a saved recovery-key text and finding the key in
// it, for the key-file search.
//
// Threads: any; no shared state.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Platform/RegularFile.h"

namespace RecoveryKeyText {

using Read = vc::RegularFile::Read;

// The whole file as UTF-16LE text (a leading byte-order mark is kept as a
// character). tooLarge, unread, when the file is larger than `maxBytes`;
// failed when it cannot be read, is no plain file, or its bytes are not
// UTF-16LE (odd length, a lone surrogate).
Read readUtf16le(const std::string& path, uint64_t maxBytes, const std::atomic<bool>& cancelled, std::u16string& text);

// The first stretch, in text order, of eight groups of six ASCII letters or
// digits joined by "-" (55 characters), wherever it starts; "" when none.
std::string firstKey(const std::u16string& text);

// UTF-8 to UTF-16.
std::u16string utf16(const std::string& utf8);

}  // namespace RecoveryKeyText

// AtomicFile: whole-file reads and writes that never leave a half-written file.
//
// A write goes to a temporary file beside the target, is flushed to disk and
// then renamed over the target, so a reader sees either the old or the new
// contents. The parent folder must exist. Threads: callable from any thread;
// concurrent writers of one path each leave a complete file (the last rename
// wins).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vc::AtomicFile {

// False on any failure; the target is then unchanged and no temporary is left.
bool write(const std::string& path, std::string_view bytes);

// The whole file, or nothing when it cannot be read or is larger than
// `maxBytes`; then `*error` (when given) is the errno of the failing call
// (ENOENT: there is no such file), or EFBIG past `maxBytes`.
std::optional<std::string> read(const std::string& path, uint64_t maxBytes = UINT32_MAX, int* error = nullptr);

}  // namespace vc::AtomicFile

// PlistGuard: checks run on property-list bytes before the parsing library
// sees them.
//
// The library builds and frees its trees recursively, and in binary lists it
// copies an object once per reference to it. A deeply nested or a heavily
// self-referencing input would therefore exhaust the stack or the memory
// inside the library, where no error can be returned. These checks bound both
// from the raw bytes. They may refuse input the library would accept; they
// never let through input whose containers nest deeper than `maxDepth`.
//
// Threads: pure functions, callable from any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace vc::PlistGuard {

// XML: false when <array>/<dict> elements nest deeper than `maxDepth`,
// counted the way the library's tokenizer sees tags, comments, CDATA and
// processing instructions.
bool xmlWithinDepth(std::string_view bytes, int maxDepth);

// Binary ("bplist00"): false unless the trailer, the offset table and every
// object reachable from the top lie inside the bytes, no object contains
// itself, no dictionary key is a UTF-16 text holding NUL (the library aborts
// on it), containers nest at most `maxDepth` deep, and the tree the library
// would build (shared objects counted once per reference) weighs at most
// `maxWeight` (one unit per node plus its payload bytes).
bool binaryIsSound(std::string_view bytes, int maxDepth, uint64_t maxWeight);

}  // namespace vc::PlistGuard

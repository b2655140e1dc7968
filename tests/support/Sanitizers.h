// Whether this build runs under a sanitizer whose own memory (shadow,
// quarantine, allocator metadata) counts in a process's peak: memory bounds
// checked by a test are scaled by kSanitizerMemoryFactor, not dropped.
#pragma once

namespace vctest {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif
#else
inline constexpr bool kUnderSanitizer = false;
#endif

inline constexpr long kSanitizerMemoryFactor = kUnderSanitizer ? 3 : 1;

}  // namespace vctest

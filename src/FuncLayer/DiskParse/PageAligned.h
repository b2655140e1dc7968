// PageAligned: an allocator whose blocks start on a page, for large buffers
// that reads from the page cache fill. The kernel copies into an address off
// a cache line at about a third of the speed, and a plain vector's block
// starts 16 bytes into its pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

template <class T>
struct PageAligned {
  using value_type = T;
  static constexpr std::align_val_t kAlignment{4096};

  PageAligned() = default;
  template <class U>
  PageAligned(const PageAligned<U>&) {}  // NOLINT: rebinding keeps the alignment

  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlignment)); }
  void deallocate(T* p, size_t) { ::operator delete(p, kAlignment); }
  template <class U>
  bool operator==(const PageAligned<U>&) const {
    return true;
  }
};

using PageAlignedBytes = std::vector<uint8_t, PageAligned<uint8_t>>;

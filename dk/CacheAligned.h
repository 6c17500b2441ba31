#pragma once
// An allocator whose storage starts on a cache line: vector loads of 32 or 64 bytes from the start of a block
// then never straddle two lines (a straddling load costs about as much as two).
#include <cstddef>
#include <new>

namespace dk {

inline constexpr std::size_t CACHE_LINE = 64;

template <class T>
struct CacheAligned {
  using value_type = T;

  CacheAligned() noexcept = default;
  template <class U>
  CacheAligned(CacheAligned<U> const&) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(CACHE_LINE))); }
  void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, std::align_val_t(CACHE_LINE)); }

  template <class U>
  bool operator==(CacheAligned<U> const&) const noexcept {
    return true;
  }
};

}  // namespace dk

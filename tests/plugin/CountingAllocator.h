#pragma once
// Counts every allocation and free made on the thread that sets `counting`, in the whole program: the global
// operator new and delete are replaced and exported, so a module the program dlopens (its target needs
// ENABLE_EXPORTS) allocates through them too. Exactly one source file of a program may include this.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

thread_local bool counting = false;
std::atomic<long> allocations{0};
std::atomic<long> frees{0};

void* tryAllocate(std::size_t n, std::size_t align = 0) noexcept {
  if (counting) ++allocations;
  if (align <= alignof(std::max_align_t)) return std::malloc(n ? n : 1);
  return std::aligned_alloc(align, (n + align - 1) / align * align);
}

void* allocate(std::size_t n, std::size_t align = 0) {
  if (void* p = tryAllocate(n, align)) return p;
  throw std::bad_alloc();
}

void release(void* p) {
  if (counting && p) ++frees;
  std::free(p);
}

}  // namespace

#define R318_EXPORT __attribute__((visibility("default")))
R318_EXPORT void* operator new(std::size_t n) { return allocate(n); }
R318_EXPORT void* operator new[](std::size_t n) { return allocate(n); }
R318_EXPORT void operator delete(void* p) noexcept { release(p); }
R318_EXPORT void operator delete[](void* p) noexcept { release(p); }
R318_EXPORT void operator delete(void* p, std::size_t) noexcept { release(p); }
R318_EXPORT void operator delete[](void* p, std::size_t) noexcept { release(p); }
R318_EXPORT void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return tryAllocate(n); }
R318_EXPORT void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return tryAllocate(n); }
R318_EXPORT void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
R318_EXPORT void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
R318_EXPORT void* operator new(std::size_t n, std::align_val_t a) { return allocate(n, std::size_t(a)); }
R318_EXPORT void* operator new[](std::size_t n, std::align_val_t a) { return allocate(n, std::size_t(a)); }
R318_EXPORT void operator delete(void* p, std::align_val_t) noexcept { release(p); }
R318_EXPORT void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
R318_EXPORT void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
R318_EXPORT void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

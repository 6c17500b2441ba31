#pragma once
// Counts every global allocation of the test binary that includes this header: it replaces the global operator
// new and delete in all their forms (plain, array, nothrow, aligned), so exactly one source file of a binary may
// include it. A binary whose dlopen'ed module must be counted too exports them (ENABLE_EXPORTS).
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
thread_local long threadAllocations = 0;  // the calling thread's alone

void* countedAllocation(std::size_t n, std::size_t align = 0) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  ++threadAllocations;
  if (align <= alignof(std::max_align_t)) return std::malloc(n ? n : 1);
  return std::aligned_alloc(align, (n + align - 1) / align * align);
}

void* countedOrThrow(std::size_t n, std::size_t align = 0) {
  if (void* p = countedAllocation(n, align)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return countedOrThrow(n); }
void* operator new[](std::size_t n) { return countedOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return countedAllocation(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return countedAllocation(n); }
void* operator new(std::size_t n, std::align_val_t a) { return countedOrThrow(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return countedOrThrow(n, std::size_t(a)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

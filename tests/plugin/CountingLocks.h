#pragma once
// Counts every mutex lock taken on a thread that sets `counting` (CountingAllocator.h), in the whole program:
// pthread_mutex_lock and pthread_mutex_trylock are replaced and exported, so std::mutex in a module the program
// dlopens (its target needs ENABLE_EXPORTS) and in the libraries lands here too, and passed on to the C library.
// Include after CountingAllocator.h, in the same one source file.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

namespace {

std::atomic<long> locks{0};

template <class Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" R318_EXPORT int pthread_mutex_lock(pthread_mutex_t* m) {
  using Fn = int (*)(pthread_mutex_t*);
  static const Fn real = next<Fn>("pthread_mutex_lock");
  if (counting) ++locks;
  return real(m);
}

extern "C" R318_EXPORT int pthread_mutex_trylock(pthread_mutex_t* m) {
  using Fn = int (*)(pthread_mutex_t*);
  static const Fn real = next<Fn>("pthread_mutex_trylock");
  if (counting) ++locks;
  return real(m);
}

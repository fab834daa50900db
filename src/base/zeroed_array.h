// Fixed-capacity arrays of the run that read as zero without being
// written. The storage comes from calloc, which hands a block of this size
// over as fresh pages from the operating system, already zero; creating the
// array writes nothing, so a page is touched only when a stage first uses
// it, and a small run (or one that stops at once) never pays for the
// capacity it leaves unused.
//
// For arrays given their size once, when they are created: growing one
// after it was shrunk would leave the old values in place of zeros.
#pragma once

#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace synthoseis {

template <typename T>
struct ZeroPageAllocator {
  static_assert(std::is_trivial_v<T>, "zero bytes must be the value of an element");
  using value_type = T;

  ZeroPageAllocator() = default;
  template <typename U>
  ZeroPageAllocator(const ZeroPageAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    void* block = std::calloc(n, sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, std::size_t) noexcept { std::free(p); }

  // An element without an initial value keeps the zero it was given.
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(const ZeroPageAllocator&, const ZeroPageAllocator&) { return true; }
};

template <typename T>
using ZeroedArray = std::vector<T, ZeroPageAllocator<T>>;

}  // namespace synthoseis

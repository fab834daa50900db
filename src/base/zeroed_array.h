// Fixed-capacity arrays of the run that read as zero without being
// written. A large array is mapped straight from the operating system,
// whose fresh pages are zero; a small one comes from calloc. Creating the
// array writes nothing, so a page is touched only when a stage first uses
// it, and a small run (or one that stops at once) never pays for the
// capacity it leaves unused.
//
// For arrays given their size once, when they are created: growing one
// after it was shrunk would leave the old values in place of zeros.
#pragma once

#include <sys/mman.h>

#include <cstddef>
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

  // From this size on, a block is mapped: whatever the allocator did
  // before, its pages are fresh.
  static constexpr std::size_t kMappedBytes = std::size_t{1} << 18;

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    void* block;
    if (n * sizeof(T) >= kMappedBytes) {
      block = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
      if (block == MAP_FAILED) throw std::bad_alloc();
    } else {
      block = std::calloc(n, sizeof(T));
      if (block == nullptr) throw std::bad_alloc();
    }
    return static_cast<T*>(block);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) >= kMappedBytes) {
      ::munmap(p, n * sizeof(T));
    } else {
      std::free(p);
    }
  }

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

// The time-history table writes up to 100001 lines: once the report buffer
// and the line have reached their size, writing a line must not allocate.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "report/layout.h"
#include "support/report_capture.h"

namespace {
std::atomic<long> allocation_count{0};
}  // namespace

void* operator new(std::size_t size) {
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace synthoseis {
namespace {

void write_rows(const LayoutTemplate& row, int count) {
  for (int i = 0; i < count; ++i) {
    const FormatValue values[] = {i + 1, i * 0.01, 1.0e-3 * i, -2.5e7 / (i + 1), 0.0};
    WRITE_LINE(row, values);
  }
}

TEST(TimeHistoryRows, WriteWithoutAllocatingOnceWarm) {
  static const LayoutTemplate row("(I10, 1X, F10.4, 1X, G15.6, 1X, G15.6, 1X, G15.6)");
  testing_support::CapturedReport stream;
  write_rows(row, 2000);
  const auto written = stream.text().size();
  stream.clear();
  const long before = allocation_count.load();
  write_rows(row, 2000);
  const long after = allocation_count.load();
  EXPECT_EQ(stream.text().size(), written);
  EXPECT_EQ(after - before, 0);
}

}  // namespace
}  // namespace synthoseis

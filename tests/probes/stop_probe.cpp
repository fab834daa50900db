// A minimal program that ends through the stop facility after raising the
// floating-point exceptions named on its command line (invalid, divbyzero,
// overflow, underflow, denormal) and writing one report line, so that the
// stop's note, its stop line and its exit status can be checked from
// outside a process. With "explained" the stop carries two error lines.
#include <cfenv>
#include <cstring>

#include "base/stop.h"
#include "driver/run_end.h"
#include "report/layout.h"

namespace {

volatile double sink;

void raise_named(const char* name) {
  volatile double tiny = 1.0e-310;  // a subnormal operand
  if (std::strcmp(name, "invalid") == 0) std::feraiseexcept(FE_INVALID);
  if (std::strcmp(name, "divbyzero") == 0) std::feraiseexcept(FE_DIVBYZERO);
  if (std::strcmp(name, "overflow") == 0) std::feraiseexcept(FE_OVERFLOW);
  if (std::strcmp(name, "underflow") == 0) std::feraiseexcept(FE_UNDERFLOW);
  if (std::strcmp(name, "denormal") == 0) sink = tiny * 2.0;
}

}  // namespace

int main(int argc, char** argv) {
  return synthoseis::run_to_exit_status([&] {
    synthoseis::WRITE_LINE("(/, T6, 'REPORT BEFORE THE STOP')");
    bool explained = false;
    for (int i = 1; i < argc; ++i) {
      raise_named(argv[i]);
      explained = explained || std::strcmp(argv[i], "explained") == 0;
    }
    if (explained) {
      synthoseis::STOP("PROBE STOP MESSAGE", {"ERROR (PROBE): FIRST LINE", "       SECOND LINE"});
    }
    synthoseis::STOP("PROBE STOP MESSAGE");
  });
}

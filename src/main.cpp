// SYNTHOSEIS: artificial ground-motion acceleration histories whose
// response spectrum matches a target design spectrum. Reads one input deck
// on standard input and writes one report on standard output.
#include "driver/run_driver.h"

int main() { return synthoseis::RUN_PROGRAM(); }

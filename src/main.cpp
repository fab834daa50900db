// SYNTHOSEIS: artificial ground-motion acceleration histories whose
// response spectrum matches a target design spectrum. Reads one input deck
// on standard input and writes one report on standard output; the command
// line only answers --help and --version.
//
// Compiled a second time with SYNTHOSEIS_REFERENCE_SPECT for the reference
// executable, whose SPECT is the plain scalar routine: it exists to measure
// the program against and to check that both write the same report.
#include "driver/command_line.h"
#include "spectrum/response_spectrum.h"

int main(int argc, char** argv) {
#ifdef SYNTHOSEIS_REFERENCE_SPECT
  synthoseis::select_spect_routine(synthoseis::SpectSelection::kReference);
#endif
  return synthoseis::run_from_command_line(argc, argv);
}

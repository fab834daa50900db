// Elastic response spectra of the design codes, as plain values: the value
// at a period, the zero-period value, the corner periods and every number
// of the standard used, with the clause it comes from. The spectra carry
// the unit of the ground-motion parameter they were made from (ag in g
// gives values in g, ag in m/s2 values in m/s2); turning them into a deck's
// unit is the caller's business.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace synthoseis::codes {

// A number fixed by a standard, with the clause beside it.
struct StandardNumber {
  double value;
  std::string_view clause;
};

// A number as used by one spectrum: its symbol, value and unit, and the
// clause it comes from (or "given" for the engineer's own parameters).
struct CodeNumber {
  std::string symbol;
  double value = 0;
  std::string unit;
  std::string clause;
};

// One piece of a spectrum, from one period to the next: a straight line in
// the period, a + b*T (the rise from the zero-period value to the plateau,
// or a segment of a user table), or a power of the period, a * T^b (the
// plateau, b = 0, and the branches in 1/T and 1/T^2). The code spectra
// here are chains of such pieces; a further code adds its own chain.
struct Branch {
  enum class Form { straight, power };
  Form form = Form::power;
  double from = 0, to = 0;  // periods [s]; the last branch runs on beyond its `to`
  double a = 0, b = 0;
  std::string equation;  // where the piece comes from: "EN 1998-1:2004 (3.3)"
};

struct CodeSpectrum {
  std::string name;                  // "EN 1998-1:2004 horizontal elastic spectrum, Type 1, ground type C"
  double damping = 0.05;             // fraction of critical damping the spectrum is for
  double zero_period = 0;            // the value at T = 0, the peak ground acceleration it implies
  std::string zero_period_symbol;    // "ag*S", "0.4*SDS"
  std::vector<double> corner_periods;  // [s], ascending, where the spectrum changes branch
  std::vector<Branch> branches;        // contiguous from T = 0
  std::vector<CodeNumber> numbers;     // every number used, with its clause
  // The longest period for which the standard gives this spectrum (0: no
  // limit), and the least duration of the stationary part of an artificial
  // motion (0: the standard names none).
  double longest_period = 0;
  std::string longest_period_clause;
  // The standard gives nothing beyond the longest period (a deck's range
  // must end there), rather than a last branch that may be carried on.
  bool nothing_beyond_longest_period = false;
  // For a spectrum given at points: its shortest period above 0 s, where a
  // deck's target must start to follow the points of its rise (0: the
  // spectrum is a formula, with no such period).
  double shortest_given_period = 0;
  double min_stationary_duration = 0;
  std::string min_stationary_duration_clause;
};

// The spectral value at a period of 0 s or more (the pseudo-acceleration,
// in the unit of the spectrum's ground-motion parameter).
double spectral_value(const CodeSpectrum& spectrum, double period);

// A spectrum, or the reason it cannot be made and the parameter at fault
// (by its short name: "ground", "ag", "tl").
struct CodeResult {
  CodeSpectrum spectrum;
  std::string parameter;
  std::string reason;
  bool ok() const { return reason.empty(); }
};

// A number as the text of a spectrum's name: up to 6 significant digits.
std::string number_text(double value);

// The refusal of a spectrum: the parameter at fault and why.
CodeResult refusal(std::string parameter, std::string reason);

// A finite number above 0: what a ground-motion parameter or period must be.
bool finite_positive(double value);

}  // namespace synthoseis::codes

// Values read from the companion's own JSON files (run.json, a suite's
// suite.json and status.json, a check's request): each number is checked
// into its range before any arithmetic, so that a file edited by hand, cut
// short or damaged gives a reason rather than an overflow, a conversion out
// of range or a value no run can have.
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "kit/run/text_fields.h"

namespace synthoseis::kit {

// Why a value read from a file cannot be used; the readers turn it into
// their one-line reason.
class FileValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A whole number written as one (no fraction, no exponent of a double) in
// least .. most; anything else throws FileValueError naming `what`.
template <class Json>
std::int64_t whole_number(const Json& value, std::int64_t least, std::int64_t most, const char* what) {
  const auto refuse = [&] {
    throw FileValueError(std::string(what) + " must be a whole number in " + std::to_string(least) + " .. " +
                         std::to_string(most));
  };
  if (value.is_number_unsigned()) {
    const auto number = value.template get<std::uint64_t>();
    if (most < 0 || number > static_cast<std::uint64_t>(most) ||
        (least > 0 && number < static_cast<std::uint64_t>(least))) {
      refuse();
    }
    return static_cast<std::int64_t>(number);
  }
  if (!value.is_number_integer()) refuse();
  const auto number = value.template get<std::int64_t>();
  if (number < least || number > most) refuse();
  return number;
}

// A number that is finite (JSON has no other), within least .. most.
template <class Json>
double finite_number(const Json& value, double least, double most, const char* what) {
  if (!value.is_number()) throw FileValueError(std::string(what) + " must be a number");
  const double number = value.template get<double>();
  if (!std::isfinite(number) || number < least || number > most) {
    throw FileValueError(std::string(what) + " must be a finite number in " + exact_text(least) + " .. " +
                         exact_text(most));
  }
  return number;
}

// The text of a member of a JSON object, or "" when it has none or holds
// another type: the library's value(key, "") throws for a number there.
template <class Json>
std::string text_value(const Json& object, const char* key) {
  if (!object.is_object()) return "";
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->template get<std::string>() : std::string();
}

}  // namespace synthoseis::kit

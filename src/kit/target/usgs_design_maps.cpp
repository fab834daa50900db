/*
 * Turns the JSON text of a design-maps response into spectra and a design basis, or into one key
 * with the reason it was refused. Control runs downwards from the parsed document: the objects on
 * the way to the data, the required design spectrum, the optional MCER spectrum, then the basis
 * values. The helpers carry the dotted path of the object they look in, so that a fault can name
 * its full key. The first fault throws a Refusal, which the reader at the bottom catches and turns
 * into a result without spectra.
 */
#include "kit/target/usgs_design_maps.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "kit/target/json_input.h"

namespace synthoseis::kit {

namespace {

using nlohmann::json;

// Each path serves twice: its last part is the member looked up, and the whole of it begins the
// key of any fault.
constexpr std::string_view kDesign = "response.data.multiPeriodDesignSpectrum";
constexpr std::string_view kMcer = "response.data.multiPeriodMCErSpectrum";

// The first fault found, thrown to the top of the reader.
struct Refusal {
  std::string key, reason;
};

// Being noreturn, it lets callers use a value straight after a failed check has been refused, with
// no else branch.
[[noreturn]] void refuse(std::string key, std::string reason) { throw Refusal{std::move(key), std::move(reason)}; }

// An empty path stands for the top of the document, so "request" there is named without a leading
// dot.
std::string joined(std::string_view path, std::string_view key) {
  return path.empty() ? std::string(key) : std::string(path) + "." + std::string(key);
}

// The member `key` of an object, or nullptr when absent (refused when
// `required`).
const json* member(const json& object, std::string_view path, std::string_view key, bool required) {
  // The pointer returned leads into the parsed document and lasts only as long as that does. A
  // member that is present but null is not absent: it comes back as a pointer to a null value,
  // which callers accepting null test for themselves.
  const auto found = object.find(key);
  if (found == object.end()) {
    if (required) refuse(joined(path, key), "missing");
    return nullptr;
  }
  return &*found;
}

const json& object_at(const json& parent, std::string_view path, std::string_view key) {
  // Dereferencing is sound because a required member that is absent throws instead of giving
  // nullptr.
  const json& value = *member(parent, path, key, true);
  if (!value.is_object()) refuse(joined(path, key), "not an object");
  return value;
}

std::vector<double> numbers_at(const json& spectrum, std::string_view path, std::string_view key) {
  const json& array = *member(spectrum, path, key, true);
  const std::string name = joined(path, key);
  if (!array.is_array()) refuse(name, "not an array of numbers");
  std::vector<double> values;
  for (std::size_t i = 0; i < array.size(); ++i) {
    // The fault names the 0-based element, such as "periods[3]" for the fourth. An empty array
    // passes here and comes back as an empty list.
    if (!array[i].is_number()) refuse(name + "[" + std::to_string(i) + "]", "not a number");
    values.push_back(array[i].get<double>());
  }
  return values;
}

codes::SpectrumPoints spectrum_at(const json& data, std::string_view path) {
  // Cuts at the last dot: "response.data.multiPeriodDesignSpectrum" gives the parent
  // "response.data" and the key "multiPeriodDesignSpectrum". `data` must already be the parent
  // object, since only the key is looked up in it.
  const std::size_t dot = path.rfind('.');
  const std::string_view parent = path.substr(0, dot), key = path.substr(dot + 1);
  const json& spectrum = object_at(data, parent, key);
  // Braces evaluate from left to right, so when both arrays are faulty the periods are the ones
  // reported.
  codes::SpectrumPoints points{numbers_at(spectrum, path, "periods"), numbers_at(spectrum, path, "ordinates")};
  const codes::PointsFault fault = codes::multi_period_points_fault(points);
  if (!fault.ok()) {
    refuse(joined(path, fault.array) + (fault.index ? "[" + std::to_string(*fault.index) + "]" : ""), fault.reason);
  }
  return points;
}

// A number of the design basis: absent or null when the file gives none.
std::optional<double> basis_number(const json& object, std::string_view path, std::string_view key, double lowest,
                                   double highest) {
  const json* value = member(object, path, key, false);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_number()) refuse(joined(path, key), "not a number");
  const double number = value->get<double>();
  // Both limits belong to the range: a latitude of 90 is read, 90.5 is refused.
  if (!(number >= lowest && number <= highest)) {
    refuse(joined(path, key), codes::number_text(number) + " lies outside " + codes::number_text(lowest) + " to " +
                                  codes::number_text(highest));
  }
  return number;
}

// A name of the design basis, written later into a deck's comment line:
// only letters and digits ("C", "BC", "Default"; "II"), up to 16 of them.
std::string basis_name(const json& object, std::string_view path, std::string_view key) {
  const json* value = member(object, path, key, false);
  if (value == nullptr || value->is_null()) return "";
  if (!value->is_string()) refuse(joined(path, key), "not a text");
  const std::string name = value->get<std::string>();
  // An empty text is refused, unlike an absent or null name, which reads as "". The size counts
  // bytes, and a letter outside ASCII fails the range tests below.
  bool plain = !name.empty() && name.size() <= 16;
  for (char c : name) plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
  if (!plain) refuse(joined(path, key), "not a name of up to 16 letters and digits");
  return name;
}

// Absent values leave their fields unset, but a value that is present and malformed refuses the
// whole reading, spectra included.
UsgsDesignBasis design_basis(const json& top, const json& data) {
  UsgsDesignBasis basis;
  const std::string path = "response.data";
  // An infinite upper limit leaves zero as the only effective bound for these values.
  const double unbounded = HUGE_VAL;
  basis.sds = basis_number(data, path, "sds", 0, unbounded);
  basis.sd1 = basis_number(data, path, "sd1", 0, unbounded);
  basis.sms = basis_number(data, path, "sms", 0, unbounded);
  basis.sm1 = basis_number(data, path, "sm1", 0, unbounded);
  basis.pgam = basis_number(data, path, "pgam", 0, unbounded);
  basis.tl = basis_number(data, path, "tl", 0, unbounded);
  const json* request = member(top, "", "request", false);
  // Without a usable request the values taken from the data are still returned; only the site
  // names and coordinates stay empty.
  if (request == nullptr || !request->is_object()) return basis;
  const json* parameters = member(*request, "request", "parameters", false);
  if (parameters == nullptr || !parameters->is_object()) return basis;
  const std::string where = "request.parameters";
  basis.site_class = basis_name(*parameters, where, "siteClass");
  basis.risk_category = basis_name(*parameters, where, "riskCategory");
  basis.latitude = basis_number(*parameters, where, "latitude", -90, 90);
  basis.longitude = basis_number(*parameters, where, "longitude", -180, 180);
  return basis;
}

}  // namespace

UsgsRead read_usgs_design_maps(std::string_view json_text) {
  UsgsRead read;
  json top;
  // An empty reason means success, so the parser's result can be stored directly and tested with
  // ok().
  read.reason = parsed_json(json_text, top);
  if (!read.ok()) return read;
  try {
    if (!top.is_object()) refuse("", "not a JSON object: not a response of the USGS design-maps service");
    const json& response = object_at(top, "", "response");
    const json& data = object_at(response, "response", "data");
    read.spectra.design = spectrum_at(data, kDesign);
    // Absent or null: the service gave no MCER spectrum.
    const json* mcer = member(data, "response.data", kMcer.substr(kMcer.rfind('.') + 1), false);
    if (mcer != nullptr && !mcer->is_null()) read.spectra.mcer = spectrum_at(data, kMcer);
    read.spectra.basis = design_basis(top, data);
  } catch (const Refusal& refusal) {
    // Starts afresh because the design spectrum may already be stored when the MCER spectrum or
    // the basis is refused.
    read = UsgsRead{};
    read.key = refusal.key;
    read.reason = refusal.reason;
  }
  return read;
}

}  // namespace synthoseis::kit

/*
 * Turns one finished check into a spectra table, a records table, a printed verdict and a sealed
 * JSON, and later decides whether such a JSON can still be drawn. The writers share no state and
 * read the same const check; they work out means, extremes and ratios for display, but take pass
 * or fail from the check as it stands. panels_json feeds check_json, and check_json_problem walks
 * the way back: seal, format, shape, then fingerprint. A required key renamed in check_json must
 * be renamed in shape_problem too, or new checks are refused.
 */
#include "kit/suite/check_files.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/version.h"
#include "kit/files/quoting.h"
#include "kit/files/units.h"
#include "kit/run/json_values.h"
#include "kit/run/sha256.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

namespace {

// A bound of a rule over a band of periods, as a panel of the page draws
// it: "0.9 x target" dashed over its band.
nlohmann::json bound_json(double ratio, double from, double to, const std::string& words) {
  // shape_problem refuses a bound unless its ratio and its start are above 0 and its end is not
  // below its start, so callers pass only a ratio that the rule has set.
  return {{"ratio", ratio}, {"from", from}, {"to", to}, {"words", words}};
}

// One panel of the page: the spectra of one kind the check computed (each
// member's or set's, their mean, the target they are judged against) with
// the rule's bounds on them.
nlohmann::json panel_json(const std::string& name, const std::string& words, const SuiteSpectra& spectra,
                          const std::vector<std::vector<double>>& curves, const std::vector<double>& target,
                          nlohmann::json bounds) {
  // The mean is taken period by period, so each curve needs a value at each grid period: curves
  // reading 0.8 and 1.0 at one period give 0.9 there. Without curves the mean is 0 instead of 0/0,
  // whose NaN would be written as null and refused by shape_problem.
  std::vector<double> mean(spectra.periods.size(), 0.0);
  for (std::size_t p = 0; p < mean.size(); ++p) {
    double sum = 0.0;
    for (const auto& curve : curves) sum += curve[p];
    mean[p] = curves.empty() ? 0.0 : sum / static_cast<double>(curves.size());
  }
  // Names and curves pair up by position. shape_problem compares only their counts, so a different
  // order would not be noticed but would label the curves wrongly.
  return {{"name", name},      {"words", words},   {"members", curves},
          {"member_names", spectra.member_names}, {"mean", mean},     {"target", target},
          {"bounds", std::move(bounds)}};
}

// The panels of a check: one per component kind (the members of a suite
// of single motions, or H1, H2 and V of sets), each against its own
// target, and the set spectrum the rule judges (RotD100, SRSS).
nlohmann::json panels_json(const SuiteCheck& check) {
  // Without periods there is no front() or back() to read below, so the empty list has to be
  // returned first.
  if (check.periods.empty()) return nlohmann::json::array();
  const RuleNumbers& n = check.rule.numbers;
  const SuiteSpectra& s = check.primary;
  const double from = check.rule.band_from, to = check.rule.band_to;
  const double first = check.periods.front(), last = check.periods.back();
  const std::string band = formatted("%g", from) + " to " + formatted("%g", to) + " s";
  // The bounds of the rule on each component's members and their mean.
  auto component_bounds = [&](bool judged) {
    nlohmann::json bounds = nlohmann::json::array();
    if (!judged) return bounds;
    // A ratio of 0 means that the rule sets no such bound. For sets, the mean of a component is
    // bounded only when the rule judges the components themselves.
    if (n.mean_lower_ratio > 0 && (check.components == 1 || n.components_of_sets)) {
      bounds.push_back(bound_json(n.mean_lower_ratio, from, to,
                                  formatted("%g", n.mean_lower_ratio) + " \u00d7 target, the mean, " + band + " (" +
                                      std::string(n.name) + ")"));
    }
    // The bounds on single members run over the whole grid, from its first to its last period, and
    // not just over the rule's band. Either one may be missing: a lower ratio of 0.9 with an upper
    // of 0 draws one line.
    for (double ratio : {n.single_lower, n.single_upper}) {
      if (ratio > 0) {
        bounds.push_back(bound_json(ratio, first, last, formatted("%g", ratio) + " \u00d7 target, each member (" +
                                                            std::string(n.name) + ")"));
      }
    }
    return bounds;
  };
  nlohmann::json panels = nlohmann::json::array();
  // A suite of single motions gets exactly one panel, with an empty name and always with its
  // bounds. Everything after this branch reads the sets.
  if (check.components == 1) {
    panels.push_back(panel_json("", "member", s, s.members, check.target, component_bounds(true)));
    return panels;
  }
  // One curve per set is gathered for component c, in the order of s.sets, which must also be the
  // order of the member names put beside them in the panel.
  for (int c = 0; c < check.components; ++c) {
    std::vector<std::vector<double>> curves;
    for (const ComponentSet& set : s.sets) curves.push_back(set.components[static_cast<std::size_t>(c)]);
    const auto component = static_cast<std::size_t>(c);
    // A component is drawn against its own target only when that spectrum has one value per grid
    // period. Otherwise the common target stands in, since a target of another length would make
    // shape_problem refuse the whole check.
    const std::vector<double>& target =
        component < s.components.size() && s.components[component].spectrum.size() == check.periods.size()
            ? s.components[component].spectrum
            : check.target;
    // When the rule judges only the combined spectrum of a set, the component panels are still
    // drawn, but with an empty list of bounds.
    panels.push_back(panel_json(component_label(c), std::string(component_label(c)) + " component", s, curves, target,
                                component_bounds(n.components_of_sets)));
  }
  // This panel comes last and is added only when the rule names a set spectrum. Any kind other
  // than none and RotD100 is drawn as SRSS, so a new kind of set spectrum needs its own case here.
  if (n.set_spectrum != SetSpectrum::none) {
    const bool rotd100 = n.set_spectrum == SetSpectrum::rotd100;
    std::vector<std::vector<double>> curves;
    for (const ComponentSet& set : s.sets) curves.push_back(rotd100 ? set.rotd100 : set.srss);
    nlohmann::json bounds = nlohmann::json::array();
    if (n.set_lower_ratio > 0) {
      // Matched motions may have a ratio of their own. With a general ratio of 1.3 and a matched
      // one of 1.1, a matched suite is drawn at 1.1 and a scaled one at 1.3; a matched ratio of 0
      // falls back to 1.3.
      const double ratio = check.rule.matched && n.set_lower_ratio_matched > 0 ? n.set_lower_ratio_matched
                                                                                 : n.set_lower_ratio;
      bounds.push_back(bound_json(ratio, from, to,
                                  formatted("%g", ratio) + " \u00d7 target, the mean, " + band + " (" +
                                      std::string(n.name) + ")"));
    }
    panels.push_back(panel_json(rotd100 ? "RotD100" : "SRSS",
                                rotd100 ? "set's RotD100 (maximum direction)" : "set's SRSS of H1 and H2", s, curves,
                                check.target, std::move(bounds)));
  }
  return panels;
}

}  // namespace

// Writes one line per period under a header built separately, so both halves must branch and loop
// alike. Single motions at two dampings give 2 + 3 x 2 + 3 = 11 columns; sets of three components
// give 2 + 3 x 3 + 4 = 15.
std::string check_csv(const SuiteCheck& check) {
  std::ostringstream csv;
  const std::string unit = unit_label(check.unit, "/s2");
  const SuiteSpectra& s = check.primary;
  csv << "period [s],target PSA " << unit;
  if (check.components == 1) {
    for (std::size_t d = 0; d < check.damping.size(); ++d) {
      const std::string damping = exact_text(check.damping[d]);
      csv << ",mean PSA " << damping << ' ' << unit << ",min PSA " << damping << ' ' << unit << ",max PSA "
          << damping << ' ' << unit;
      // Ratios follow the first damping only, the one check_json records as the damping of the
      // check. The d == 0 passed to statistics below has to agree with this, or the columns shift.
      if (d == 0) csv << ",mean/target,min/target,max/target";
    }
  } else {
    for (int c = 0; c < check.components; ++c) {
      const std::string label = component_label(c);
      csv << ",mean PSA " << label << ' ' << unit << ",min PSA " << label << ' ' << unit << ",max PSA " << label << ' '
          << unit;
    }
    csv << ",mean RotD100 " << unit << ",mean RotD50 " << unit << ",mean SRSS " << unit << ",mean geometric mean "
        << unit;
  }
  csv << "\n";
  for (std::size_t p = 0; p < check.periods.size(); ++p) {
    csv << exact_text(check.periods[p]) << ',' << exact_text(check.target[p]);
    // Appends mean, minimum and maximum at period p, and on request the same three over the
    // target. Values 0.8, 1.1 and 0.95 give 0.95, 0.8 and 1.1. At least one curve is needed
    // because the mean divides by their number. The curves come as pointers, so no spectrum is
    // copied for each period.
    auto statistics = [&](const std::vector<const std::vector<double>*>& curves, bool ratios) {
      double sum = 0.0, low = 0.0, high = 0.0;
      for (std::size_t m = 0; m < curves.size(); ++m) {
        const double value = (*curves[m])[p];
        sum += value;
        // The first curve sets both extremes. Starting from the initial 0 instead would report a
        // minimum of 0 for any set of positive spectra.
        low = m == 0 ? value : std::min(low, value);
        high = m == 0 ? value : std::max(high, value);
      }
      const double mean = sum / static_cast<double>(curves.size());
      csv << ',' << exact_text(mean) << ',' << exact_text(low) << ',' << exact_text(high);
      if (ratios) {
        csv << ',' << exact_text(mean / check.target[p]) << ',' << exact_text(low / check.target[p]) << ','
            << exact_text(high / check.target[p]);
      }
    };
    if (check.components == 1) {
      for (std::size_t d = 0; d < check.damping.size(); ++d) {
        std::vector<const std::vector<double>*> curves;
        for (const auto& member : check.members[d]) curves.push_back(&member);
        statistics(curves, d == 0);
      }
    } else {
      // Components of sets get no ratio columns, in step with the header, which names only mean,
      // minimum and maximum for each of them.
      for (int c = 0; c < check.components; ++c) {
        std::vector<const std::vector<double>*> curves;
        for (const ComponentSet& set : s.sets) curves.push_back(&set.components[static_cast<std::size_t>(c)]);
        statistics(curves, false);
      }
      for (SetSpectrum which : {SetSpectrum::rotd100}) csv << ',' << exact_text(mean_set_spectrum(s, which)[p]);
      // RotD50 and the geometric mean are averaged over the sets here, while RotD100 and SRSS come
      // from mean_set_spectrum. The order written must stay RotD100, RotD50, SRSS, geometric mean,
      // as in the header.
      double rotd50 = 0, gm = 0;
      for (const ComponentSet& set : s.sets) {
        rotd50 += set.rotd50[p];
        gm += set.geometric_mean[p];
      }
      const auto count = static_cast<double>(s.sets.size());
      csv << ',' << exact_text(rotd50 / count) << ',' << exact_text(mean_set_spectrum(s, SetSpectrum::srss)[p]) << ','
          << exact_text(gm / count);
    }
    csv << "\n";
  }
  return csv.str();
}

// Writes one line per record. The measure columns come from measure_table() in both header and
// rows, under the same in_records filter, so a measure added to the table appears in both without
// a change here.
std::string records_csv(const SuiteCheck& check) {
  std::ostringstream csv;
  csv << "set,component,seed given,seed kept";
  for (const Measure& measure : measure_table()) {
    if (measure.in_records) csv << ',' << measure.key << ' ' << unit_label(check.unit, measure.unit);
  }
  csv << ",scale factor,files,warnings,warning text";
  // A suite of records names each record's source.
  const bool recorded = !check.record_kind.empty();
  if (recorded) csv << ",record";
  csv << "\n";
  for (const RecordRow& row : check.records) {
    csv << csv_field(row.set) << ',' << csv_field(row.component) << ',' << row.seed_given << ',' << row.seed_kept;
    for (const Measure& measure : measure_table()) {
      // The table holds a pointer to a member of the measures, which is applied to this row's
      // values; no measure is named in this function.
      if (measure.in_records) csv << ',' << exact_text(row.measures.*measure.value);
    }
    std::string text;
    // All warnings of a record share one field, joined by "; ". They go through csv_field as a
    // whole, since a warning may itself hold a comma.
    for (const std::string& warning : row.warnings) text += (text.empty() ? "" : "; ") + warning;
    csv << ',' << exact_text(row.scale_factor) << ',' << csv_field(row.files) << ',' << row.warning_count << ','
        << csv_field(text);
    // The same flag decides the header and this field, so a record with an empty source still gets
    // its column and the rows stay equally long.
    if (recorded) csv << ',' << csv_field(row.source);
    csv << "\n";
  }
  return csv.str();
}

// Composes the text from the rule down to the overall verdict. It reads the first damping and the
// first and last period without a test, so a check must have at least one of each before it comes
// here.
std::string check_verdict_text(const SuiteCheck& check) {
  std::ostringstream text;
  const RuleNumbers& n = check.rule.numbers;
  text << "Rule " << n.name << ": " << n.source << "\n";
  if (check.rule.t1 > 0) text << "T1 = " << formatted("%g", check.rule.t1) << " s\n";
  if (has_band(n)) {
    text << "Period band " << formatted("%g", check.rule.band_from) << " .. " << formatted("%g", check.rule.band_to)
         << " s\n";
  }
  if (n.mean_zero_period_ratio > 0) {
    text << "Zero-period reference " << formatted("%.6g", check.primary.zero_period_target) << " "
         << unit_label(check.unit, "/s2") << ": " << check.primary.zero_period_source << "\n";
  }
  if (check.components == 1) {
    text << check.member_names.size() << " members";
  } else {
    // The motions are counted as sets times components: 7 sets of 3 components are 21 motions.
    text << check.member_names.size() << " sets of " << check.components << " components ("
         << check.member_names.size() * static_cast<std::size_t>(check.components) << " motions)";
  }
  text << "; spectra at damping " << formatted("%g", check.damping[0]) << ", " << n.per_decade
       << " periods per decade from " << formatted("%g", check.periods.front()) << " to "
       << formatted("%g", check.periods.back()) << " s\n";
  if (check.scale_factor != 1) {
    text << "Every motion scaled by " << exact_text(check.scale_factor) << " (suite scale); the reports are unscaled\n";
  }
  if (!check.former_members.empty()) {
    std::string names;
    for (const std::string& name : check.former_members) names += (names.empty() ? "" : ", ") + name;
    text << names << (check.former_members.size() == 1 ? " is" : " are")
         << " no longer a member of the suite: not counted\n";
  }
  text << "\n";
  for (const CriterionVerdict& verdict : check.verdicts) {
    // A failed criterion that only warns is shown as WARNING, and a passed one as OK, so that PASS
    // and FAIL are kept for criteria that are not mere warnings. Each mark is seven characters
    // wide; with the two spaces after it, the text starts in the column where the worst case is
    // indented to.
    const char* mark = verdict.passed ? (verdict.warning_only ? "OK     " : "PASS   ")
                                      : (verdict.warning_only ? "WARNING" : "FAIL   ");
    text << mark << "  " << verdict.criterion;
    if (!verdict.clause.empty()) text << " [" << verdict.clause << "]";
    text << "\n         " << verdict.worst << "\n";
  }
  if (!check.scale.text.empty()) text << "\n" << check.scale.text << "\n";
  // The last line repeats check.passed and is not derived from the marks above, so it is the check
  // that decides how warnings count.
  text << "\nVerdict: " << (check.passed ? "PASS" : "FAIL") << "\n";
  return text.str();
}

// Builds the object that shape_problem later tests key by key. A change of keys or of their
// meaning goes together with a new kCheckFormatVersion, because check_json_problem accepts that
// one version only.
std::string check_json(const SuiteCheck& check) {
  nlohmann::json j;
  const RuleNumbers& n = check.rule.numbers;
  j["format"] = kCheckFormat;
  j["format_version"] = kCheckFormatVersion;
  j["title"] = utf8_text(check.title);
  j["made_by"] = "synthoseis-kit " + std::string(program_version());
  j["base_seed"] = check.base_seed;
  j["rule"] = std::string(n.name);
  j["source"] = std::string(n.source);
  j["request"] = request_json(check.request);
  j["fingerprint"] = check.fingerprint;
  j["components"] = check.components;
  j["scale_factor"] = check.scale_factor;
  // Optional keys are left out rather than written empty; the same holds for a record's source and
  // for the scale advice.
  if (!check.record_kind.empty()) j["record_kind"] = check.record_kind;
  j["t1"] = check.rule.t1;
  j["band"] = {check.rule.band_from, check.rule.band_to};
  j["has_band"] = has_band(n);
  j["unit"] = check.unit;
  j["damping"] = check.damping[0];
  j["periods"] = check.periods;
  j["panels"] = panels_json(check);
  j["set_names"] = check.member_names;
  j["first_seed"] = check.base_seed;
  // The last seed counts one seed per record from the base seed: base 100 with 21 records ends at
  // 120. The cast keeps the sum signed, so the subtraction cannot wrap around in an unsigned type.
  j["last_seed"] = check.base_seed + static_cast<std::int64_t>(check.records.size()) - 1;
  j["passed"] = check.passed;
  j["former_members"] = check.former_members;
  j["verdicts"] = nlohmann::json::array();
  for (const CriterionVerdict& verdict : check.verdicts) {
    j["verdicts"].push_back({{"criterion", verdict.criterion},
                             {"passed", verdict.passed},
                             {"warning_only", verdict.warning_only},
                             {"worst", verdict.worst},
                             {"clause", std::string(verdict.clause)}});
  }
  if (!check.scale.text.empty()) j["scale_advice"] = check.scale.text;
  for (const RecordRow& row : check.records) {
    nlohmann::json record = {{"set", row.set},
                             {"component", row.component},
                             {"seed_given", row.seed_given},
                             {"seed_kept", row.seed_kept},
                             {"scale_factor", row.scale_factor},
                             {"files", row.files},
                             {"warning_count", row.warning_count},
                             {"warnings", row.warnings}};
    if (!row.source.empty()) record["source"] = utf8_text(row.source);
    for (const Measure& measure : measure_table()) {
      // A measure that is NaN or infinite is written as null by the JSON library, and
      // shape_problem accepts null for these keys for that reason.
      if (measure.in_records) record[std::string(measure.key)] = row.measures.*measure.value;
    }
    j["records"].push_back(std::move(record));
  }
  // The key comes into being with the first push_back, so a check without sets has no
  // "correlation" at all, which shape_problem allows. Set m and member name m must belong
  // together.
  for (std::size_t m = 0; m < check.primary.sets.size(); ++m) {
    j["correlation"].push_back({{"set", check.member_names[m]},
                                {"whole", check.primary.sets[m].correlation},
                                {"strong", check.primary.sets[m].correlation_strong}});
  }
  j["files"] = nlohmann::json::array();
  for (const DeliveredFile& file : check.files) {
    j["files"].push_back({{"motion", file.motion}, {"file", utf8_text(file.path)}, {"sha256", file.sha256}});
  }
  // JSON has no NaN: an undefined correlation is written as null. The
  // seal closes the text: the SHA-256 of everything before it.
  std::string text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The closing brace is taken off so that the seal can be appended as the last key; the library
  // sorts its keys, and a seal put into the object would land before "verdicts". The hash covers
  // the text with its brace, that is, the object as it was dumped.
  text.pop_back();
  return text + ",\"seal\":\"" + sha256_hex(text + "}") + "\"}\n";
}

namespace {

using nlohmann::json;

// Whole numbers count too, since a value such as 1 may be read back as an integer. The type test
// must come first, because get would throw on a text or a null.
bool finite_number(const json& value) { return value.is_number() && std::isfinite(value.get<double>()); }

// An array of n finite numbers, each at least `least` (or above it when
// `above`).
bool numbers(const json& values, std::size_t n, double least, bool above) {
  // The length is compared exactly, which is what ties each spectrum to the period grid. An empty
  // array passes only when n is 0.
  if (!values.is_array() || values.size() != n) return false;
  for (const json& value : values) {
    if (!finite_number(value)) return false;
    const double x = value.get<double>();
    if (above ? !(x > least) : !(x >= least)) return false;
  }
  return true;
}

bool strings(const json& values) {
  if (!values.is_array()) return false;
  for (const json& value : values) {
    if (!value.is_string()) return false;
  }
  return true;
}

// Tests presence before reading, because [] on a const object needs an existing key. Two types are
// looser than equality: a float may be any finite number, and an integer may be signed or
// unsigned, since the parser stores a plain 5 as unsigned.
bool has(const json& object, const char* key, json::value_t type) {
  if (!object.contains(key)) return false;
  const json& value = object[key];
  if (type == json::value_t::number_float) return finite_number(value);
  if (type == json::value_t::number_integer) return value.is_number_integer();
  return value.type() == type;
}

// What in the check's JSON the page could not draw ("" when nothing).
std::string shape_problem(const json& j) {
  using T = json::value_t;
  for (const char* key : {"title", "rule", "source", "unit", "fingerprint", "made_by"}) {
    if (!has(j, key, T::string)) return std::string("\"") + key + "\" is not a text";
  }
  for (const char* key : {"scale_factor", "t1", "damping"}) {
    if (!has(j, key, T::number_float)) return std::string("\"") + key + "\" is not a finite number";
  }
  // A t1 of 0 is accepted, as check_verdict_text prints T1 only above 0, but a scale factor has to
  // be above 0.
  if (!(j["scale_factor"].get<double>() > 0) || !(j["t1"].get<double>() >= 0)) return "a number out of its range";
  if (!has(j, "components", T::number_integer) || j["components"].get<long long>() < 1 ||
      j["components"].get<long long>() > 3) {
    return "\"components\" is not 1, 2 or 3";
  }
  // Kept for the correlation matrices further down, whose size must equal it; the range test above
  // makes the cast to an unsigned type harmless.
  const auto components = static_cast<std::size_t>(j["components"].get<long long>());
  if (!has(j, "has_band", T::boolean) || !has(j, "passed", T::boolean) || !has(j, "first_seed", T::number_integer) ||
      !has(j, "last_seed", T::number_integer) || !j.contains("set_names") || !strings(j["set_names"]) ||
      j["set_names"].empty() || !j.contains("former_members") || !strings(j["former_members"])) {
    return "its members are not named";
  }
  if (!j.contains("band") || !numbers(j["band"], 2, 0, false)) return "its band is not two numbers";
  // The periods: rising, above 0, on a log axis.
  const json& periods = j.value("periods", json());
  // Two periods are the least that span an axis. The array is measured against its own length, so
  // numbers() tests only the values here; the size limit comes first and spares a huge array that
  // walk.
  if (!periods.is_array() || periods.size() < 2 || periods.size() > 1000000 ||
      !numbers(periods, periods.size(), 0, true)) {
    return "its periods are not numbers above 0";
  }
  // Equal neighbours are refused as well: 0.1, 0.2, 0.2 does not rise.
  for (std::size_t p = 1; p < periods.size(); ++p) {
    if (!(periods[p].get<double>() > periods[p - 1].get<double>())) return "its periods do not rise";
  }
  const std::size_t np = periods.size();
  const json& panels = j.value("panels", json());
  // The limit leaves room: panels_json writes at most four, three components and one set spectrum.
  // The limit of 8 bounds below is likewise above the three that a panel can get.
  if (!panels.is_array() || panels.empty() || panels.size() > 8) return "its panels are missing";
  for (const json& panel : panels) {
    if (!panel.is_object() || !has(panel, "name", T::string) || !has(panel, "words", T::string) ||
        !panel.contains("member_names") || !strings(panel["member_names"]) || !panel.contains("members") ||
        !panel["members"].is_array() || panel["members"].size() != panel["member_names"].size()) {
      return "a panel is not whole";
    }
    for (const json& member : panel["members"]) {
      if (!numbers(member, np, 0, false)) return "a member's spectrum is not on the periods";
    }
    if (!numbers(panel.value("mean", json()), np, 0, false)) return "a mean spectrum is not on the periods";
    // A target must be above 0 at each period, while members and means may touch 0.
    if (!numbers(panel.value("target", json()), np, 0, true)) return "a target is not on the periods";
    const json& bounds = panel.value("bounds", json());
    if (!bounds.is_array() || bounds.size() > 8) return "a panel's bounds are not a list";
    for (const json& bound : bounds) {
      // A band of a single period, with both ends equal, is still accepted. The ratio and both
      // ends are read only after their types are known, so the order of these tests matters.
      if (!bound.is_object() || !has(bound, "words", T::string) || !has(bound, "ratio", T::number_float) ||
          !has(bound, "from", T::number_float) || !has(bound, "to", T::number_float) ||
          !(bound["ratio"].get<double>() > 0) || !(bound["from"].get<double>() > 0) ||
          !(bound["to"].get<double>() >= bound["from"].get<double>())) {
        return "a bound is not a ratio over a band";
      }
    }
  }
  const json& verdicts = j.value("verdicts", json());
  if (!verdicts.is_array()) return "its verdicts are not a list";
  for (const json& verdict : verdicts) {
    if (!verdict.is_object() || !has(verdict, "criterion", T::string) || !has(verdict, "worst", T::string) ||
        !has(verdict, "clause", T::string) || !has(verdict, "passed", T::boolean) ||
        !has(verdict, "warning_only", T::boolean)) {
      return "a verdict is not whole";
    }
  }
  if (j.contains("scale_advice") && !j["scale_advice"].is_string()) return "its scale advice is not a text";
  const json& records = j.value("records", json());
  if (!records.is_array()) return "its records are not a list";
  for (const json& record : records) {
    if (!record.is_object() || !has(record, "set", T::string) || !has(record, "component", T::string) ||
        !has(record, "files", T::string) || !has(record, "seed_given", T::number_integer) ||
        !has(record, "seed_kept", T::number_integer) || !has(record, "scale_factor", T::number_float) ||
        !record.contains("warnings") || !strings(record["warnings"]) ||
        !has(record, "warning_count", T::number_integer)) {
      return "a record is not whole";
    }
    for (const Measure& measure : measure_table()) {
      const std::string key(measure.key);
      // Null passes as the written form of an undefined measure, but a missing key does not.
      if (measure.in_records && !has(record, key.c_str(), T::number_float) &&
          !(record.contains(key) && record[key].is_null())) {
        return "a record's " + std::string(measure.key) + " is not a finite number";
      }
    }
  }
  if (j.contains("correlation")) {
    if (!j["correlation"].is_array()) return "its correlations are not a list";
    for (const json& set : j["correlation"]) {
      if (!set.is_object() || !has(set, "set", T::string)) return "a correlation is not whole";
      for (const char* key : {"whole", "strong"}) {
        const json& matrix = set.value(key, json());
        if (!matrix.is_array() || matrix.size() != components) return "a correlation matrix is not of the components";
        for (const json& row : matrix) {
          if (!row.is_array() || row.size() != components) return "a correlation matrix is not square";
          for (const json& value : row) {
            // The slack of 1e-9 lets through a coefficient that rounding pushed just past 1, such
            // as the diagonal of a matrix. Null stands for an undefined one.
            if (!value.is_null() && !(finite_number(value) && std::fabs(value.get<double>()) <= 1 + 1e-9)) {
              return "a correlation is not a coefficient";
            }
          }
        }
      }
    }
  }
  const json& files = j.value("files", json());
  if (!files.is_array()) return "its files are not a list";
  for (const json& file : files) {
    if (!file.is_object() || !has(file, "motion", T::string) || !has(file, "file", T::string) ||
        !has(file, "sha256", T::string)) {
      return "a file is not named";
    }
  }
  return "";
}

}  // namespace

// The tests run from the cheapest doubt to the most specific: only a text with an intact seal is
// parsed, and only one of the right shape is compared with the suite. The text must be the file's
// exact bytes; a line end turned into CR LF already breaks the seal.
std::string check_json_problem(const std::string& text, const std::string& fingerprint, bool& stale) {
  stale = false;
  // ...,"seal":"<64 hexadecimal digits>"}\n
  constexpr std::size_t kSealTail = 9 + 64 + 3;
  // Guards the subtraction, which would wrap around to a huge position for a text shorter than the
  // 76 characters of the tail.
  const std::size_t at = text.size() >= kSealTail ? text.size() - kSealTail : std::string::npos;
  // The brace that check_json took off is put back before hashing, so the same characters are
  // hashed as when the seal was made.
  const bool sealed = at != std::string::npos && text.compare(at, 9, ",\"seal\":\"") == 0 &&
                      text.compare(text.size() - 3, 3, "\"}\n") == 0 &&
                      sha256_hex(text.substr(0, at) + "}") == text.substr(at + 9, 64);
  if (!sealed) return "it is not the file a check wrote (changed after it, cut short, or of an earlier version)";
  // Parsing without exceptions gives a discarded value on bad input, which the next test turns
  // into a message.
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || text_value(j, "format") != kCheckFormat ||
      !j.contains("format_version") || j["format_version"] != kCheckFormatVersion) {
    return "it is not a check of this version";
  }
  if (const std::string problem = shape_problem(j); !problem.empty()) return problem;
  // Comes last so that stale means a whole and drawable check whose suite has moved on; on every
  // other refusal it stays false.
  if (j["fingerprint"].get<std::string>() != fingerprint) {
    stale = true;
    return "the suite changed after the check";
  }
  return "";
}

}  // namespace synthoseis::kit

#include "kit/suite/check_files.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/version.h"
#include "kit/files/quoting.h"
#include "kit/files/units.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

namespace {

// The spectra the page draws for a suite: single motions, or each set's
// spectrum of the rule (RotD100, SRSS), or each horizontal component.
struct Drawn {
  std::vector<std::vector<double>> curves;
  std::vector<std::string> names;
  std::vector<double> mean;
  std::string words;  // what each curve is: "member", "set's RotD100"
};

Drawn drawn_spectra(const SuiteCheck& check) {
  Drawn drawn;
  const SuiteSpectra& s = check.primary;
  if (check.components == 1) {
    drawn.curves = s.members;
    drawn.names = s.member_names;
    drawn.mean = mean_spectrum(s);
    drawn.words = "member";
    return drawn;
  }
  const SetSpectrum which = check.rule.numbers.set_spectrum;
  if (which != SetSpectrum::none) {
    for (std::size_t m = 0; m < s.sets.size(); ++m) {
      drawn.curves.push_back(which == SetSpectrum::rotd100 ? s.sets[m].rotd100 : s.sets[m].srss);
      drawn.names.push_back(s.member_names[m]);
    }
    drawn.mean = mean_set_spectrum(s, which);
    drawn.words = which == SetSpectrum::rotd100 ? "set's RotD100" : "set's SRSS";
    return drawn;
  }
  drawn.mean.assign(s.periods.size(), 0.0);
  for (std::size_t m = 0; m < s.sets.size(); ++m) {
    for (std::size_t c = 0; c < std::min<std::size_t>(2, s.sets[m].components.size()); ++c) {
      drawn.curves.push_back(s.sets[m].components[c]);
      drawn.names.push_back(s.member_names[m] + " " + component_label(static_cast<int>(c)));
    }
  }
  for (const auto& curve : drawn.curves) {
    for (std::size_t p = 0; p < curve.size(); ++p) drawn.mean[p] += curve[p];
  }
  for (double& value : drawn.mean) value /= static_cast<double>(std::max<std::size_t>(1, drawn.curves.size()));
  drawn.words = "horizontal component";
  return drawn;
}

}  // namespace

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
    auto statistics = [&](const std::vector<const std::vector<double>*>& curves, bool ratios) {
      double sum = 0.0, low = 0.0, high = 0.0;
      for (std::size_t m = 0; m < curves.size(); ++m) {
        const double value = (*curves[m])[p];
        sum += value;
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
      for (int c = 0; c < check.components; ++c) {
        std::vector<const std::vector<double>*> curves;
        for (const ComponentSet& set : s.sets) curves.push_back(&set.components[static_cast<std::size_t>(c)]);
        statistics(curves, false);
      }
      for (SetSpectrum which : {SetSpectrum::rotd100}) csv << ',' << exact_text(mean_set_spectrum(s, which)[p]);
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

std::string records_csv(const SuiteCheck& check) {
  std::ostringstream csv;
  csv << "set,component,seed given,seed kept";
  for (const Measure& measure : measure_table()) {
    if (measure.in_records) csv << ',' << measure.key << ' ' << unit_label(check.unit, measure.unit);
  }
  csv << ",scale factor,files";
  // A suite of records names each record's source.
  const bool recorded = !check.record_kind.empty();
  if (recorded) csv << ",record";
  csv << "\n";
  for (const RecordRow& row : check.records) {
    csv << row.set << ',' << row.component << ',' << row.seed_given << ',' << row.seed_kept;
    for (const Measure& measure : measure_table()) {
      if (measure.in_records) csv << ',' << exact_text(row.measures.*measure.value);
    }
    csv << ',' << exact_text(row.scale_factor) << ',' << row.files;
    if (recorded) csv << ',' << csv_field(row.source);
    csv << "\n";
  }
  return csv.str();
}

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
    text << check.member_names.size() << " sets of " << check.components << " components";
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
    const char* mark = verdict.passed ? (verdict.warning_only ? "OK     " : "PASS   ")
                                      : (verdict.warning_only ? "WARNING" : "FAIL   ");
    text << mark << "  " << verdict.criterion;
    if (!verdict.clause.empty()) text << " [" << verdict.clause << "]";
    text << "\n         " << verdict.worst << "\n";
  }
  if (check.scale.needed) text << "\n" << check.scale.text << "\n";
  text << "\nVerdict: " << (check.passed ? "PASS" : "FAIL") << "\n";
  return text.str();
}

std::string check_json(const SuiteCheck& check) {
  nlohmann::json j;
  const RuleNumbers& n = check.rule.numbers;
  const Drawn drawn = drawn_spectra(check);
  j["title"] = check.title;
  j["made_by"] = "synthoseis-kit " + std::string(program_version());
  j["base_seed"] = check.base_seed;
  j["rule"] = std::string(n.name);
  j["source"] = std::string(n.source);
  j["request"] = request_json(check.request);
  j["fingerprint"] = check.fingerprint;
  j["components"] = check.components;
  j["scale_factor"] = check.scale_factor;
  if (!check.record_kind.empty()) j["record_kind"] = check.record_kind;
  j["t1"] = check.rule.t1;
  j["band"] = {check.rule.band_from, check.rule.band_to};
  j["has_band"] = has_band(n);
  // The bound drawn over the band, with its words for the legend.
  double band_ratio = n.mean_lower_ratio;
  if (n.set_lower_ratio > 0) band_ratio = check.rule.matched && n.set_lower_ratio_matched > 0 ? n.set_lower_ratio_matched : n.set_lower_ratio;
  if (check.components > 1 && n.set_spectrum == SetSpectrum::none && n.mean_lower_ratio == 0) band_ratio = 0;
  j["mean_lower_ratio"] = band_ratio;
  j["single_lower"] = n.single_lower;
  j["single_upper"] = n.single_upper;
  j["unit"] = check.unit;
  j["damping"] = check.damping[0];
  j["periods"] = check.periods;
  j["target"] = check.target;
  j["members"] = drawn.curves;
  j["member_names"] = drawn.names;
  j["mean"] = drawn.mean;
  j["drawn"] = drawn.words;
  j["set_names"] = check.member_names;
  j["first_seed"] = check.base_seed;
  j["last_seed"] = check.base_seed + static_cast<std::int64_t>(check.records.size()) - 1;
  j["passed"] = check.passed;
  j["former_members"] = check.former_members;
  for (const CriterionVerdict& verdict : check.verdicts) {
    j["verdicts"].push_back({{"criterion", verdict.criterion},
                             {"passed", verdict.passed},
                             {"warning_only", verdict.warning_only},
                             {"worst", verdict.worst},
                             {"clause", std::string(verdict.clause)}});
  }
  if (check.scale.needed) j["scale_advice"] = check.scale.text;
  for (const RecordRow& row : check.records) {
    nlohmann::json record = {{"set", row.set},
                             {"component", row.component},
                             {"seed_given", row.seed_given},
                             {"seed_kept", row.seed_kept},
                             {"scale_factor", row.scale_factor},
                             {"files", row.files}};
    if (!row.source.empty()) record["source"] = utf8_text(row.source);
    for (const Measure& measure : measure_table()) {
      if (measure.in_records) record[std::string(measure.key)] = row.measures.*measure.value;
    }
    j["records"].push_back(std::move(record));
  }
  for (std::size_t m = 0; m < check.primary.sets.size(); ++m) {
    j["correlation"].push_back({{"set", check.member_names[m]},
                                {"whole", check.primary.sets[m].correlation},
                                {"strong", check.primary.sets[m].correlation_strong}});
  }
  // JSON has no NaN: an undefined correlation is written as null.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace synthoseis::kit

#include "kit/suite/suite_page.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "kit/files/page_drawing.h"
#include "kit/files/quoting.h"
#include "kit/files/units.h"
#include "kit/run/text_fields.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;
using namespace drawing;

namespace {

const char* kMeanColour = "#1f4e9a";
const char* kMemberGrey = "#a8a8a8";
const char* kBandFill = "#e6eef8";

// The criterion's lines as (ratio to target, first period, last period).
struct BandLine {
  double ratio, from, to;
};

std::vector<BandLine> band_lines(const nlohmann::json& check, double first, double last) {
  std::vector<BandLine> lines;
  const double mean_ratio = check.value("mean_lower_ratio", 0.0);
  if (mean_ratio > 0) lines.push_back({mean_ratio, check["band"][0].get<double>(), check["band"][1].get<double>()});
  for (const char* bound : {"single_lower", "single_upper"}) {
    const double ratio = check.value(bound, 0.0);
    if (ratio > 0) lines.push_back({ratio, first, last});
  }
  return lines;
}

// What both figures draw, read once from the check.
struct Plot {
  std::vector<double> periods, target, mean;
  std::vector<std::vector<double>> members;
  std::vector<std::string> member_names;
  std::vector<BandLine> lines;
};

Plot plot_of(const nlohmann::json& check) {
  Plot plot;
  plot.periods = check["periods"].get<std::vector<double>>();
  plot.target = check["target"].get<std::vector<double>>();
  plot.mean = check["mean"].get<std::vector<double>>();
  plot.members = check["members"].get<std::vector<std::vector<double>>>();
  plot.member_names = check["member_names"].get<std::vector<std::string>>();
  plot.lines = band_lines(check, plot.periods.front(), plot.periods.back());
  return plot;
}

std::string shaded_band(const Frame& f, const nlohmann::json& check) {
  if (check.value("mean_lower_ratio", 0.0) <= 0) return "";
  const double x0 = f.x.at(check["band"][0].get<double>()), x1 = f.x.at(check["band"][1].get<double>());
  return "<rect x=\"" + px(x0) + "\" y=\"" + px(f.top) + "\" width=\"" + px(x1 - x0) + "\" height=\"" + px(f.height) +
         "\" fill=\"" + kBandFill + "\"/>\n";
}

// The criterion's lines over the periods they apply to, dashed.
std::string criterion_lines(const Frame& f, const std::vector<double>& periods, const std::vector<double>& scale,
                            const std::vector<BandLine>& lines) {
  std::string svg;
  for (const BandLine& line : lines) {
    std::vector<double> xs, ys;
    for (std::size_t p = 0; p < periods.size(); ++p) {
      if (periods[p] < line.from || periods[p] > line.to) continue;
      xs.push_back(periods[p]);
      ys.push_back(line.ratio * scale[p]);
    }
    svg += polyline(f, xs, ys, "#000", 1.2, "8,4");
  }
  return svg;
}

// The structure's period T1 as a vertical line with its value, and the ends
// of the period band labelled.
std::string period_marks(const Frame& f, const nlohmann::json& check) {
  std::string svg;
  const double t1 = check.value("t1", 0.0);
  if (t1 > 0 && t1 >= f.x.lo && t1 <= f.x.hi) {
    const double x = f.x.at(t1);
    svg += "<line x1=\"" + px(x) + "\" y1=\"" + px(f.top) + "\" x2=\"" + px(x) + "\" y2=\"" + px(f.top + f.height) +
           "\" stroke=\"#000\" stroke-dasharray=\"1,2\"/>\n";
    svg += "<text x=\"" + px(x + 4) + "\" y=\"" + px(f.top + 14) + "\" " + kHalo + ">T1 = " + formatted("%g", t1) +
           " s</text>\n";
  }
  if (check.value("has_band", false) && check.value("mean_lower_ratio", 0.0) > 0) {
    const double from = check["band"][0].get<double>(), to = check["band"][1].get<double>();
    svg += "<text x=\"" + px(f.x.at(from) + 3) + "\" y=\"" + px(f.top + f.height - 6) + "\" " + kHalo + ">" +
           formatted("%g", from) + " s</text>\n";
    svg += "<text x=\"" + px(f.x.at(to) - 3) + "\" y=\"" + px(f.top + f.height - 6) + "\" text-anchor=\"end\" " +
           kHalo + ">" + formatted("%g", to) + " s</text>\n";
  }
  return svg;
}

// GCC 12 warns -Wrestrict ("accessing 9223372036854775810 or more bytes")
// on a one-character literal joined to a std::string: a false positive of
// its std::string inlining (GCC bug 105329), silenced here only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
std::string spectra_figure(const nlohmann::json& check, const Plot& plot) {
  const std::vector<double>& periods = plot.periods;
  const std::vector<double>& target = plot.target;
  const std::vector<double>& mean = plot.mean;
  const std::vector<std::vector<double>>& members = plot.members;
  const std::vector<std::string>& member_names = plot.member_names;
  const std::vector<BandLine>& lines = plot.lines;
  double y_lo = 0, y_hi = 0;
  for (const auto& member : members) y_hi = std::max(y_hi, *std::max_element(member.begin(), member.end()));
  for (std::size_t p = 0; p < periods.size(); ++p) {
    for (const BandLine& line : lines) y_hi = std::max(y_hi, line.ratio * target[p]);
    y_hi = std::max(y_hi, target[p]);
  }
  round_range(y_lo, y_hi);
  const std::string unit = "[" + check.value("unit", std::string()) + "/s2]";
  Frame f = make_frame(kLeft, 20, kPlotWidth, 320, periods.front(), periods.back(), true, y_lo, y_hi, false);
  std::string svg = svg_open("suite-spectra", kWidth, 400, "Spectra of the suite's members, their mean and the target");
  svg += shaded_band(f, check);
  draw_axes(svg, f, "Period [s]", "Pseudo-acceleration " + unit, true);
  for (std::size_t m = 0; m < members.size(); ++m) {
    svg += "<g><title>" + escaped(member_names[m]) + "</title>" + polyline(f, periods, members[m], kMemberGrey, 0.8, "") + "</g>";
  }
  svg += criterion_lines(f, periods, target, lines);
  svg += polyline(f, periods, target, "#000", 2.6, "");
  svg += polyline(f, periods, mean, kMeanColour, 2.0, "5,2");
  svg += period_marks(f, check);
  const std::string drawn = check.value("drawn", std::string("member"));
  const double lx = kLeft + kPlotWidth - 230, ly = 40;
  std::vector<std::string> names = {"Target", "Mean of every " + drawn, "Each " + drawn};
  std::vector<std::string> samples = {sample_line(lx, ly, "#000", 2.6, "", nullptr),
                                      sample_line(lx, ly + 18, kMeanColour, 2.0, "5,2", nullptr),
                                      sample_line(lx, ly + 36, kMemberGrey, 0.8, "", nullptr)};
  // The bounds in the rule's words: "0.9 x target".
  for (std::size_t k = 0; k < lines.size(); ++k) {
    names.push_back(formatted("%g", lines[k].ratio) + " \u00d7 target");
    samples.push_back(sample_line(lx, ly + 18.0 * static_cast<double>(names.size() - 1), "#000", 1.2, "8,4", nullptr));
  }
  svg += legend(lx, ly, names, samples);
  return svg + "</svg><figcaption>Pseudo-acceleration spectra at damping " +
         formatted("%g", check.value("damping", 0.0) * 100) + "%: each " + drawn +
         " in grey, their mean dashed, the target in black, the criterion's bound dashed" +
         (check.value("mean_lower_ratio", 0.0) > 0 ? " over the shaded period band" : "") +
         (check.value("t1", 0.0) > 0 ? "; T1 marked" : "") + ".</figcaption></figure>\n";
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

std::string ratio_figure(const nlohmann::json& check, const Plot& plot) {
  // Named one by one: the lambdas below use them (clang 14 captures no
  // structured binding).
  const std::vector<double>& periods = plot.periods;
  const std::vector<double>& target = plot.target;
  const std::vector<double>& mean = plot.mean;
  const std::vector<std::vector<double>>& members = plot.members;
  const std::vector<BandLine>& lines = plot.lines;
  const std::vector<double> ones(periods.size(), 1.0);
  auto ratio_of = [&](const std::vector<double>& values) {
    std::vector<double> ratio(values.size());
    for (std::size_t p = 0; p < values.size(); ++p) ratio[p] = values[p] / target[p];
    return ratio;
  };
  double lo = 0.8, hi = 1.4;
  std::vector<std::vector<double>> member_ratios;
  for (const auto& member : members) {
    member_ratios.push_back(ratio_of(member));
    lo = std::min(lo, *std::min_element(member_ratios.back().begin(), member_ratios.back().end()));
    hi = std::max(hi, *std::max_element(member_ratios.back().begin(), member_ratios.back().end()));
  }
  round_range(lo, hi);
  Frame f = make_frame(kLeft, 20, kPlotWidth, 220, periods.front(), periods.back(), true, lo, hi, false);
  std::string svg = svg_open("suite-ratio", kWidth, 300, "Ratio of the suite's spectra to the target");
  svg += shaded_band(f, check);
  draw_axes(svg, f, "Period [s]", "Spectrum / target [-]", true);
  for (const auto& ratio : member_ratios) svg += polyline(f, periods, ratio, kMemberGrey, 0.8, "");
  svg += polyline(f, periods, ones, "#000", 1.0, "2,3");
  svg += criterion_lines(f, periods, ones, lines);
  svg += polyline(f, periods, ratio_of(mean), kMeanColour, 2.0, "5,2");
  for (const BandLine& line : lines) {
    svg += "<text x=\"" + px(f.x.at(line.to) - 4) + "\" y=\"" + px(f.y.at(line.ratio) - 4) +
           "\" text-anchor=\"end\">" + formatted("%g", line.ratio) + "</text>\n";
  }
  return svg + "</svg><figcaption>Each " + check.value("drawn", std::string("member")) +
         " (grey) and their mean (dashed) over the target, with the criterion's bound and 1.0 dotted.</figcaption></figure>\n";
}

std::string verdict_table(const nlohmann::json& check) {
  std::string html = "<table class=\"verdicts\"><tr><th>Criterion</th><th>Result</th><th>Worst case</th></tr>\n";
  for (const auto& verdict : check["verdicts"]) {
    const bool passed = verdict.value("passed", false), warning = verdict.value("warning_only", false);
    const char* result = passed ? (warning ? "OK" : "PASS") : (warning ? "WARNING" : "FAIL");
    const std::string clause = verdict.value("clause", std::string());
    html += "<tr><th>" + escaped(verdict.value("criterion", std::string())) +
            (clause.empty() ? std::string() : " <span class=\"clause\">[" + escaped(clause) + "]</span>") + "</th><td><b>" + result +
            "</b></td><td>" + escaped(verdict.value("worst", std::string())) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

// The table of records: every motion's seeds and measures, as records.csv.
std::string records_table(const nlohmann::json& check) {
  if (!check.contains("records")) return "";
  const std::string unit = check.value("unit", std::string());
  const bool sets = check.value("components", 1) > 1;
  // A suite of records names each record's source where an artificial one
  // gives its seeds.
  const bool recorded = check.contains("record_kind");
  std::string html = "<table class=\"records\"><tr><th>Member</th>" + std::string(sets ? "<th>Comp.</th>" : "") +
                     (recorded ? "<th>Record</th>" : "<th>Seed given</th><th>Seed kept</th>");
  for (const Measure& measure : measure_table()) {
    if (measure.in_records) html += "<th>" + std::string(measure.key) + " " + unit_label(unit, measure.unit) + "</th>";
  }
  html += "<th>Scale</th></tr>\n";
  for (const auto& row : check["records"]) {
    // A check written before the measures had their keys names them by
    // their former ones.
    auto number = [&row](const Measure& measure) {
      for (std::string_view key : {measure.key, measure.former_key}) {
        const auto value = row.find(std::string(key));
        if (value != row.end() && value->is_number()) return formatted("%#.5g", value->get<double>());
      }
      return std::string("-");
    };
    html += "<tr><td>" + escaped(row.value("set", std::string())) + "</td>" +
            (sets ? "<td>" + escaped(row.value("component", std::string())) + "</td>" : std::string()) +
            (recorded ? "<td class=\"source\">" + html_text(row.value("source", std::string())) + "</td>"
                      : "<td>" + std::to_string(row.value("seed_given", 0LL)) + "</td><td>" +
                            std::to_string(row.value("seed_kept", 0LL)) + "</td>");
    for (const Measure& measure : measure_table()) {
      if (measure.in_records) html += "<td>" + number(measure) + "</td>";
    }
    html += "<td>" + formatted("%g", row.value("scale_factor", 1.0)) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

// Each set's correlation of its components, over the whole record and
// over the strong motion (in brackets).
std::string correlation_tables(const nlohmann::json& check) {
  if (!check.contains("correlation")) return "";
  static const char* const kLabels[] = {"H1", "H2", "V"};
  std::string html = "<div class=\"columns\">\n";
  for (const auto& set : check["correlation"]) {
    const auto& whole = set["whole"];
    const auto& strong = set["strong"];
    html += "<table><caption>" + escaped(set.value("set", std::string())) + "</caption><tr><th></th>";
    for (std::size_t c = 0; c < whole.size(); ++c) html += "<th>" + std::string(kLabels[c % 3]) + "</th>";
    html += "</tr>\n";
    for (std::size_t a = 0; a < whole.size(); ++a) {
      html += "<tr><th>" + std::string(kLabels[a % 3]) + "</th>";
      for (std::size_t b = 0; b < whole.size(); ++b) {
        auto cell = [](const nlohmann::json& value) {
          return value.is_number() ? formatted("%.3f", value.get<double>()) : std::string("-");
        };
        html += "<td>" + (a == b ? std::string("1") : cell(whole[a][b]) + " (" + cell(strong[a][b]) + ")") + "</td>";
      }
      html += "</tr>\n";
    }
    html += "</table>\n";
  }
  return html + "</div>\n";
}

}  // namespace

std::string suite_page(const std::string& check_json) {
  const nlohmann::json check = nlohmann::json::parse(check_json);
  const std::string title = trimmed(check.value("title", std::string()));
  const Plot plot = plot_of(check);
  const auto& names = plot.member_names;
  const long long base = check.value("base_seed", 0LL);
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + escaped(title) +
                     " - suite - SYNTHOSEIS</title><style>" + kStyleSheet +
                     ".verdicts td{text-align:left}.records{font-size:.85em}.records td{text-align:right;white-space:nowrap}.records td.source{text-align:left;white-space:normal;min-width:13em}"
                     ".clause{font-size:.85em;color:#333}</style></head><body>\n";
  const std::vector<std::string> sets = check.value("set_names", names);
  const int components = check.value("components", 1);
  const long long last = check.value("last_seed", base + static_cast<long long>(sets.size()) - 1);
  html += "<h1>" + escaped(title) + ": suite of " +
          (components == 1 ? std::to_string(sets.size()) + " motions"
                           : std::to_string(sets.size()) + " sets of " + std::to_string(components) + " components") +
          "</h1>\n";
  // A suite of records has no seeds: what its members are.
  const std::string kind = check.value("record_kind", std::string());
  const std::string whence = kind.empty() ? ", seeds " + std::to_string(base) + " to " + std::to_string(last)
                                          : ", recorded motions " + html_text(kind) + " (the table of records names them)";
  html += "<p>Members " + escaped(sets.front()) + " to " + escaped(sets.back()) + whence + ". Rule <b>" + escaped(check.value("rule", std::string())) + "</b>: " +
          escaped(check.value("source", std::string())) +
          (check.value("t1", 0.0) > 0 ? ", T1 = " + formatted("%g", check.value("t1", 0.0)) + " s" : "") + ".</p>\n";
  if (check.value("scale_factor", 1.0) != 1.0) {
    html += "<p>Every motion is scaled by <b>" + formatted("%.9g", check.value("scale_factor", 1.0)) +
            "</b> (suite scale); the members' reports are as the program wrote them.</p>\n";
  }
  html += "<h2>Verdict: " + std::string(check.value("passed", false) ? "PASS" : "FAIL") + "</h2>\n" + verdict_table(check);
  if (check.contains("scale_advice")) html += "<p>" + escaped(check["scale_advice"].get<std::string>()) + "</p>\n";
  if (check.contains("former_members") && !check["former_members"].empty()) {
    std::string former;
    for (const auto& name : check["former_members"]) former += (former.empty() ? "" : ", ") + name.get<std::string>();
    html += "<p>No longer members of the suite, not counted: " + escaped(former) + ".</p>\n";
  }
  html += "<h2>Response spectra</h2>\n" + spectra_figure(check, plot) + ratio_figure(check, plot);
  html += "<h2>Records</h2>\n" + records_table(check);
  if (check.contains("correlation")) {
    html += "<h2>Correlation of the components</h2>\n<p>Pearson's coefficient over the whole record, and over the "
            "strong motion (D5-95) in brackets.</p>\n" +
            correlation_tables(check);
  }
  html += "<footer><p>Check fingerprint " + escaped(check.value("fingerprint", std::string())) + "; " +
          escaped(check.value("made_by", std::string())) + "</p></footer>\n";
  html += "</body></html>\n";
  return html;
}

}  // namespace synthoseis::kit

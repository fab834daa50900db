/*
 * Turns the JSON texts of one suite's checks into a single HTML page with inline SVG figures.
 * suite_page parses all texts first, takes the facts of the suite from the first one, writes a
 * verdict section per check, and merges the spectra of all checks into panels by name. Each panel
 * is then drawn twice, as acceleration and as ratio to its target, and in both figures a bound's
 * position in the panel picks its dash. The helpers return fragments of markup and keep no state
 * between calls; JSON text they write into the markup themselves passes through html_text.
 */
#include "kit/suite/suite_page.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "kit/files/page_drawing.h"
#include "kit/files/quoting.h"
#include "kit/files/units.h"
#include "kit/run/measures.h"
#include "kit/run/text_fields.h"
#include "kit/suite/suite_folder.h"

namespace synthoseis::kit {

using namespace drawing;
using nlohmann::json;

namespace {

// Both figures of a panel draw with these colours, so the mean, the members and the bands look the
// same in the spectra and in the ratio.
const char* kMeanColour = "#1f4e9a";
const char* kMemberGrey = "#a8a8a8";
const char* kBandFill = "#e6eef8";
// The bounds of a panel, told apart by their dashes.
const char* const kBoundDashes[] = {"8,4", "3,3", "12,3,3,3", "6,2,1,2"};

// GCC 12 warns -Wrestrict ("accessing 9223372036854775810 or more bytes")
// on a one-character literal joined to a std::string: a false positive of
// its std::string inlining (GCC bug 105329), silenced here only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

// An absent key reads as empty text, so optional fields such as a verdict's clause need no test at
// the call. The test must come first, because operator[] on a const object requires the key to
// exist. A value that is present but no string makes get throw.
std::string text_of(const json& j, const char* key) { return j.contains(key) ? j[key].get<std::string>() : ""; }

// A panel's words for many: "H1 component" -> "H1 components", "set's
// RotD100 (maximum direction)" -> "sets' RotD100 (maximum direction)".
std::string plural_of(const std::string& words) {
  // The prefix has six characters, so substr(6) keeps all that follows it and only the possessive
  // changes.
  if (words.starts_with("set's ")) return "sets' " + words.substr(6);
  return words + "s";
}

// The same with a capital, for a heading.
std::string heading_of(const std::string& words) {
  std::string text = plural_of(words);
  // Only an ASCII small letter is raised. "set's RotD100" becomes "Sets' RotD100", while "H1
  // components" and words that begin with any other byte stay as they are.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// A limit of ratio times the target for periods from `from` to `to`, both ends included; words is
// its entry in the legend.
struct Bound {
  double ratio = 0, from = 0, to = 0;
  std::string words;
};

// One panel of spectra, gathered over the checks: the data of the first
// check that has it, the bounds of every check that judges it.
struct Panel {
  // The name tells panels apart and may be empty, which leaves out the panel's heading; words is
  // the singular phrase that captions and legends are built from.
  std::string name, words;
  // Entry p of target, of mean and of each row of members belongs to periods[p], so all of them
  // need the length of periods.
  std::vector<double> periods, target, mean;
  std::vector<std::vector<double>> members;
  std::vector<std::string> names;
  // Kept in the order they are first met. The position of a bound is also its index into
  // kBoundDashes, so both figures show it with the same dash.
  std::vector<Bound> bounds;
  std::vector<double> t1;  // the structure's periods of the rules that judge it
};

std::vector<double> doubles(const json& values) { return values.get<std::vector<double>>(); }

// Panels come out in the order in which the checks first name them. Curves are copied once, from
// the first check that holds the panel; a later check with the same panel adds only bounds and T1
// values.
std::vector<Panel> gather_panels(const std::vector<json>& checks) {
  std::vector<Panel> panels;
  for (const json& check : checks) {
    const double t1 = check["t1"].get<double>();
    for (const json& one : check["panels"]) {
      const std::string name = one["name"].get<std::string>();
      auto found = std::find_if(panels.begin(), panels.end(), [&](const Panel& p) { return p.name == name; });
      if (found == panels.end()) {
        Panel panel;
        panel.name = name;
        panel.words = one["words"].get<std::string>();
        panel.periods = doubles(check["periods"]);
        panel.target = doubles(one["target"]);
        panel.mean = doubles(one["mean"]);
        panel.members = one["members"].get<std::vector<std::vector<double>>>();
        panel.names = one["member_names"].get<std::vector<std::string>>();
        panels.push_back(std::move(panel));
        // push_back may move the vector's storage, which makes the old iterator invalid, so found
        // is taken again from the end.
        found = panels.end() - 1;
      }
      // Set for every bound, also for one that is already known, so that a check repeating another
      // rule's bound still adds its own T1.
      bool judged = false;
      for (const json& b : one["bounds"]) {
        Bound bound{b["ratio"].get<double>(), b["from"].get<double>(), b["to"].get<double>(), b["words"].get<std::string>()};
        judged = true;
        // Two bounds are one when ratio and both ends agree exactly. The words are not compared,
        // so the wording of the first check stays in the legend.
        const bool known = std::any_of(found->bounds.begin(), found->bounds.end(), [&](const Bound& k) {
          return k.ratio == bound.ratio && k.from == bound.from && k.to == bound.to;
        });
        // The figures index kBoundDashes by k without a test, so the list must not outgrow that
        // table. With its four dashes, a fifth distinct bound is left out.
        if (!known && found->bounds.size() < std::size(kBoundDashes)) found->bounds.push_back(std::move(bound));
      }
      // T1 is kept only where the check has a bound on this panel, only if positive, and once per
      // value, since several rules may use the same structure.
      if (judged && t1 > 0 && std::find(found->t1.begin(), found->t1.end(), t1) == found->t1.end()) {
        found->t1.push_back(t1);
      }
    }
  }
  return panels;
}

// A band of a bound that is not the whole grid: shaded, its ends labelled.
bool is_band(const Panel& panel, const Bound& bound) {
  // One end inside the grid is enough. With periods from 0.05 to 4 s, a bound from 0.2 to 10 s is
  // a band, while one from 0.01 to 10 s covers the grid and is none. The panel needs at least one
  // period.
  return bound.from > panel.periods.front() || bound.to < panel.periods.back();
}

// Draws ratio times scale over the periods of the bound. With the target as scale this is the
// limit in acceleration, so a ratio of 1.3 where the target is 0.5 gives 0.65; with a scale of
// ones it is a level line at 1.3.
std::string bound_line(const Frame& f, const Panel& panel, const Bound& bound, const std::vector<double>& scale,
                       const char* dash) {
  std::vector<double> xs, ys;
  for (std::size_t p = 0; p < panel.periods.size(); ++p) {
    // The line runs between grid periods, so it can stop a little short of a band end that lies
    // between two of them.
    if (panel.periods[p] < bound.from || panel.periods[p] > bound.to) continue;
    xs.push_back(panel.periods[p]);
    ys.push_back(bound.ratio * scale[p]);
  }
  return polyline(f, xs, ys, "#000", 1.2, dash);
}

// SVG paints later elements over earlier ones, so callers add these rectangles before the axes and
// the curves.
std::string shaded_bands(const Frame& f, const Panel& panel) {
  std::string svg;
  for (const Bound& bound : panel.bounds) {
    if (!is_band(panel, bound)) continue;
    // A band may reach past the axis on one side, so its ends are cut to the axis before they are
    // mapped. On an axis that ends at 4 s, a band up to 10 s is shaded up to 4 s.
    const double x0 = f.x.at(std::max(bound.from, f.x.lo)), x1 = f.x.at(std::min(bound.to, f.x.hi));
    svg += "<rect x=\"" + px(x0) + "\" y=\"" + px(f.top) + "\" width=\"" + px(x1 - x0) + "\" height=\"" +
           px(f.height) + "\" fill=\"" + kBandFill + "\" fill-opacity=\"0.8\"/>\n";
  }
  return svg;
}

// T1 as a dotted vertical line labelled at its top, and the ends of each
// band labelled at the bottom of the plot: inside the frame, where no
// legend lies (the legend is below the plot).
std::string period_marks(const Frame& f, const Panel& panel) {
  std::string svg;
  for (std::size_t k = 0; k < panel.t1.size(); ++k) {
    const double t1 = panel.t1[k];
    // A T1 off the axis gets neither line nor label. k still advances, so its row in the stack of
    // labels stays empty.
    if (!(t1 >= f.x.lo && t1 <= f.x.hi)) continue;
    const double x = f.x.at(t1);
    svg += "<line x1=\"" + px(x) + "\" y1=\"" + px(f.top) + "\" x2=\"" + px(x) + "\" y2=\"" + px(f.top + f.height) +
           "\" stroke=\"#000\" stroke-dasharray=\"1,2\"/>\n";
    // Each further T1 has its label 14 units lower, which keeps the labels of two close periods
    // from covering each other.
    svg += "<text x=\"" + px(x + 4) + "\" y=\"" + px(f.top + 14 + 14.0 * static_cast<double>(k)) + "\" " + kHalo +
           ">T1 = " + formatted("%g", t1) + " s</text>\n";
  }
  std::vector<double> labelled;
  for (const Bound& bound : panel.bounds) {
    if (!is_band(panel, bound)) continue;
    for (double end : {bound.from, bound.to}) {
      // Bands often share an end; each value is labelled once, and one off the axis not at all.
      if (std::find(labelled.begin(), labelled.end(), end) != labelled.end() || end < f.x.lo || end > f.x.hi) continue;
      labelled.push_back(end);
      // The lower end is written to the right of its position and the upper end to the left, so
      // both labels stand inside their band.
      const bool left = end == bound.from;
      svg += "<text x=\"" + px(f.x.at(end) + (left ? 3 : -3)) + "\" y=\"" + px(f.top + f.height - 6) + "\"" +
             (left ? "" : " text-anchor=\"end\"") + " " + kHalo + ">" + formatted("%g", end) + " s</text>\n";
    }
  }
  return svg;
}

// The legend below the plot, in two columns: it covers no curve and no
// label, and stays inside the figure when the page is printed.
std::string legend_below(double top, const std::vector<std::string>& names, const std::vector<std::string>& samples,
                         double& height) {
  // The samples arrive with their positions already in them, one for each name and in the same
  // order; only the text is placed here. The height goes back to the caller, who needs it for the
  // size of the figure.
  std::string svg;
  const double column = kPlotWidth / 2;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Entries fill the rows from left to right: entry 3 has column 3 % 2 = 1 and row 3 / 2 = 1, so
    // it stands on the right, 18 units below the top.
    const double x = kLeft + column * static_cast<double>(i % 2), y = top + 18.0 * static_cast<double>(i / 2);
    svg += samples[i];
    svg += "<text x=\"" + px(x + 44) + "\" y=\"" + px(y + 4) + "\">" + html_text(names[i]) + "</text>\n";
  }
  // The number of rows is rounded up: five entries take (5 + 1) / 2 = 3 rows, a height of 54.
  height = 18.0 * static_cast<double>((names.size() + 1) / 2);
  return svg;
}

// Body and legend are built before the SVG is opened, because the figure's height grows with the
// number of bounds and is known only once the legend is laid out.
std::string spectra_figure(const Panel& panel, std::size_t index, const std::string& unit, double damping) {
  // The axis starts from zero, and its top is raised by everything that will be drawn: the members
  // here, then the bounds, the target and the mean.
  double y_lo = 0, y_hi = 0;
  for (const auto& member : panel.members) {
    if (!member.empty()) y_hi = std::max(y_hi, *std::max_element(member.begin(), member.end()));
  }
  for (std::size_t p = 0; p < panel.periods.size(); ++p) {
    for (const Bound& bound : panel.bounds) {
      // A bound counts only at the periods where it holds. A ratio of 1.5 on a long-period band
      // therefore does not stretch the axis for a peak of the target at short periods.
      if (panel.periods[p] >= bound.from && panel.periods[p] <= bound.to) y_hi = std::max(y_hi, bound.ratio * panel.target[p]);
    }
    y_hi = std::max({y_hi, panel.target[p], panel.mean[p]});
  }
  round_range(y_lo, y_hi);
  constexpr double kTop = 20, kHeight = 300;
  Frame f = make_frame(kLeft, kTop, kPlotWidth, kHeight, panel.periods.front(), panel.periods.back(), true, y_lo, y_hi,
                       false);
  // From here the order of the additions is the order of painting: bands lowest, then axes,
  // members, bounds, target and mean, with the period marks and their labels on top.
  std::string body = shaded_bands(f, panel);
  draw_axes(body, f, "Period [s]", "Pseudo-acceleration " + unit_label(unit, "/s2"), true);
  for (std::size_t m = 0; m < panel.members.size(); ++m) {
    // Browsers show a group's title when the pointer is on the line, which tells the grey members
    // apart. A member without a name in the list gets an empty title.
    body += "<g><title>" + html_text(m < panel.names.size() ? panel.names[m] : std::string()) + "</title>" +
            polyline(f, panel.periods, panel.members[m], kMemberGrey, 0.8, "") + "</g>";
  }
  for (std::size_t k = 0; k < panel.bounds.size(); ++k) body += bound_line(f, panel, panel.bounds[k], panel.target, kBoundDashes[k]);
  body += polyline(f, panel.periods, panel.target, "#000", 2.6, "");
  body += polyline(f, panel.periods, panel.mean, kMeanColour, 2.0, "5,2");
  body += period_marks(f, panel);
  const double legend_top = kTop + kHeight + 58;
  // These three entries take positions 0 to 2, to which the fixed samples below are matched; the
  // bounds follow from position 3.
  std::vector<std::string> names = {"Target", "Mean of the " + std::to_string(panel.members.size()) + " " +
                                                  (panel.members.size() == 1 ? panel.words : plural_of(panel.words)),
                                    "Each " + panel.words};
  std::vector<std::string> samples;
  // Uses the column and row rule of legend_below. If the spacing changes in one of the two, it
  // must change in the other, or samples and texts drift apart.
  auto sample_at = [&](std::size_t i, const std::string& stroke, double width, const std::string& dash) {
    const double x = kLeft + kPlotWidth / 2 * static_cast<double>(i % 2), y = legend_top + 18.0 * static_cast<double>(i / 2);
    return sample_line(x, y, stroke, width, dash, nullptr);
  };
  samples.push_back(sample_at(0, "#000", 2.6, ""));
  samples.push_back(sample_at(1, kMeanColour, 2.0, "5,2"));
  samples.push_back(sample_at(2, kMemberGrey, 0.8, ""));
  for (std::size_t k = 0; k < panel.bounds.size(); ++k) {
    names.push_back(panel.bounds[k].words);
    // The name has just been added, so size() - 1 is the position of this very entry: 3 for the
    // first bound.
    samples.push_back(sample_at(names.size() - 1, "#000", 1.2, kBoundDashes[k]));
  }
  double legend_height = 0;
  const std::string legend = legend_below(legend_top, names, samples, legend_height);
  const std::string title = panel.name.empty() ? "Spectra of the suite's members, their mean and the target"
                                               : "Spectra of the " + plural_of(panel.words) + ", their mean and the target";
  // The index keeps the ids of several panels on one page distinct.
  const std::string id = "suite-spectra-" + std::to_string(index);
  std::string svg = svg_open(id.c_str(), kWidth, legend_top + legend_height, title) + body + legend;
  // Decides only the wording of the caption: shaded bands are mentioned if at least one bound has
  // been shaded.
  const bool banded = std::any_of(panel.bounds.begin(), panel.bounds.end(), [&](const Bound& b) { return is_band(panel, b); });
  // Damping comes as a fraction and is printed in percent, so 0.05 reads as 5 %.
  return svg + "</svg><figcaption>Pseudo-acceleration spectra at damping " + formatted("%g", damping * 100) +
         " %: each " + html_text(panel.words) + " in grey, their mean dashed, the target in black" +
         (panel.bounds.empty() ? std::string(" (no rule judges these spectra on their own)")
                               : std::string(", the rules' bounds dashed") + (banded ? " over their shaded bands" : "")) +
         (panel.t1.empty() ? "" : "; T1 marked") + ".</figcaption></figure>\n";
}

std::string ratio_figure(const Panel& panel, std::size_t index) {
  // On the ratio axis the target is 1 at every period, so this curve serves both as the reference
  // line and as the scale of the bounds.
  const std::vector<double> ones(panel.periods.size(), 1.0);
  // Divides point by point, so the target must reach as far as the values and be nonzero for the
  // ratio to be finite.
  auto ratio_of = [&panel](const std::vector<double>& values) {
    std::vector<double> ratio(values.size());
    for (std::size_t p = 0; p < values.size(); ++p) ratio[p] = values[p] / panel.target[p];
    return ratio;
  };
  // The least range shown. Ratios inside it leave it alone; members between 0.7 and 1.9 widen it
  // to 0.7 and 1.9 before it is rounded.
  double lo = 0.8, hi = 1.4;
  std::vector<std::vector<double>> member_ratios;
  for (const auto& member : panel.members) {
    member_ratios.push_back(ratio_of(member));
    // min_element of an empty range returns its end, which must not be read.
    if (member_ratios.back().empty()) continue;
    lo = std::min(lo, *std::min_element(member_ratios.back().begin(), member_ratios.back().end()));
    hi = std::max(hi, *std::max_element(member_ratios.back().begin(), member_ratios.back().end()));
  }
  // Five percent of headroom keeps a bound and the number above it off the top edge: a ratio of
  // 1.5 asks for at least 1.575.
  for (const Bound& bound : panel.bounds) hi = std::max(hi, bound.ratio * 1.05);
  round_range(lo, hi);
  Frame f = make_frame(kLeft, 20, kPlotWidth, 200, panel.periods.front(), panel.periods.back(), true, lo, hi, false);
  const std::string id = "suite-ratio-" + std::to_string(index);
  // There is no legend here, so the height is fixed beforehand, 220 down to the foot of the plot
  // and 60 beneath it, and the parts can be appended directly.
  std::string svg = svg_open(id.c_str(), kWidth, 280, "Ratio of the " + panel.words + " spectra to the target");
  svg += shaded_bands(f, panel);
  draw_axes(svg, f, "Period [s]", "Spectrum / target [-]", true);
  for (const auto& ratio : member_ratios) svg += polyline(f, panel.periods, ratio, kMemberGrey, 0.8, "");
  svg += polyline(f, panel.periods, ones, "#000", 1.0, "2,3");
  for (std::size_t k = 0; k < panel.bounds.size(); ++k) {
    const Bound& bound = panel.bounds[k];
    svg += bound_line(f, panel, bound, ones, kBoundDashes[k]);
    // The number stands at the right end of its bound, cut to the axis so that it stays in the
    // plot when the bound reaches further.
    const double x = f.x.at(std::min(bound.to, f.x.hi)) - 4;
    svg += "<text x=\"" + px(x) + "\" y=\"" + px(f.y.at(bound.ratio) - 4) + "\" text-anchor=\"end\" " + kHalo + ">" +
           formatted("%g", bound.ratio) + "</text>\n";
  }
  // Taken from the mean curve itself, not from the members' ratios, and drawn after them so that
  // it is not hidden.
  svg += polyline(f, panel.periods, ratio_of(panel.mean), kMeanColour, 2.0, "5,2");
  svg += period_marks(f, panel);
  return svg + "</svg><figcaption>Each " + html_text(panel.words) +
         " (grey) and their mean (dashed) over the target, with the rules' bounds dashed and 1.0 dotted.</figcaption>"
         "</figure>\n";
}

std::string verdict_table(const json& check) {
  std::string html = "<table class=\"verdicts\"><tr><th>Criterion</th><th>Result</th><th>Worst case</th></tr>\n";
  for (const json& verdict : check["verdicts"]) {
    const bool passed = verdict["passed"].get<bool>(), warning = verdict["warning_only"].get<bool>();
    // warning_only softens both outcomes: a criterion that is met reads OK instead of PASS, and
    // one that is missed reads WARNING instead of FAIL. The cell's class follows the same cases,
    // with one class for OK and PASS.
    const char* result = passed ? (warning ? "OK" : "PASS") : (warning ? "WARNING" : "FAIL");
    const std::string clause = text_of(verdict, "clause");
    html += "<tr><th>" + html_text(text_of(verdict, "criterion")) +
            (clause.empty() ? std::string() : " <span class=\"clause\">[" + html_text(clause) + "]</span>") +
            "</th><td class=\"" + (passed ? "pass" : warning ? "warn" : "fail") + "\"><b>" + result + "</b></td><td>" +
            html_text(text_of(verdict, "worst")) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

// One rule's section: what it judged, its verdict and the least factor.
std::string rule_section(const json& check) {
  const std::string rule = text_of(check, "rule");
  const bool passed = check["passed"].get<bool>();
  // The id is the target of the links in the page's summary, which build "rule-" and the rule's
  // name in the same way; the two must stay alike.
  std::string html = "<h3 id=\"rule-" + html_text(rule) + "\">" + html_text(rule) + ": " + (passed ? "PASS" : "FAIL") +
                     "</h3>\n<p>" + html_text(text_of(check, "source"));
  const double t1 = check["t1"].get<double>();
  // A T1 of zero or less is not printed, by the same test that keeps it out of the figures.
  if (t1 > 0) html += "; T1 = " + formatted("%g", t1) + " s";
  if (check["has_band"].get<bool>()) {
    html += "; period band " + formatted("%g", check["band"][0].get<double>()) + " to " +
            formatted("%g", check["band"][1].get<double>()) + " s";
  }
  html += ".</p>\n" + verdict_table(check);
  if (check.contains("scale_advice")) html += "<p class=\"advice\">" + html_text(check["scale_advice"].get<std::string>()) + "</p>\n";
  return html;
}

// The table of records: every motion's seeds and measures, as records.csv,
// and its warnings.
std::string records_table(const json& check) {
  const std::string unit = text_of(check, "unit");
  // With one component per set there is no component column, and a member is named by its set
  // alone. This flag and `recorded` shape the header and the rows alike, so a new column must be
  // added to both.
  const bool sets = check["components"].get<long long>() > 1;
  // A suite of records names each record's source where an artificial one
  // gives its seeds.
  const bool recorded = check.contains("record_kind");
  std::string html = "<table class=\"records\"><tr><th>Member</th>" + std::string(sets ? "<th>Comp.</th>" : "") +
                     (recorded ? "<th>Record</th>" : "<th>Seed given</th><th>Seed kept</th>");
  // Header and rows walk the same table with the same in_records filter, which keeps each value
  // under its heading.
  for (const Measure& measure : measure_table()) {
    if (measure.in_records) html += "<th>" + html_text(std::string(measure.key) + " " + unit_label(unit, measure.unit)) + "</th>";
  }
  html += "<th>Scale</th><th>Warnings</th></tr>\n";
  std::string warned;
  for (const json& row : check["records"]) {
    const std::string name = text_of(row, "set") + (sets ? "/" + text_of(row, "component") : std::string());
    html += "<tr><td>" + html_text(text_of(row, "set")) + "</td>" +
            (sets ? "<td>" + html_text(text_of(row, "component")) + "</td>" : std::string()) +
            (recorded ? "<td class=\"source\">" + html_text(text_of(row, "source")) + "</td>"
                      : "<td>" + std::to_string(row["seed_given"].get<long long>()) + "</td><td>" +
                            std::to_string(row["seed_kept"].get<long long>()) + "</td>");
    for (const Measure& measure : measure_table()) {
      if (!measure.in_records) continue;
      // The row needs a key for every measure in the records; one whose value is not a number,
      // such as null, is shown as a dash.
      const json& value = row[std::string(measure.key)];
      // The # flag keeps trailing zeros, so each number shows five significant digits: 1.2 is
      // printed as 1.2000.
      html += "<td>" + (value.is_number() ? formatted("%#.5g", value.get<double>()) : std::string("-")) + "</td>";
    }
    const long long count = row["warning_count"].get<long long>();
    std::string lines;
    for (const json& line : row["warnings"]) lines += (lines.empty() ? "" : "; ") + line.get<std::string>();
    // Both branches finish the opening of the cell begun before them, the first with a class and
    // the warnings as hover text, the second with a plain 0.
    html += "<td>" + formatted("%.8g", row["scale_factor"].get<double>()) + "</td><td" +
            (count > 0 ? " class=\"warned\" title=\"" + html_text(lines) + "\">" + std::to_string(count) : ">0") +
            "</td></tr>\n";
    // Hover text is lost on paper, so the warnings are gathered a second time for the list below
    // the table.
    if (count > 0) warned += "<li><b>" + html_text(name) + "</b>: " + html_text(lines) + "</li>\n";
  }
  html += "</table>\n";
  if (!warned.empty()) html += "<p>Members with warnings:</p>\n<ul class=\"warnings\">\n" + warned + "</ul>\n";
  return html;
}

// A coefficient in a fixed width, so that the matrices' columns align.
std::string coefficient(const json& value) {
  return value.is_number() ? formatted("%.3f", value.get<double>()) : std::string("-");
}

// Each set's correlation of its components, over the whole record and
// over the strong motion (in brackets), as matrices of one layout.
std::string correlation_matrices(const json& check) {
  // Sets the size of every matrix; whole and strong must each hold that many rows and columns.
  const auto components = static_cast<std::size_t>(check["components"].get<long long>());
  std::string html = "<div class=\"matrices\">\n";
  for (const json& set : check["correlation"]) {
    const json& whole = set["whole"];
    const json& strong = set["strong"];
    html += "<table class=\"matrix\"><caption>" + html_text(text_of(set, "set")) +
            "</caption><colgroup><col class=\"label\"><col span=\"" + std::to_string(components) +
            "\" class=\"value\"></colgroup><tr><th></th>";
    for (std::size_t c = 0; c < components; ++c) html += "<th>" + std::string(component_label(static_cast<int>(c))) + "</th>";
    html += "</tr>\n";
    for (std::size_t a = 0; a < components; ++a) {
      html += "<tr><th>" + std::string(component_label(static_cast<int>(a))) + "</th>";
      for (std::size_t b = 0; b < components; ++b) {
        // A component's correlation with itself is 1 and is not read from the JSON. The blank
        // second line gives the diagonal cell the same two lines as its neighbours.
        html += a == b ? std::string("<td>1<br><span class=\"s\">&nbsp;</span></td>")
                       : "<td>" + coefficient(whole[a][b]) + "<br><span class=\"s\">(" + coefficient(strong[a][b]) +
                             ")</span></td>";
      }
      html += "</tr>\n";
    }
    html += "</table>\n";
  }
  return html + "</div>\n";
}

std::string files_table(const json& check) {
  const json& files = check["files"];
  if (files.empty()) return "<p>No motion files were found beside the members.</p>\n";
  std::string html = "<table class=\"files\"><tr><th>Motion</th><th>File</th><th>SHA-256</th></tr>\n";
  for (const json& file : files) {
    html += "<tr><td>" + html_text(text_of(file, "motion")) + "</td><td>" + html_text(text_of(file, "file")) +
            "</td><td>" + html_text(text_of(file, "sha256")) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

// Added to the page after the common style sheet, so where two rules are equally specific the ones
// here win.
const char* kSuiteStyle =
    "svg{max-width:100%;height:auto}"
    ".verdicts td{text-align:left}.verdicts td.fail{color:#b2182b}.clause{font-size:.85em;color:#333}"
    ".records{font-size:.85em}.records td{text-align:right;white-space:nowrap}.warned{color:#b2182b;font-weight:bold}"
    ".verdicts{width:100%;table-layout:fixed}.verdicts th:first-child{width:44%}.verdicts tr:first-child th:nth-child(2)"
    "{width:5.5em}"
    ".matrices{display:grid;grid-template-columns:repeat(auto-fill,minmax(18em,1fr));gap:.8em 2em}"
    ".matrix{table-layout:fixed;width:auto}.matrix caption{text-align:left;font-weight:bold}"
    ".matrix col.label{width:2.4em}.matrix col.value{width:5.2em}"
    ".matrix th{text-align:left;padding:1px 2px}.matrix tr:first-child th{text-align:right}"
    ".matrix td{text-align:right;padding:1px 2px;white-space:nowrap;vertical-align:top}"
    ".matrix .s{font-size:.85em;color:#333}"
    ".files{font-size:.78em}.files td{text-align:left;font-family:monospace;overflow-wrap:anywhere}"
    "@page{size:A4;margin:12mm}"
    "@media print{body{font-size:10pt}svg{width:100%}.records{font-size:7pt}.records td,.records th{padding:0 2px}"
    "tr{break-inside:avoid}h3{break-after:avoid}.files{font-size:6.5pt}}";

}  // namespace

std::string suite_page(const std::vector<std::string>& check_jsons) {
  // All texts are parsed before any reference into the vector is taken, since a later push_back
  // could move its elements. parse throws on text that is no JSON.
  std::vector<json> checks;
  for (const std::string& text : check_jsons) checks.push_back(json::parse(text));
  // The list must not be empty. Title, members, records and files are read from this check alone,
  // as every check describes the same suite.
  const json& first = checks.front();
  const std::string title = trimmed(text_of(first, "title"));
  const auto sets = first["set_names"].get<std::vector<std::string>>();
  const long long components = first["components"].get<long long>();
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                     "<meta name=\"generator\" content=\"synthoseis-kit\"><title>" +
                     html_text(title) + " - suite - SYNTHOSEIS</title><style>" + kStyleSheet + kSuiteStyle +
                     // The records' names wrap in their column.
                     (first.contains("record_kind") ? ".records{font-size:.75em}.records td.source{text-align:left;white-space:normal;min-width:9em;max-width:14em;overflow-wrap:anywhere}"
                                                    : "") +
                     "</style></head><body>\n";
  // The total counts components: 5 sets of 3 components are announced as 15 motions, while single
  // motions are simply counted.
  html += "<h1>" + html_text(title) + ": suite of " +
          (components == 1 ? std::to_string(sets.size()) + " motions"
                           : std::to_string(sets.size()) + " sets of " + std::to_string(components) + " components (" +
                                 std::to_string(sets.size() * static_cast<std::size_t>(components)) + " motions)") +
          "</h1>\n";
  // A suite of records has no seeds: what its members are.
  const std::string kind = first.contains("record_kind") ? text_of(first, "record_kind") : std::string();
  html += "<p>Members " + html_text(sets.front()) + " to " + html_text(sets.back()) +
          (kind.empty() ? ", seeds " + std::to_string(first["first_seed"].get<long long>()) + " to " +
                              std::to_string(first["last_seed"].get<long long>())
                        : ", recorded motions " + html_text(kind) + " (the table of records names them)") +
          ".";
  const double scale = first["scale_factor"].get<double>();
  // An exact comparison is right here, because 1.0 is represented exactly and stands for a suite
  // that is not scaled. The sentence on the delivered files further down depends on the same test.
  if (scale != 1.0) {
    html += " Every motion is scaled by <b>" + formatted("%.8g", scale) +
            "</b> (suite scale); the members' reports are as the program wrote them.";
  }
  html += "</p>\n";
  if (!first["former_members"].empty()) {
    std::string former;
    for (const json& name : first["former_members"]) former += (former.empty() ? "" : ", ") + name.get<std::string>();
    html += "<p>No longer members of the suite, not counted: " + html_text(former) + ".</p>\n";
  }

  // Every rule checked on the suite as it is now, the last one first.
  std::string summary;
  for (const json& check : checks) {
    summary += (summary.empty() ? "" : ", ") + std::string("<a href=\"#rule-") + html_text(text_of(check, "rule")) +
               "\">" + html_text(text_of(check, "rule")) + "</a> " + (check["passed"].get<bool>() ? "PASS" : "FAIL");
  }
  html += "<h2>Verdicts</h2>\n<p>Rules checked on the suite as it is now: " + summary + ".</p>\n";
  for (const json& check : checks) html += rule_section(check);

  // Gathered over all checks at once, so a panel judged by two rules appears once with the bounds
  // of both.
  const std::vector<Panel> panels = gather_panels(checks);
  html += "<h2>Response spectra</h2>\n";
  for (std::size_t k = 0; k < panels.size(); ++k) {
    const Panel& panel = panels[k];
    if (!panel.name.empty()) html += "<h3>" + html_text(heading_of(panel.words)) + "</h3>\n";
    // Both figures get the same index, and their ids differ by the prefix. Unit and damping come
    // from the first check for every panel.
    html += spectra_figure(panel, k, text_of(first, "unit"), first["damping"].get<double>()) + ratio_figure(panel, k);
  }
  html += "<h2>Records</h2>\n" + records_table(first);
  for (const json& check : checks) {
    if (!check.contains("correlation")) continue;
    html += "<h2>Correlation of the components</h2>\n<p>Pearson's coefficient of each two components of a set over "
            "the whole record, and over the strong motion (D5-95) in brackets.</p>\n" +
            correlation_matrices(check);
    // The first check that carries the matrices is enough; another would repeat the section for
    // the same suite.
    break;
  }
  html += "<h2>Delivered files</h2>\n<p>The motion files of every member" +
          std::string(scale != 1.0 ? " (scaled, in members/NAME/scaled/)" : "") +
          ", as the suite judges them, with their SHA-256 (sha256sum gives the same).</p>\n" + files_table(first);
  std::string fingerprints;
  // Collects the names of the rules, each with a space before it, in the order of the checks.
  for (const json& check : checks) fingerprints += " " + text_of(check, "rule");
  html += "<footer><p>Suite fingerprint " + html_text(text_of(first, "fingerprint")) + "; checks:" +
          html_text(fingerprints) + "; " + html_text(text_of(first, "made_by")) + "</p></footer>\n";
  html += "</body></html>\n";
  return html;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace synthoseis::kit

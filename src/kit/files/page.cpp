/*
 * Builds the HTML report of one finished run as a single string, appended from top to bottom.
 * report_page writes the headings and tables and calls the figure functions, which collect their
 * curves, fix the axis ranges, make a Frame from them and append SVG in paint order, so that what
 * is added later lies on top. Long histories go through min_max_columns first; it returns sample
 * indices, not values, so that both the time and the value of a kept sample can be read back. The
 * run is only read, and the figures share nothing else.
 */
#include "kit/files/page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/capacities.h"
#include "base/constants.h"
#include "kit/files/export.h"
#include "kit/files/page_drawing.h"
#include "kit/files/quoting.h"
#include "kit/files/run_notices.h"
#include "kit/files/spectra.h"
#include "kit/run/text_fields.h"
#include "kit/run/record_run.h"
#include "kit/target/target_deck.h"

namespace synthoseis::kit {

namespace {

using namespace drawing;

// The target and the computed pseudo-accelerations at the run's spectrum
// periods: computed values only, no interpolated row.
std::string spectra_figure(const FinishedRun& run, const std::string& unit_acc) {
  // The axis below takes the first and the last period as its ends, so the list must not be empty,
  // and on a logarithmic axis its periods must be positive.
  const std::vector<double>& periods = run.periods();
  std::vector<double> target;
  // y_hi grows over the target, the seed and every computed curve before the frame is made. A
  // curve left out of this maximum could run out of the plot, because Axis::at does not clip.
  double y_hi = 0;
  for (std::size_t j = 0; j < periods.size(); ++j) {
    target.push_back(pseudo_acceleration(run.target_sv()[j], periods[j]));
    y_hi = std::max(y_hi, target.back());
  }
  // A recorded motion's seed at the primary damping, behind the match.
  std::vector<double> seed;
  // The seed stays empty for an artificial motion and for a record that was only compared with the
  // target. The later seed.empty() tests rely on this to leave out its curve, its legend row and
  // its words in the caption.
  if (run.record && run.record->matched) {
    for (std::size_t j = 0; j < periods.size(); ++j) {
      seed.push_back(pseudo_acceleration(run.record->spectra.front().sv[j], periods[j]));
      y_hi = std::max(y_hi, seed.back());
    }
  }
  std::vector<std::vector<double>> computed;
  for (const DampedSpectrum& spectrum : run.spectra) {
    std::vector<double> psa;
    for (std::size_t j = 0; j < periods.size(); ++j) psa.push_back(pseudo_acceleration(spectrum.sv[j], periods[j]));
    for (double v : psa) y_hi = std::max(y_hi, v);
    computed.push_back(std::move(psa));
  }
  double y_lo = 0;
  // With y_lo at 0 only the top moves: a largest value of 7.3 gives steps of 2 and a top of 8. If
  // all values are 0 the range becomes -1 to 1, so the axis never has zero height.
  round_range(y_lo, y_hi);
  const double height = 380;
  Frame f = make_frame(kLeft, 20, kPlotWidth, 300, periods.front(), periods.back(), true, y_lo, y_hi, false);
  std::string svg = svg_open("spectra", kWidth, height, "Target and computed pseudo-acceleration spectra");
  draw_axes(svg, f, "Period [s]", "Pseudo-acceleration " + unit_acc);
  svg += polyline(f, periods, target, "#000", 2.6, "");
  // names and samples grow in pairs, because legend matches them by index. Each sample carries its
  // own position, so its row offset of 18 must agree with the row spacing in legend.
  std::vector<std::string> names = {"Target"}, samples;
  const double lx = kLeft + kPlotWidth - 200, ly = 40;
  samples.push_back(sample_line(lx, ly, "#000", 2.6, "", nullptr));
  if (!seed.empty()) {
    svg += polyline(f, periods, seed, "#888", 1.4, "2,3");
    names.push_back("Seed (the record scaled)");
    samples.push_back(sample_line(lx, ly + 18.0, "#888", 1.4, "2,3", nullptr));
  }
  // The legend row of the first computed curve: row 0 is the target, and the seed, when drawn,
  // takes row 1.
  const double first_computed = seed.empty() ? 1.0 : 2.0;
  // Markers at about 20 places along each curve, staggered between curves.
  const std::size_t step = std::max<std::size_t>(1, periods.size() / 10);
  for (std::size_t d = 0; d < computed.size(); ++d) {
    // Colours, dashes and markers repeat after five curves; the sixth damping ratio looks like the
    // first.
    const Style& style = kStyles[d % 5];
    svg += polyline(f, periods, computed[d], kColours[d % 5], style.width, style.dash);
    // The start moves by a fifth of a step from curve to curve, so markers of close curves do not
    // cover each other. With 100 periods the step is 10: curve 0 is marked at 0, 10, 20 and so on,
    // curve 1 at 2, 12, 22.
    for (std::size_t k = d * step / 5; k < periods.size(); k += step) {
      svg += marker(style.marker, f.x.at(periods[k]), f.y.at(computed[d][k]), kColours[d % 5]);
    }
    svg += "\n";
    names.push_back((run.record ? run.record->matched ? "Matched, damping " : "Record, damping " : "Computed, damping ") +
                    formatted("%g", run.spectra[d].damping * 100) + "%");
    samples.push_back(sample_line(lx, ly + 18.0 * (static_cast<double>(d) + first_computed), kColours[d % 5],
                                  style.width, style.dash, style.marker));
  }
  // Drawn last, since the legend's white box has to cover the curves and grid lines beneath it.
  svg += legend(lx, ly, names, samples);
  return svg + "</svg><figcaption>Response spectra at the run's " + std::to_string(periods.size()) +
         " spectrum periods: target (primary damping)" + (seed.empty() ? "" : ", the seed (primary damping)") +
         " and computed for every damping ratio, "
         "pseudo-acceleration against period on a logarithmic axis.</figcaption></figure>\n";
}

// Divides the primary spectrum, the first in run.spectra, by the target period by period. The sv
// values are divided as they are: a factor that depends on the period alone would cancel in the
// ratio.
std::string ratio_figure(const FinishedRun& run) {
  const std::vector<double>& all = run.periods();
  const DampedSpectrum& primary = run.spectra.front();
  std::vector<double> periods, ratio;
  // The starting range holds the 0.9 and 1.3 tolerance lines even when every ratio lies close to
  // 1; ratios outside can only widen it.
  double lo = 0.8, hi = 1.4;
  for (std::size_t j = 0; j < all.size(); ++j) {
    const double target = run.target_sv()[j];
    // A target of practically zero has no meaningful ratio and would blow up the axis. Written as
    // a negation, the test also drops a NaN. The line then joins the neighbouring periods across
    // the gap.
    if (!(std::fabs(target) > 1e-9)) continue;
    periods.push_back(all[j]);
    ratio.push_back(primary.sv[j] / target);
    lo = std::min(lo, ratio.back());
    hi = std::max(hi, ratio.back());
  }
  round_range(lo, hi);
  // The axis spans all periods, not only those with a ratio, so that it lines up with the spectra
  // figure above it.
  Frame f = make_frame(kLeft, 20, kPlotWidth, 220, all.front(), all.back(), true, lo, hi, false);
  std::string svg = svg_open("ratio", kWidth, 300, "Ratio of computed to target spectrum");
  draw_axes(svg, f, "Period [s]", "Computed / target [-]");
  for (double level : {0.9, 1.0, 1.3}) {
    const double y = f.y.at(level);
    svg += "<line x1=\"" + px(f.left) + "\" y1=\"" + px(y) + "\" x2=\"" + px(f.left + f.width) + "\" y2=\"" + px(y) +
           "\" stroke=\"#000\" stroke-dasharray=\"" + (level == 1.0 ? "2,3" : "8,4") + "\"/>\n";
    svg += "<text x=\"" + px(f.left + f.width - 4) + "\" y=\"" + px(y - 4) + "\" text-anchor=\"end\">" +
           formatted("%.1f", level) + "</text>\n";
  }
  svg += polyline(f, periods, ratio, kColours[0], 1.6, "");
  return svg + "</svg><figcaption>Computed over target pseudo-acceleration at the primary damping ratio "
               "(damping " + formatted("%g", primary.damping * 100) +
         "%), with the 0.9 and 1.3 tolerance lines and 1.0 dashed.</figcaption></figure>\n";
}

// Draws three panels on one time axis, each with its own symmetric value range. The peak search
// reads the first run.samples() values of every history, so none of them may be shorter than that.
std::string histories_figure(const FinishedRun& run, const std::string& unit_disp, const std::string& unit_vel,
                             const std::string& unit_acc) {
  const std::size_t n = run.samples();
  const double dt = run.time_step();
  const double panel = 150, gap = 22;
  // Panels start at 14, 186 and 358, so the last one ends at 508. Its axis title sits 34 lower, at
  // 542, inside the height of 556.
  std::string svg = svg_open("histories", kWidth, 3 * (panel + gap) + 40, "Acceleration, velocity and displacement");
  struct Series {
    const char* name;
    const std::vector<double>* values;
    std::string unit;
  };
  const Series series[] = {{"Acceleration", &run.acceleration, unit_acc},
                           {"Velocity", &run.velocity, unit_vel},
                           {"Displacement", &run.displacement, unit_disp}};
  // A matched record's seed, drawn behind the match in grey.
  const bool with_seed = run.record && run.record->matched;
  // A null pointer stands for "no seed" and is tested before each use in the loop. The order must
  // be that of series, as both are indexed by s.
  const std::vector<double>* seeds[] = {with_seed ? &run.record->acceleration : nullptr,
                                        with_seed ? &run.record->velocity : nullptr,
                                        with_seed ? &run.record->displacement : nullptr};
  // n samples span n - 1 steps: 2001 samples at 0.01 s end at 20 s. With one sample or none a
  // single step is used, since a range of zero width would make Axis::at divide by zero.
  const double t_end = n > 1 ? static_cast<double>(n - 1) * dt : dt;
  for (int s = 0; s < 3; ++s) {
    const std::vector<double>& values = *series[s].values;
    std::size_t peak = 0;
    for (std::size_t i = 1; i < n; ++i) {
      // The strict comparison keeps the earliest of equal peaks.
      if (std::fabs(values[i]) > std::fabs(values[peak])) peak = i;
    }
    double extent = n > 0 ? std::fabs(values[peak]) : 1.0;
    if (seeds[s] != nullptr) {
      // The seed may exceed the matched motion, so it widens the range too. It is read over its
      // own length, not over n.
      for (double v : *seeds[s]) extent = std::max(extent, std::fabs(v));
    }
    // Equal limits on both sides keep zero in the middle of the panel, and round_range moves both
    // outwards by the same amount. A history of zeros gives an empty range, which round_range
    // opens to -1 to 1.
    double lo = -extent, hi = extent;
    round_range(lo, hi);
    const Frame f = make_frame(kLeft, 14 + s * (panel + gap), kPlotWidth, panel, 0.0, t_end, false, lo, hi, false);
    // Only the lowest panel gets time labels and the time title; the 22 pixels between panels
    // leave no room for them.
    draw_axes(svg, f, "Time [s]", std::string(series[s].name) + " " + series[s].unit, s == 2);
    if (seeds[s] != nullptr) {
      std::vector<double> xs, ys;
      for (std::size_t i : min_max_columns(*seeds[s], static_cast<std::size_t>(kPlotWidth))) {
        xs.push_back(static_cast<double>(i) * dt);
        ys.push_back((*seeds[s])[i]);
      }
      svg += polyline(f, xs, ys, "#aaa", 1.0, "");
    }
    std::vector<double> xs, ys;
    // The kept indices are turned back into times, so each point stays at its true time although
    // samples between are left out. The peak survives, being the largest or smallest value of its
    // column.
    for (std::size_t i : min_max_columns(values, static_cast<std::size_t>(kPlotWidth))) {
      xs.push_back(static_cast<double>(i) * dt);
      ys.push_back(values[i]);
    }
    svg += polyline(f, xs, ys, kColours[0], 1.0, "");
    if (n > 0) {
      const double time = static_cast<double>(peak) * dt;
      const double x = f.x.at(time), y = f.y.at(values[peak]);
      svg += "<circle cx=\"" + px(x) + "\" cy=\"" + px(y) + "\" r=\"4\" fill=\"none\" stroke=\"#000\" stroke-width=\"1.5\"/>\n";
      // Past 60 % of the width the label goes to the left of its circle, so that a late peak does
      // not push the text out of the frame.
      const bool right_half = x > f.left + f.width * 0.6;
      // SVG's y grows downwards: a positive peak has its text below the circle and a negative one
      // above, in both cases towards the zero line and away from the panel's edge.
      svg += "<text x=\"" + px(x + (right_half ? -8 : 8)) + "\" y=\"" + px(values[peak] >= 0 ? y + 14 : y - 6) +
             "\" text-anchor=\"" + (right_half ? "end" : "start") + "\" " + kHalo + " font-weight=\"bold\">peak " +
             formatted("%#.4g", values[peak]) + " " + html_text(series[s].unit) + " at " + formatted("%.2f", time) +
             " s</text>\n";
    }
  }
  return svg + "</svg><figcaption>Final motion" + (with_seed ? " (blue) over the seed, the record scaled (grey)" : "") +
         "; each pixel column keeps its smallest and largest sample, so every "
         "peak is drawn; the largest absolute value of each history is marked.</figcaption></figure>\n";
}

// Plots the fractions against time and marks the first sample at or above each level. The range of
// 0 to 1 is fixed, as the fractions are already normalized.
std::string husid_figure(const FinishedRun& run) {
  const std::vector<double>& fraction = run.husid;
  const double dt = run.time_step();
  std::string svg = svg_open("husid", kWidth, 300, "Husid plot");
  const double t_end = fraction.size() > 1 ? static_cast<double>(fraction.size() - 1) * dt : 1.0;
  const Frame f = make_frame(kLeft, 20, kPlotWidth, 220, 0.0, t_end, false, 0.0, 1.0, false);
  draw_axes(svg, f, "Time [s]", "Normalized Arias intensity [-]");
  std::vector<double> xs, ys;
  for (std::size_t i : min_max_columns(fraction, static_cast<std::size_t>(kPlotWidth))) {
    xs.push_back(static_cast<double>(i) * dt);
    ys.push_back(fraction[i]);
  }
  svg += polyline(f, xs, ys, kColours[0], 1.6, "");
  const char* shapes[] = {"circle", "square", "triangle"};
  int m = 0;
  for (double level : {0.05, 0.75, 0.95}) {
    // The time is that of a sample, with no interpolation: if index 312 is the first to reach 0.05
    // at a step of 0.01 s, the label reads 3.12 s. The marker is drawn at the level itself, not at
    // that sample's slightly higher value.
    const auto it = std::find_if(fraction.begin(), fraction.end(), [level](double v) { return v >= level; });
    if (it == fraction.end()) continue;
    const double t = static_cast<double>(it - fraction.begin()) * dt;
    const double x = f.x.at(t), y = f.y.at(level);
    // m advances only for levels that were reached. There are as many shapes as levels, so a
    // fourth level would need a fourth shape.
    svg += marker(shapes[m++], x, y, "#000");
    svg += "<text x=\"" + px(x + 8) + "\" y=\"" + px(y + 14) + "\" " + kHalo + ">" + formatted("%.0f", level * 100) + "% at " +
           formatted("%.2f", t) + " s</text>\n";
  }
  return svg + "</svg><figcaption>Husid plot: the build-up of Arias intensity, with the times at which it reaches 5, 75 "
               "and 95 % of its total.</figcaption></figure>\n";
}

// One table line as plain text. value_rows does the escaping, so escaping a field beforehand would
// show the entities to the reader.
struct Row {
  std::string label, value, unit;
};

std::string value_rows(const std::vector<Row>& rows) {
  std::string html;
  for (const Row& row : rows) {
    html += "<tr><th>" + html_text(row.label) + "</th><td>" + html_text(row.value) + "</td><td>" + html_text(row.unit) +
            "</td></tr>\n";
  }
  return html;
}

// Values as a person reads them: five significant digits.
std::string shown(double value) { return std::isfinite(value) ? formatted("%#.5g", value) : exact_number_text(value); }

// Used for the tables before and after Phase 2, so that both list the same figures in the same
// order and can be read side by side.
std::vector<Row> match_rows(const MatchFigures& f) {
  return {{"Normalized mean difference, overall", shown(f.mean_overall), "%"},
          {"Normalized mean difference, top 5 %", shown(f.mean_top5), "%"},
          {"Normalized standard deviation", shown(f.std_dev), "%"},
          {"Equivalent difference", shown(f.equivalent), "%"}};
}

// What the page says of a recorded motion: where it came from, how it
// became the deck's unit and what was done to it.
std::string record_paragraph(const FinishedRun& run, const std::string& unit_acc) {
  // Needs run.record to be set; report_page tests it before calling.
  const RecordSeed& r = *run.record;
  const RecordOrigin& o = r.origin;
  std::string described;
  // Empty fields are skipped and the separator comes only after something was written, so a record
  // with just a date and a component reads "date, component" without stray commas.
  for (const std::string* field : {&o.event, &o.date, &o.station, &o.component}) {
    if (!field->empty()) described += (described.empty() ? "" : ", ") + *field;
  }
  // Only the file's own name is shown, not the folder it was read from.
  std::string html = "<p>Recorded motion " + html_text(std::filesystem::path(o.file).filename().string()) + " (" +
                     html_text(o.format) + (described.empty() ? "" : ": " + html_text(described)) + "), " +
                     std::to_string(run.samples()) + " samples at " + exact_text(run.time_step()) + " s, recorded in " +
                     html_text(o.unit) + " (" + html_text(o.conversion) + ").</p>\n";
  if (r.matched) {
    html += "<p>Matched to the target: the record, baseline-corrected and scaled by " + shown(r.scale_factor) +
            " (least squares), is the seed; brought to the target PGA " + shown(run.deck.deck.PGA_TARGET) + " " +
            unit_acc + " (window period T<sub>RMS</sub> " + shown(r.t_rms) +
            " s), it was improved by the program's corrective wavelets. Final PGA " + shown(run.measures.pga) + " " +
            unit_acc + "; the record's own PGA " + shown(run.measures.pga_before_scaling) + " " + unit_acc + ".</p>\n";
  } else {
    html += "<p>The record as recorded, against the target; target PGA " + shown(run.deck.deck.PGA_TARGET) + " " +
            unit_acc + ", the record's PGA " + shown(run.measures.pga) + " " + unit_acc + ".</p>\n";
  }
  for (const std::string& note : o.notes) html += "<p>" + html_text(note) + ".</p>\n";
  return html;
}

// What matching changed: the seed's measures beside the match's.
std::string change_section(const FinishedRun& run, const std::string& unit) {
  // Compares the seed with the match, so it makes sense for a matched record only; report_page
  // calls it under that condition.
  std::string html = "<h2>What matching changed</h2>\n<table><tr><th>Measure</th><th>Seed</th><th>Matched</th>"
                     "<th>Change</th><th>Unit</th></tr>\n";
  for (const MeasureChange& change : change_table(run)) {
    html += "<tr><th>" + html_text(change.name) + "</th><td>" + shown(change.seed) + "</td><td>" + shown(change.matched) +
            "</td><td>" + change_text(change) +
            "</td><td>" + html_text(unit_label(unit, change.unit)) + "</td></tr>\n";
  }
  return html + "</table>\n<p>The seed is the record baseline-corrected and scaled to the target; end velocity "
                "and displacement are their values at the record's last sample.</p>\n";
}

}  // namespace

std::vector<std::size_t> min_max_columns(std::span<const double> values, std::size_t columns) {
  std::vector<std::size_t> kept;
  const std::size_t n = values.size();
  // Beyond this return n is more than twice the number of columns, so every column below holds at
  // least two samples and values[first] exists. Zero columns return here too, before the division
  // by columns.
  if (columns == 0 || n <= 2 * columns) {
    for (std::size_t i = 0; i < n; ++i) kept.push_back(i);
    return kept;
  }
  for (std::size_t c = 0; c < columns; ++c) {
    // Computing both limits from the same product leaves neither gap nor overlap. Ten samples in
    // three columns give 0 to 3, 3 to 6 and 6 to 10, the upper limit excluded.
    const std::size_t first = c * n / columns, last = (c + 1) * n / columns;
    std::size_t low = first, high = first;
    for (std::size_t i = first + 1; i < last; ++i) {
      if (values[i] < values[low]) low = i;
      if (values[i] > values[high]) high = i;
    }
    // The earlier index goes first, which keeps the whole result ascending and the drawn line from
    // running back in time. A column of equal values has low equal to high and gives one index.
    kept.push_back(std::min(low, high));
    if (high != low) kept.push_back(std::max(low, high));
  }
  return kept;
}

std::string report_page(const FinishedRun& run) {
  const DeckValues& deck = run.deck.deck;
  const std::string title = trimmed(deck.TITLE);
  const std::string unit = export_unit(deck).length;
  const std::string unit_acc = unit_label(unit, "/s2"), unit_vel = unit_label(unit, "/s"), unit_disp = unit_label(unit, "");
  const RunMeasures& m = run.measures;
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + html_text(title) +
                     " - SYNTHOSEIS</title><style>" + kStyleSheet + "</style></head><body>\n";
  html += "<h1>" + html_text(title) + "</h1>\n";
  if (run.record) {
    html += record_paragraph(run, unit_acc);
  } else {
    html += "<p>Artificial accelerogram: " + std::to_string(run.samples()) + " samples at " +
            exact_text(run.time_step()) + " s, " + std::to_string(run.spectra.size()) + " damping ratio(s); target PGA " +
            shown(deck.PGA_TARGET) + " " + unit_acc + ", final PGA " + shown(m.pga) + " " + unit_acc + ".</p>\n";
  }
  if (const auto basis = recorded_basis(run.deck_text)) {
    html += "<p>Design basis: " + html_text(basis->description) + "; " + html_text(basis->zero_period_symbol) + " = " +
            shown(basis->zero_period) + " " + unit_acc + ".</p>\n";
  }
  // An exact comparison with 1: any other factor is stated, so that the reader knows why the
  // exported motion differs from the report's values.
  if (run.scale_factor != 1) {
    html += "<p>The motion is scaled by " + exact_text(run.scale_factor) +
            " after the run; the report is as the program wrote it.</p>\n";
  }
  html += "<h2>Summary</h2>\n<div class=\"columns\"><table>\n";
  // The measures in their two tables, the motion kept and its seeds after
  // the peaks.
  std::vector<Row> tables[2];
  // measure.value is a pointer to a member of RunMeasures, so the table decides which figures
  // appear and in which order. page_table picks one of the two tables and must be 0 or 1.
  for (const Measure& measure : measure_table()) {
    tables[measure.page_table].push_back(
        {std::string(measure.title), shown(m.*measure.value), unit_label(unit, measure.unit)});
  }
  // A recorded motion has no trial motions or random seeds to report. The rows are added after the
  // loop so that they follow the peaks.
  if (!run.record) {
    tables[0].push_back({"Motion kept: number, iteration",
                         std::to_string(run.motion_best) + ", " + std::to_string(run.iteration_best), ""});
    tables[0].push_back(
        {"Seed given, seed kept", std::to_string(run.seed_given) + ", " + std::to_string(run.seed_best), ""});
  }
  const std::vector<Row>& peaks = tables[0];
  const std::vector<Row>& intensity = tables[1];
  html += value_rows(peaks) + "</table><table>\n" + value_rows(intensity) + "</table></div>\n";
  // The same figures, run.after_phase1, mean something different for each kind of run; only the
  // caption tells them apart.
  const char* first_caption = !run.record               ? "After Phase 1 (frequency domain)"
                              : run.record->matched ? "The seed at the target PGA, before Phase 2"
                                                    : "The record as recorded";
  html += "<h3>Spectrum match</h3>\n<div class=\"columns\"><table><caption>" + std::string(first_caption) +
          "</caption>\n" + value_rows(match_rows(run.after_phase1)) + "</table>";
  if (run.phase2_ran) {
    html += "<table><caption>After Phase 2 (corrective wavelets)</caption>\n" + value_rows(match_rows(run.final_match)) +
            "</table>";
  }
  html += "</div>\n<h3>Warnings of the run</h3>\n";
  // Each kind once with how often, and a final PGA away from PGA_TARGET.
  const RunNotices notices = run_notices(run);
  if (notices.lines.empty()) {
    html += "<p>None.</p>\n";
  } else {
    html += "<ul>\n";
    for (const std::string& w : notices.lines) html += "<li>" + html_text(w) + "</li>\n";
    html += "</ul>\n";
  }
  if (run.record && run.record->matched) html += change_section(run, unit);
  html += "<h2>Response spectra</h2>\n" + spectra_figure(run, unit_acc) + ratio_figure(run);
  html += "<h2>Time histories</h2>\n" + histories_figure(run, unit_disp, unit_vel, unit_acc);
  // husid_figure is left out, heading included, when there is no build-up to plot.
  if (!run.husid.empty()) html += "<h2>Husid plot</h2>\n" + husid_figure(run);
  // The footer ties the page to its deck by name and SHA-256, and says whether the values came at
  // full precision or from the digits printed in a report.
  html += "<footer><p>" + html_text(run.made_by) + "; deck " + html_text(run.deck_name) + ", SHA-256 " + run.deck_sha256 +
          "; " + (run.full_precision() ? std::string(source_name(run.source)) + ", full precision"
                                                     : "from report " + html_text(run.report_name) + ", its printed digits") +
          ".</p></footer>\n";
  html += "</body></html>\n";
  return html;
}

}  // namespace synthoseis::kit

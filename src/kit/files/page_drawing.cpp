/*
 * Turns numbers into SVG text for the report's figures. A Frame holds two Axis maps from data
 * values to pixels; draw_axes, polyline and the callers placing markers all use the same maps,
 * which keeps curves, ticks and labels aligned. Ranges are normally widened by round_range before
 * make_frame, and both it and draw_axes take their steps from linear_ticks. Functions either
 * return a fragment or append to the caller's string, so the order of calls is the paint order.
 * svg_open leaves its elements open for the caller to close.
 */
#include "kit/files/page_drawing.h"

#include <cmath>
#include <string>
#include <vector>

#include "kit/run/text_fields.h"

namespace synthoseis::kit {

namespace drawing {

// Coordinates to a tenth of a pixel: finer adds bytes, not sharpness.
std::string px(double value) { return formatted("%.1f", value); }

// Works character by character on the input, so the ampersand of an entity just written is not
// escaped again. Quotes are replaced as well, which lets the result stand inside a double-quoted
// attribute.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A tick label: few digits, no trailing zeros.
std::string tick_text(double value) {
  // A remainder of rounding near zero would otherwise be printed as something like 1e-17.
  if (std::fabs(value) < 1e-12) return "0";
  return formatted("%g", value);
}

// Interpolates between the pixel ends, on logarithms if log is set; then v, lo and hi must be
// positive. lo and hi must differ. On a logarithmic axis from 0.01 to 10 the value 0.1 lies a
// third of the way along. Values outside the range are not clipped.
double Axis::at(double v) const {
  const double f = log ? (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo)) : (v - lo) / (hi - lo);
  return px_lo + f * (px_hi - px_lo);
}

// Round steps of 1, 2 or 5 times a power of ten, about `count` of them.
std::vector<double> linear_ticks(double lo, double hi, int count) {
  // Needs hi above lo and a positive count, or the logarithm has no finite value. For 0 to 7.3
  // with count 5, raw is 1.46 and power 1; 1 is too small, so the step is 2 and the ticks are 0,
  // 2, 4 and 6.
  const double raw = (hi - lo) / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * power;
    if (step >= raw) break;
  }
  std::vector<double> ticks;
  // The small tolerances keep a tick that falls on lo or hi but misses it by rounding. Repeated
  // addition can also leave a tiny remainder where zero is meant, which is set to 0.
  for (double t = std::ceil(lo / step - 1e-9) * step; t <= hi + step * 1e-9; t += step) {
    ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
  }
  return ticks;
}

// A range around the values that starts at a round number.
void round_range(double& lo, double& hi) {
  // Equal limits, reversed ones and NaN all end here; equal ones become a range two wide around
  // the value.
  if (!(hi > lo)) {
    lo -= 1;
    hi += 1;
  }
  const auto ticks = linear_ticks(lo, hi, 5);
  // Taking the step from the ticks makes the limits multiples of it: -3.2 to 3.2 has a step of 2
  // and becomes -4 to 4. The tolerances below stop a limit that is already round from moving out
  // by a whole step.
  const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : (hi - lo);
  lo = std::floor(lo / step + 1e-9) * step;
  hi = std::ceil(hi / step - 1e-9) * step;
}

Frame make_frame(double left, double top, double width, double height, double x_lo, double x_hi, bool x_log,
                 double y_lo, double y_hi, bool y_log) {
  // The y axis gets the bottom edge as its low pixel and the top edge as its high one, because
  // SVG's y grows downwards while values grow upwards.
  return {{x_lo, x_hi, x_log, left, left + width}, {y_lo, y_hi, y_log, top + height, top}, left, top, width, height};
}

// Frame, grid, ticks with their labels and the axis titles.
void draw_axes(std::string& svg, const Frame& f, const std::string& x_title, const std::string& y_title,
               bool x_labels) {
  svg += "<rect x=\"" + px(f.left) + "\" y=\"" + px(f.top) + "\" width=\"" + px(f.width) + "\" height=\"" +
         px(f.height) + "\" fill=\"none\" stroke=\"#000\"/>\n";
  const double bottom = f.top + f.height;
  // Major ticks add a grey grid line over the full height, drawn before the black tick so that the
  // tick stays visible on it.
  auto x_tick = [&](double v, bool major, bool label) {
    const double x = f.x.at(v);
    if (major) {
      svg += "<line x1=\"" + px(x) + "\" y1=\"" + px(f.top) + "\" x2=\"" + px(x) + "\" y2=\"" + px(bottom) +
             "\" stroke=\"#ccc\"/>\n";
    }
    svg += "<line x1=\"" + px(x) + "\" y1=\"" + px(bottom) + "\" x2=\"" + px(x) + "\" y2=\"" +
           px(bottom - (major ? 6 : 3)) + "\" stroke=\"#000\"/>\n";
    if (label && x_labels) {
      svg += "<text x=\"" + px(x) + "\" y=\"" + px(bottom + 15) + "\" text-anchor=\"middle\">" + tick_text(v) +
             "</text>\n";
    }
  };
  if (f.x.log) {
    // Goes through whole decades and skips what lies outside. From 0.02 to 5, k runs from -2 to 1,
    // and the ticks kept are 0.02 to 0.09, 0.1 to 0.9 and 1 to 5. The relative tolerance keeps
    // ticks on the limits themselves.
    for (int k = static_cast<int>(std::floor(std::log10(f.x.lo))); k <= static_cast<int>(std::ceil(std::log10(f.x.hi))); ++k) {
      for (int m = 1; m <= 9; ++m) {
        const double v = m * std::pow(10.0, k);
        if (v < f.x.lo * (1 - 1e-9) || v > f.x.hi * (1 + 1e-9)) continue;
        // Grid lines stand at powers of ten only; labels at 1, 2 and 5 times them, as labels for
        // all nine would run into each other.
        x_tick(v, m == 1, m == 1 || m == 2 || m == 5);
      }
    }
  } else {
    for (double v : linear_ticks(f.x.lo, f.x.hi, 8)) x_tick(v, true, true);
  }
  for (double v : linear_ticks(f.y.lo, f.y.hi, 4)) {
    const double y = f.y.at(v);
    svg += "<line x1=\"" + px(f.left) + "\" y1=\"" + px(y) + "\" x2=\"" + px(f.left + f.width) + "\" y2=\"" + px(y) +
           "\" stroke=\"#ccc\"/>\n";
    svg += "<text x=\"" + px(f.left - 6) + "\" y=\"" + px(y + 4) + "\" text-anchor=\"end\">" + tick_text(v) +
           "</text>\n";
  }
  if (x_labels) {
    svg += "<text x=\"" + px(f.left + f.width / 2) + "\" y=\"" + px(bottom + 34) + "\" text-anchor=\"middle\">" +
           escaped(x_title) + "</text>\n";
  }
  // Moving first and rotating second turns the title about its own anchor point, not about the
  // corner of the drawing.
  svg += "<text transform=\"translate(" + px(f.left - 52) + "," + px(f.top + f.height / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">" + escaped(y_title) + "</text>\n";
}

// Dash and marker differ along with the colour, so curves can be told apart in greyscale. kColours
// is used with the same index and needs as many entries.
const Style kStyles[5] = {{"", 1.4, "circle"}, {"7,3", 1.4, "square"}, {"2,2", 1.4, "triangle"},
                         {"9,3,2,3", 1.4, "diamond"}, {"1,3", 1.6, "cross"}};
const char* const kColours[5] = {"#1f4e9a", "#b2182b", "#2f7d32", "#6a3d9a", "#b35806"};

// Shapes are compared by their text, and any name not listed is drawn as a cross. All are centred
// near x, y and unfilled, so the curve shows through.
std::string marker(const char* shape, double x, double y, const char* colour) {
  const std::string c = colour;
  if (std::string(shape) == "circle") {
    return "<circle cx=\"" + px(x) + "\" cy=\"" + px(y) + "\" r=\"3\" fill=\"none\" stroke=\"" + c + "\"/>";
  }
  if (std::string(shape) == "square") {
    return "<rect x=\"" + px(x - 3) + "\" y=\"" + px(y - 3) + "\" width=\"6\" height=\"6\" fill=\"none\" stroke=\"" + c + "\"/>";
  }
  if (std::string(shape) == "triangle") {
    return "<path d=\"M" + px(x) + "," + px(y - 4) + "L" + px(x + 3.5) + "," + px(y + 2.5) + "L" + px(x - 3.5) + "," +
           px(y + 2.5) + "Z\" fill=\"none\" stroke=\"" + c + "\"/>";
  }
  if (std::string(shape) == "diamond") {
    return "<path d=\"M" + px(x) + "," + px(y - 4) + "L" + px(x + 4) + "," + px(y) + "L" + px(x) + "," + px(y + 4) + "L" +
           px(x - 4) + "," + px(y) + "Z\" fill=\"none\" stroke=\"" + c + "\"/>";
  }
  return "<path d=\"M" + px(x - 3) + "," + px(y - 3) + "L" + px(x + 3) + "," + px(y + 3) + "M" + px(x - 3) + "," +
         px(y + 3) + "L" + px(x + 3) + "," + px(y - 3) + "\" stroke=\"" + c + "\"/>";
}

// Pairs xs and ys by index; ys must be at least as long as xs. An empty dash means a solid line.
std::string polyline(const Frame& f, const std::vector<double>& xs, const std::vector<double>& ys, const std::string& stroke,
                     double width, const std::string& dash) {
  std::string points;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i > 0) points += ' ';
    points += px(f.x.at(xs[i])) + "," + px(f.y.at(ys[i]));
  }
  std::string line = "<polyline fill=\"none\" stroke=\"" + stroke + "\" stroke-width=\"" + formatted("%g", width) + "\"";
  if (!dash.empty()) line += " stroke-dasharray=\"" + dash + "\"";
  return line + " points=\"" + points + "\"/>\n";
}

// The viewBox has the same size as the drawing, so one unit is one pixel at natural size. The
// caller must close both the svg and the figure.
std::string svg_open(const char* id, double width, double height, const std::string& title) {
  return "<figure><svg id=\"" + std::string(id) + "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + px(width) +
         "\" height=\"" + px(height) + "\" viewBox=\"0 0 " + px(width) + " " + px(height) +
         "\" font-family=\"sans-serif\" font-size=\"12\" role=\"img\"><title>" + escaped(title) + "</title>\n";
}

// Attributes for text over curves: with the stroke painted first, the white outline lies behind
// the letters and does not eat into them.
const std::string kHalo = "paint-order=\"stroke\" stroke=\"#fff\" stroke-width=\"3\"";

// Rows are 18 apart, so three names give a box 62 high. svg_samples needs an entry for each name,
// already placed by the caller at the height of its row; the text starts 8 past the end of the 36
// wide sample.
std::string legend(double x, double y, const std::vector<std::string>& names, const std::vector<std::string>& svg_samples) {
  std::string svg = "<rect x=\"" + px(x - 8) + "\" y=\"" + px(y - 14) + "\" width=\"210\" height=\"" +
                    px(18.0 * names.size() + 8) + "\" fill=\"#fff\" stroke=\"#999\"/>\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    svg += svg_samples[i];
    svg += "<text x=\"" + px(x + 44) + "\" y=\"" + px(y + 18.0 * i + 4) + "\">" + escaped(names[i]) + "</text>\n";
  }
  return svg;
}

std::string sample_line(double x, double y, const std::string& stroke, double width, const std::string& dash,
                        const char* shape) {
  std::string svg = "<line x1=\"" + px(x) + "\" y1=\"" + px(y) + "\" x2=\"" + px(x + 36) + "\" y2=\"" + px(y) +
                    "\" stroke=\"" + stroke + "\" stroke-width=\"" + formatted("%g", width) + "\"";
  if (!dash.empty()) svg += " stroke-dasharray=\"" + dash + "\"";
  svg += "/>";
  // Half of the sample's length of 36, so the marker sits in its middle. A null shape draws the
  // line alone.
  if (shape != nullptr) svg += marker(shape, x + 18, y, stroke.c_str());
  return svg + "\n";
}

// Written into the page itself, which therefore needs no second file. The break rules keep a
// figure on one printed page and a heading with what follows it; the columns class sets tables
// side by side and wraps them on a narrow screen.
const char* kStyleSheet =
    "body{font-family:sans-serif;max-width:900px;margin:1em auto;color:#000;background:#fff}"
    "h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.4em;border-bottom:1px solid #999}"
    "table{border-collapse:collapse;font-size:.92em}th{text-align:left;font-weight:normal;padding:1px 12px 1px 0}"
    "td{text-align:right;padding:1px 6px;font-variant-numeric:tabular-nums}td+td{text-align:left}"
    "figure{margin:.6em 0;break-inside:avoid}figcaption{font-size:.85em;color:#333}"
    ".columns{display:flex;gap:2em;flex-wrap:wrap}"
    "footer{font-size:.8em;color:#333;margin-top:2em;overflow-wrap:anywhere}"
    "@media print{body{margin:0;max-width:none}h2{break-after:avoid}}";

}  // namespace drawing

}  // namespace synthoseis::kit

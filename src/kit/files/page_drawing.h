// The drawing pieces of the companion's pages: axes with decade and minor
// ticks, polylines, legends and the page's style sheet, shared by the page
// of one run and the page of a suite. Inline SVG and plain HTML text.
#pragma once

#include <string>
#include <vector>

namespace synthoseis::kit::drawing {

std::string px(double value);
std::string escaped(const std::string& text);

struct Axis {
  double lo, hi;
  bool log;
  double px_lo, px_hi;  // pixel positions of lo and hi
  double at(double v) const;
};
struct Frame {
  Axis x, y;
  double left, top, width, height;
};
Frame make_frame(double left, double top, double width, double height, double x_lo, double x_hi, bool x_log,
                 double y_lo, double y_hi, bool y_log);
// A range around the values that starts and ends at round numbers.
void round_range(double& lo, double& hi);
void draw_axes(std::string& svg, const Frame& f, const std::string& x_title, const std::string& y_title,
               bool x_labels = true);

std::string polyline(const Frame& f, const std::vector<double>& xs, const std::vector<double>& ys,
                     const std::string& stroke, double width, const std::string& dash);
std::string svg_open(const char* id, double width, double height, const std::string& title);
std::string legend(double x, double y, const std::vector<std::string>& names, const std::vector<std::string>& svg_samples);
std::string sample_line(double x, double y, const std::string& stroke, double width, const std::string& dash,
                        const char* shape);

extern const char* kStyleSheet;

// The width of a figure, and the left edge and width of its plot.
inline constexpr double kWidth = 860, kLeft = 80, kPlotWidth = 740;

// The curves of a figure, told apart by dash pattern and marker, not by
// colour alone.
struct Style {
  const char* dash;    // "" for a solid line
  double width;
  const char* marker;  // circle, square, triangle, diamond, cross
};
extern const Style kStyles[5];
extern const char* const kColours[5];
std::string marker(const char* shape, double x, double y, const char* colour);

// Labels drawn over curves keep a white outline, so they stay legible.
extern const std::string kHalo;

}  // namespace synthoseis::kit::drawing

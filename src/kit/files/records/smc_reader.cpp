// USGS SMC: 11 text lines, the integer header (48 values in 8 columns of 10
// characters, lines 12-17), the real header (50 values in 5 columns of 15,
// lines 18-27), the comment lines the integer header counts, then the
// samples, in fixed columns where a negative value may touch the one
// before it ("1.1365572E-02-5.7981615E-03").
//
// Line 1 begins with the data type: 1 an uncorrected and 2 a corrected
// accelerogram; 0 (unknown) is read only where a text or comment line says
// the series is an acceleration (files converted from other formats carry
// it). Integer field 16 is the number of comment lines and 17 the number of
// samples; real field 2 is the sample rate [samples/s]. Field 1 of each
// header is the value that marks a field as undefined (-32768, 1.7E+38).
// The samples are in cm/s2, the format's unit of acceleration.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/files/records/record_readers.h"
#include "kit/files/records/record_text.h"

namespace synthoseis::kit::records::detail {

namespace {

constexpr std::size_t kTextLines = 11;
constexpr std::size_t kIntegerLines = 6, kIntegersPerLine = 8, kIntegerWidth = 10;
constexpr std::size_t kRealLines = 10, kRealsPerLine = 5, kRealWidth = 15;
constexpr std::size_t kFirstIntegerLine = kTextLines + 1, kFirstRealLine = kFirstIntegerLine + kIntegerLines;

bool next_header_line(LineCursor& lines, std::string_view& line, const char* part) {
  if (!lines.next(line)) {
    refuse(lines.number(), std::string("the file ends within the ") + part + " of an SMC file");
  }
  return true;
}

// The fields of a fixed-column header line.
std::vector<std::string_view> fixed_fields(std::string_view line, std::size_t count, std::size_t width,
                                           std::size_t number) {
  std::vector<std::string_view> fields;
  for (std::size_t k = 0; k < count; ++k) {
    const std::string_view field = k * width < line.size() ? trim_blanks(line.substr(k * width, width)) : std::string_view();
    if (field.empty()) {
      refuse(number, "header field " + std::to_string(k + 1) + " of this line (columns " +
                         std::to_string(k * width + 1) + "-" + std::to_string((k + 1) * width) + ") is empty");
    }
    fields.push_back(field);
  }
  return fields;
}

long long read_integer(std::string_view field, std::size_t line) {
  const bool negative = !field.empty() && field.front() == '-';
  const std::uint64_t magnitude = read_count(negative ? field.substr(1) : field, line, "integer header field");
  if (magnitude > (1ull << 62)) refuse(line, "integer header field " + shown(field) + " is out of range");
  return negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
}

}  // namespace

ParsedRecord read_smc(std::string_view text, const ReadOptions&) {
  ParsedRecord parsed;
  parsed.provenance.format = "USGS SMC";
  LineCursor lines(text);
  std::string_view line;
  bool says_acceleration = false;
  auto keep = [&](std::string_view kept) {
    if (upper(kept).find("ACCELERATION") != std::string::npos) says_acceleration = true;
    const std::string_view plain = trim_blanks(kept);
    if (!plain.empty() && plain != "*") parsed.provenance.header.emplace_back(kept);
  };

  next_header_line(lines, line, "text header");
  std::vector<std::string_view> words;
  blank_fields(line, words);
  if (words.empty()) refuse(1, "line 1 of an SMC file begins with its data type (1 or 2: an accelerogram)");
  const std::uint64_t data_type = read_count(words[0], 1, "data type");
  const std::string type_text(trim_blanks(line.substr(static_cast<std::size_t>(words[0].data() - line.data()) + words[0].size())));
  if (data_type != 0 && data_type != 1 && data_type != 2) {
    refuse(1, "data type " + std::to_string(data_type) + " " + shown(type_text) + " is not an accelerogram (1 or 2)");
  }
  keep(line);
  for (std::size_t i = 1; i < kTextLines; ++i) {
    next_header_line(lines, line, "text header");
    keep(line);
  }

  std::vector<long long> integers;
  for (std::size_t i = 0; i < kIntegerLines; ++i) {
    next_header_line(lines, line, "integer header");
    for (std::string_view field : fixed_fields(line, kIntegersPerLine, kIntegerWidth, lines.number())) {
      integers.push_back(read_integer(field, lines.number()));
    }
  }
  std::vector<double> reals;
  for (std::size_t i = 0; i < kRealLines; ++i) {
    next_header_line(lines, line, "real header");
    for (std::string_view field : fixed_fields(line, kRealsPerLine, kRealWidth, lines.number())) {
      reals.push_back(read_number(field, lines.number()));
    }
  }
  // Field n (1-based) of a header and the line it is on.
  auto integer_line = [](std::size_t n) { return kFirstIntegerLine + (n - 1) / kIntegersPerLine; };
  const long long undefined_integer = integers[0];
  const double undefined_real = reals[0];
  const long long comments = integers[15], count = integers[16];
  if (comments == undefined_integer || comments < 0) {
    refuse(integer_line(16), "the number of comment lines (integer header field 16) is " + std::to_string(comments));
  }
  if (count == undefined_integer || count <= 0) {
    refuse(integer_line(17), "the number of samples (integer header field 17) is " + std::to_string(count) +
                                 ": the record has no samples");
  }
  const double rate = reals[1];
  if (rate == undefined_real || !(rate > 0)) {
    refuse(kFirstRealLine, "the sample rate (real header field 2) " + number_text(rate) +
                               " is not a positive number of samples per second");
  }
  // The sample interval, correctly rounded from the rate: 50 samples/s is
  // the double nearest 0.02 s.
  parsed.step = 1.0 / rate;
  parsed.step_line = kFirstRealLine;
  parsed.step_from = "the sample rate " + number_text(rate) + "/s on line " + std::to_string(kFirstRealLine);

  for (long long i = 0; i < comments; ++i) {
    if (!lines.next(line)) {
      refuse(lines.number(), "the file ends within its " + std::to_string(comments) +
                                 " comment lines (integer header field 16)");
    }
    keep(line);
  }
  if (data_type == 0 && !says_acceleration) {
    refuse(1, "data type 0 " + shown(type_text) + " and no header or comment line says the series is an acceleration");
  }
  if (data_type == 0) parsed.provenance.notes.push_back("data type 0 (unknown): read as acceleration, as its header says");
  parsed.format_unit = AccelerationUnit::cm_per_s2;
  parsed.unit_from = "the SMC format (cm/s2)";

  const std::uint64_t samples = static_cast<std::uint64_t>(count);
  Component component;
  component.samples.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(samples, lines.remaining() / 2 + 1)));
  std::vector<std::string_view> fields;
  std::size_t last_line = lines.number();
  while (lines.next(line)) {
    column_number_fields(line, fields);
    if (fields.empty()) continue;
    last_line = lines.number();
    for (std::string_view field : fields) {
      if (component.samples.size() == samples) {
        refuse(lines.number(), "more values than the " + std::to_string(samples) +
                                   " samples of integer header field 17 (value " + shown(field) + " is one too many)");
      }
      component.samples.push_back(read_number(field, lines.number()));
    }
  }
  if (component.samples.size() < samples) {
    refuse(last_line, "the data ends after " + std::to_string(component.samples.size()) + " of the " +
                          std::to_string(samples) + " samples of integer header field 17: the file is cut short");
  }
  parsed.last_line = last_line;
  parsed.components.push_back(std::move(component));
  return parsed;
}

}  // namespace synthoseis::kit::records::detail

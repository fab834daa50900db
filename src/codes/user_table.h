// A target spectrum given by the engineer as a table of period and value
// (pseudo-acceleration or pseudo-velocity), read from CSV text and checked:
// periods increasing, values positive. As a spectrum it is a chain of
// straight pieces between the rows, the way the program reads a sparse
// target; its zero-period value is a row at T = 0, a value given beside the
// table, or the first piece carried straight on to T = 0 when it rises.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codes/code_spectrum.h"

namespace synthoseis::codes {

enum class TableKind { pseudo_acceleration, pseudo_velocity };

struct TableRows {
  std::vector<double> periods, values;
  std::vector<int> lines;  // the text line of each row, counted from 1
};

struct TableText {
  TableRows rows;
  std::string reason;  // why the text is not a table ("" when it is)
};

// Rows of "period, value", separated by a comma, semicolon, tab or blanks.
// Blank lines and lines starting with '#' are skipped, and so are lines of
// text before the first row (a header).
TableText read_table_csv(std::string_view text);

// The table in the unit of its values (pseudo-velocities are turned into
// pseudo-accelerations, 2*pi*V/T). zero_period, when given, is the peak
// ground acceleration in the acceleration unit of the values.
CodeResult table_spectrum(const TableRows& rows, TableKind kind, double damping,
                          std::optional<double> zero_period);

}  // namespace synthoseis::codes

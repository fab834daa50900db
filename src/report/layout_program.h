// The parsed form of a layout template and the interpreter that applies it
// to values on one report line. Shared by the template writers of this
// folder; callers outside it use report/layout.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "report/layout.h"
#include "report/number_edit.h"

namespace synthoseis {

// The items of a template with its repeat groups and repeated literals
// expanded, in the order they are acted on.
struct LayoutTemplate::Program {
  enum class Op : std::uint8_t {
    kLiteral,     // text of the literal pool at [offset, offset + length)
    kSlash,       // end the line
    kSkip,        // nX: width = n
    kTab,         // Tn: width = n
    kTextWhole,   // A
    kTextField,   // Aw
    kInteger,     // Iw
    kFixed,       // Fw.d
    kExponent,    // Ew.d
    kGeneral,     // Gw.d
  };
  struct Item {
    Op op;
    int width = 0;
    int digits = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };

  std::vector<Item> items;
  std::string literals;
  // Where the template starts again when values remain at its end: the
  // first item of the last group at the outer level, or the start.
  std::size_t reversion = 0;
  bool has_data_after_reversion = false;
  std::string source;
};

namespace layout_detail {

inline bool is_data(LayoutTemplate::Program::Op op) {
  return op >= LayoutTemplate::Program::Op::kTextWhole;
}

// The line being built: its characters up to the high-water mark, and the
// 0-based column where the next character goes.
struct LineState {
  std::string& line;
  int position;
};

// Writes `text` at the current position: columns skipped to the right are
// blanked, characters already there after a move to the left are replaced.
inline void place_text(LineState& state, std::string_view text) {
  const auto at = static_cast<std::size_t>(state.position);
  std::string& line = state.line;
  if (at == line.size()) {
    line.append(text);
  } else {
    if (at + text.size() > line.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
  }
  state.position += static_cast<int>(text.size());
}

[[noreturn]] inline void wrong_kind(const LayoutTemplate::Program& program, const char* expected) {
  throw std::logic_error("layout template " + program.source + ": value is not " + expected);
}

inline void edit_value(const LayoutTemplate::Program& program,
                       const LayoutTemplate::Program::Item& item, const FormatValue& value,
                       std::string& out) {
  using Op = LayoutTemplate::Program::Op;
  switch (item.op) {
    case Op::kInteger:
      if (value.kind() != FormatValue::Kind::kInteger) wrong_kind(program, "an integer");
      edit_integer(out, value.integer(), item.width);
      return;
    case Op::kFixed:
      if (value.kind() != FormatValue::Kind::kReal) wrong_kind(program, "a real");
      edit_fixed(out, value.real(), item.width, item.digits);
      return;
    case Op::kExponent:
      if (value.kind() != FormatValue::Kind::kReal) wrong_kind(program, "a real");
      edit_exponent(out, value.real(), item.width, item.digits);
      return;
    case Op::kGeneral:
      if (value.kind() != FormatValue::Kind::kReal) wrong_kind(program, "a real");
      edit_general(out, value.real(), item.width, item.digits);
      return;
    default:
      return;
  }
}

// Applies the program to the values, starting from the line state given.
// Every finished line is handed to end_line(line), which must leave the
// line empty; the last line is left in `state` for the caller to end or
// keep open.
template <class EndLine>
void run_program(const LayoutTemplate::Program& program, std::span<const FormatValue> values,
                 LineState& state, std::string& scratch, EndLine&& end_line) {
  using Op = LayoutTemplate::Program::Op;
  const auto& items = program.items;
  std::size_t next_value = 0;
  std::size_t i = 0;
  for (;;) {
    if (i == items.size()) {
      if (next_value == values.size()) return;
      if (!program.has_data_after_reversion) {
        throw std::logic_error("layout template " + program.source +
                               ": more values than data descriptors");
      }
      end_line(state.line);
      state.position = 0;
      i = program.reversion;
      continue;
    }
    const auto& item = items[i++];
    switch (item.op) {
      case Op::kLiteral:
        place_text(state, std::string_view(program.literals).substr(item.offset, item.length));
        break;
      case Op::kSlash:
        end_line(state.line);
        state.position = 0;
        break;
      case Op::kSkip:
        state.position += item.width;
        break;
      case Op::kTab:
        state.position = item.width - 1;
        break;
      case Op::kTextWhole:
      case Op::kTextField: {
        if (next_value == values.size()) return;
        const FormatValue& value = values[next_value++];
        if (value.kind() != FormatValue::Kind::kText) wrong_kind(program, "a text");
        std::string_view text = value.text();
        if (item.op == Op::kTextField) {
          const auto width = static_cast<std::size_t>(item.width);
          if (text.size() < width) {
            // Right-justified: the padding blanks are part of the field.
            scratch.assign(width - text.size(), ' ');
            scratch.append(text);
            place_text(state, scratch);
            break;
          }
          text = text.substr(0, width);
        }
        place_text(state, text);
        break;
      }
      default: {
        if (next_value == values.size()) return;
        const FormatValue& value = values[next_value++];
        if (static_cast<std::size_t>(state.position) == state.line.size()) {
          const std::size_t before = state.line.size();
          edit_value(program, item, value, state.line);
          state.position += static_cast<int>(state.line.size() - before);
        } else {
          scratch.clear();
          edit_value(program, item, value, scratch);
          place_text(state, scratch);
        }
        break;
      }
    }
  }
}

}  // namespace layout_detail

}  // namespace synthoseis

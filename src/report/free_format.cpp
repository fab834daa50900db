#include "report/free_format.h"

#include "report/layout_program.h"
#include "report/number_edit.h"
#include "report/report_stream.h"

namespace synthoseis {

namespace {

// The items after the line's leading blank.
void free_text(std::string& text, std::span<const FreeItem> items) {
  text.assign(1, ' ');
  bool previous_was_text = false;
  bool first = true;
  for (const FreeItem& item : items) {
    const bool is_text = item.kind() == FormatValue::Kind::kText;
    // Texts follow each other directly so that a message split into pieces
    // reads as one; numbers are kept apart by a blank.
    if (!first && !(is_text && previous_was_text)) text.push_back(' ');
    switch (item.kind()) {
      case FormatValue::Kind::kText:
        text.append(item.text());
        break;
      case FormatValue::Kind::kInteger:
        edit_free_integer(text, item.integer());
        break;
      case FormatValue::Kind::kReal:
        edit_free_real(text, item.real());
        break;
    }
    previous_was_text = is_text;
    first = false;
  }
}

}  // namespace

std::string FREE_LINE_TEXT(std::span<const FreeItem> items) {
  std::string text;
  if (!items.empty()) free_text(text, items);
  return text;
}

void WRITE_FREE(std::span<const FreeItem> items) {
  ReportStream& stream = current_report();
  thread_local std::string line;
  thread_local std::string text;
  line.clear();
  int position = 0;
  stream.take_open_line(line, position);
  // With no items the write only ends the line: an open one as it stands,
  // otherwise an empty one.
  if (!items.empty()) {
    free_text(text, items);
    layout_detail::LineState state{line, position};
    layout_detail::place_text(state, text);
  }
  line.push_back('\n');
  stream.append(line);
  line.clear();
}

void WRITE_FREE(std::initializer_list<FreeItem> items) {
  WRITE_FREE(std::span<const FreeItem>(items.begin(), items.size()));
}

}  // namespace synthoseis

/*
 * Sends each line of a warning to the report, then keeps the same lines, stripped of outer blanks,
 * as one entry in the caller's list.
 */
#include "report/run_warnings.h"

namespace synthoseis {

void WRITE_WARNING(std::initializer_list<std::initializer_list<FreeItem>> lines, RunWarnings& kept) {
  RunWarning warning;
  for (const std::initializer_list<FreeItem>& items : lines) {
    const std::span<const FreeItem> line(items.begin(), items.size());
    WRITE_FREE(line);
    std::string text = FREE_LINE_TEXT(line);
    const std::size_t first = text.find_first_not_of(' ');
    text.erase(0, first == std::string::npos ? text.size() : first);
    // For an all-blank line npos + 1 wraps to 0, so the kept text is empty.
    text.erase(text.find_last_not_of(' ') + 1);
    warning.lines.push_back(std::move(text));
  }
  kept.push_back(std::move(warning));
}

}  // namespace synthoseis

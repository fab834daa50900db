// Layout templates: the parenthesised notation that places every report
// line ("(T11, A45, 1X, A, 1X, A)", "(/, 80('*'))", ...), parsed once and
// applied to lists of values.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace synthoseis {

// One value handed to a template: a text (fixed length, trailing blanks
// included), a 32-bit integer or a 64-bit real.
class FormatValue {
 public:
  enum class Kind { kText, kInteger, kReal };

  FormatValue(std::string_view text) : kind_(Kind::kText), text_(text) {}
  FormatValue(const char* text) : kind_(Kind::kText), text_(text) {}
  FormatValue(const std::string& text) : kind_(Kind::kText), text_(text) {}
  FormatValue(std::int32_t value) : kind_(Kind::kInteger), integer_(value) {}
  FormatValue(double value) : kind_(Kind::kReal), real_(value) {}

  Kind kind() const { return kind_; }
  std::string_view text() const { return text_; }
  std::int32_t integer() const { return integer_; }
  double real() const { return real_; }

 private:
  Kind kind_;
  std::string_view text_;
  std::int32_t integer_ = 0;
  double real_ = 0.0;
};

// A parsed layout template. Parsing a template is done once; a template
// that does not parse is a programming error (std::logic_error).
class LayoutTemplate {
 public:
  LayoutTemplate(std::string_view text);
  LayoutTemplate(const char* text) : LayoutTemplate(std::string_view(text)) {}
  ~LayoutTemplate();
  LayoutTemplate(LayoutTemplate&&) noexcept;
  LayoutTemplate& operator=(LayoutTemplate&&) noexcept;

  struct Program;  // the parsed items (internal)
  const Program& program() const { return *program_; }

 private:
  std::unique_ptr<Program> program_;
};

// Applies the template to the values and writes the resulting line or lines
// to the current report stream. With advancing false the last line is left
// open and the next write continues it.
void WRITE_LINE(const LayoutTemplate& layout,
                std::span<const FormatValue> values = {},
                bool advancing = true);
void WRITE_LINE(const LayoutTemplate& layout,
                std::initializer_list<FormatValue> values,
                bool advancing = true);

// The same editing into an 80-character text instead of the report (the
// first line the template produces, blank-padded or cut to 80 characters).
std::string EDIT_TO_TEXT(const LayoutTemplate& layout, const FormatValue& value);
std::string EDIT_TO_TEXT(const LayoutTemplate& layout, std::span<const FormatValue> values);

}  // namespace synthoseis

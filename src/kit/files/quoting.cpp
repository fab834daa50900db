/*
 * Puts free text into the quoting of one target format, or says why that format cannot carry it.
 * The Tcl, shell, sbatch and CSV writers work byte by byte, which leaves UTF-8 names whole because
 * bytes below 0x80 never occur inside a longer sequence; the page and UTF-8 functions step by
 * whole sequences through utf8_sequence. A refusal is a phrase starting with a verb, ready to
 * follow the name of the thing refused, and "" means the text fits. The writers do not call the
 * refusals themselves, so a caller asks for the refusal before it writes.
 */
#include "kit/files/quoting.h"

#include <cstdio>

namespace synthoseis::kit {

namespace {

// The length of the UTF-8 sequence that starts at text[i], or 0 when the
// bytes there are not one (a stray continuation byte, a cut sequence, an
// overlong form, a surrogate, a code point beyond U+10FFFF).
std::size_t utf8_sequence(std::string_view text, std::size_t i) {
  // Plain char may be signed; without the cast a byte from 0x80 up would be negative.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  char32_t code = 0;
  // 0xC0 and 0xC1 could only begin overlong forms, so two-byte leads start at 0xC2 and the
  // overlong test below needs no two-byte case.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    return 0;
  }
  // Tested before the loop, which would otherwise read past the end of a cut sequence.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF) return 0;
  return length;
}

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The Tcl backslash escapes shared by a word and a comment; `braces` also
// escapes { and }.
std::string tcl_escaped(std::string_view text, bool braces) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      // These continue the for loop, not the switch, so a character handled here skips the control
      // test below.
      case '$': case '[': case ']': case '\\': case '"': out += '\\'; out += ch; continue;
      case '{': case '}':
        if (braces) out += '\\';
        out += ch;
        continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (is_control(c)) {
      // Three octal digits: Tcl reads at most three, so a digit after the
      // escape stays a digit.
      char octal[5];
      // Five bytes hold the backslash, three digits and the terminating NUL: 0x1B becomes \033.
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else {
      out += ch;
    }
  }
  return out;
}

std::string control_refusal(std::string_view text, std::string_view what) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Line breaks are control characters too, so they are tested first to get the more precise
    // message.
    if (c == '\n' || c == '\r') return "holds a line break, which " + std::string(what) + " cannot carry";
    if (is_control(c)) return "holds a control character, which " + std::string(what) + " cannot carry";
  }
  return "";
}

}  // namespace

std::string tcl_word(std::string_view text) { return '"' + tcl_escaped(text, false) + '"'; }

std::string tcl_comment_text(std::string_view text) { return tcl_escaped(text, true); }

std::string shell_word(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      // it's becomes 'it'\''s', which the shell joins into one word.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string shell_refusal(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return "holds a NUL byte, which no command-line word can carry";
  return "";
}

std::string sbatch_refusal(std::string_view text) {
  std::string refusal = control_refusal(text, "an #SBATCH directive");
  if (!refusal.empty()) return refusal;
  if (text.find('"') != std::string_view::npos) return "holds a double quote, which an #SBATCH directive cannot carry";
  return "";
}

std::string sbatch_filename(std::string_view path) {
  std::string out = "\"";
  for (const char c : path) {
    out += c;
    // run%j.out is written as "run%%j.out", so sbatch keeps the %j as text.
    if (c == '%') out += '%';
  }
  return out + '"';
}

// Nothing is escaped here, so the text must have passed sbatch_refusal.
std::string sbatch_value(std::string_view text) { return '"' + std::string(text) + '"'; }

std::string html_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_sequence(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so a valid character right after a bad byte is kept. A
      // three-byte sequence cut after two bytes gives two U+FFFD.
      ++i;
      continue;
    }
    if (length == 1) {
      switch (text[i]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += text[i];
      }
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

std::string csv_field(std::string_view text) {
  // The empty test comes before front() and back(), which need at least one character.
  const bool plain = text.find_first_of(",\"\r\n") == std::string_view::npos &&
                     (text.empty() || (text.front() != ' ' && text.back() != ' '));
  if (plain) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    // A field 5" pipe is written as "5"" pipe".
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_sequence(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string utf8_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_sequence(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string header_line_refusal(std::string_view text) { return control_refusal(text, "a header line"); }

}  // namespace synthoseis::kit

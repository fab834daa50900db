/*
 * Reduces the deck's length unit to a plain name and builds bracketed header labels from it.
 * export_unit gives the name, or a refusal with the name left empty, and the two unit_label forms
 * append what the quantity needs.
 */
#include "kit/files/units.h"

#include "kit/run/text_fields.h"

namespace synthoseis::kit {

namespace {

// Keeps to ASCII whatever the locale. A comma is refused too, which would split a field of a CSV
// header holding the label.
bool is_unit_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

}  // namespace

ExportUnit export_unit(const DeckValues& deck) {
  ExportUnit unit;
  // The unit as the program labels lengths: "[cm]" from "cm" or "[cm]".
  std::string label = trimmed(deck.UNIT_DISP);
  // Only a matching pair comes off here. "[cm" keeps its bracket in label and loses it in plain,
  // and that difference raises the warning below.
  if (label.size() >= 2 && label.front() == '[' && label.back() == ']') label = label.substr(1, label.size() - 2);
  std::string plain;
  for (char c : label) {
    if (c != '[' && c != ']' && c != ' ') plain += c;
  }
  for (char c : plain) {
    // "m/s" stops here at the slash, with length still empty.
    if (!is_unit_character(c)) {
      unit.refusal = "the deck's length unit \"" + trimmed(deck.LENGTH_UNIT) +
                     "\" cannot name the files' units; write a plain unit such as m or cm";
      return unit;
    }
  }
  if (plain != label) {
    unit.warning = "the deck's length unit \"" + trimmed(deck.LENGTH_UNIT) + "\" is read by the program as \"" +
                   label + "\"; the files name it \"" + plain + "\"";
  }
  unit.length = plain;
  return unit;
}

std::string unit_label(const std::string& length, const char* suffix) {
  return length.empty() ? std::string("[-]") : "[" + length + suffix + "]";
}

std::string unit_label(const std::string& length, MeasureUnit unit) {
  switch (unit) {
    case MeasureUnit::acceleration: return unit_label(length, "/s2");
    case MeasureUnit::velocity: return unit_label(length, "/s");
    case MeasureUnit::length: return unit_label(length, "");
    // Seconds do not depend on the deck's length unit, so they leave the switch for the fixed
    // label.
    case MeasureUnit::seconds: break;
  }
  return "[s]";
}

}  // namespace synthoseis::kit

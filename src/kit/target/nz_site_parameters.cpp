/*
 * Turns the text of a JSON or CSV file into a list of checked sites, or into one refusal with a
 * key and a reason. Both readers share the checks on location, class and number. A failed check
 * throws a Refusal from whatever depth it is at; the reader that was called catches it, drops the
 * sites gathered so far and hands back the key and reason. A caller therefore gets the whole list
 * or no site at all, and tells the two apart with ok().
 */
#include "kit/target/nz_site_parameters.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "kit/target/json_input.h"

namespace synthoseis::kit {

namespace {

using nlohmann::json;

// The site classes of TS 1170.5 (not confirmed against the standard's text).
constexpr std::string_view kSiteClasses[] = {"I", "II", "III", "IV", "V", "VI", "VII"};

// The columns and keys of a site, as the file names them.
constexpr std::string_view kLocation = "location", kSiteClass = "site_class";
// These serve both as JSON keys and as CSV header names. number_of maps each to its field and
// read_nz_sites_csv picks out entries 0 to 3 by index, so a fifth name needs a change in both.
constexpr std::string_view kNumbers[] = {"pga", "sas", "tc", "td"};
constexpr std::size_t kLongestLocation = 40;

// Not derived from std::exception, so a handler for that type does not catch it; the two readers
// catch it by its own type.
struct Refusal {
  std::string key, reason;
};

[[noreturn]] void refuse(std::string key, std::string reason) { throw Refusal{std::move(key), std::move(reason)}; }

// A name other than the first three falls through to td, so callers must pass a name that is in
// kNumbers.
double& number_of(NzSite& site, std::string_view name) {
  if (name == "pga") return site.pga;
  if (name == "sas") return site.sas;
  if (name == "tc") return site.tc;
  return site.td;
}

// A location goes into a deck's title: a short line of letters, digits,
// blanks and plain punctuation.
void check_location(const std::string& location, const std::string& key) {
  bool plain = location.size() <= kLongestLocation;
  for (char c : location) {
    // std::isalnum is undefined for a negative char, which a byte above 127 becomes where char is
    // signed; hence the cast.
    plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' ||
                      std::string_view("-.,'()/").find(c) != std::string_view::npos);
  }
  if (!plain) {
    refuse(key, "not a location of up to " + std::to_string(kLongestLocation) +
                    " letters, digits, blanks and the marks - . , ' ( ) /");
  }
}

void check_site_class(const std::string& name, const std::string& key) {
  if (!is_nz_site_class(name)) refuse(key, "site class \"" + name + "\" is not one of I, II, III, IV, V, VI, VII");
}

void check_number(double value, const std::string& key) {
  if (!std::isfinite(value)) refuse(key, "not a finite number");
}

NzSite site_from_json(const json& object, const std::string& where) {
  if (!object.is_object()) refuse(where, "not an object");
  NzSite site;
  site.where = where;
  // Gives keys such as "sites[2].pga" for a site in the array and plain "pga" for a site object on
  // its own.
  const std::string prefix = where.empty() ? "" : where + ".";
  // The location is optional: a missing key and a null both leave it "". A null site_class, by
  // contrast, is refused as not a text.
  if (const auto found = object.find(kLocation); found != object.end() && !found->is_null()) {
    if (!found->is_string()) refuse(prefix + std::string(kLocation), "not a text");
    site.location = found->get<std::string>();
    check_location(site.location, prefix + std::string(kLocation));
  }
  const auto site_class = object.find(kSiteClass);
  if (site_class == object.end()) refuse(prefix + std::string(kSiteClass), "missing");
  if (!site_class->is_string()) refuse(prefix + std::string(kSiteClass), "not a text");
  site.site_class = site_class->get<std::string>();
  check_site_class(site.site_class, prefix + std::string(kSiteClass));
  for (std::string_view name : kNumbers) {
    const std::string key = prefix + std::string(name);
    const auto found = object.find(name);
    if (found == object.end()) refuse(key, "missing");
    if (!found->is_number()) refuse(key, "not a number");
    number_of(site, name) = found->get<double>();
    check_number(number_of(site, name), key);
  }
  return site;
}

// One line of CSV split at its commas; a field may be in double quotes, a
// quote inside doubled.
std::vector<std::string> fields_of(std::string_view line, const std::string& where) {
  // Starting with one empty field makes the count one more than the separating commas: "a,,b"
  // gives three fields, the middle one empty, and a comma at the end adds an empty last field.
  std::vector<std::string> fields(1);
  bool quoted = false, was_quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        // Steps over the second quote of the pair, which would otherwise be taken as the closing
        // one.
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"' && !was_quoted && fields.back().find_first_not_of(' ') == std::string::npos) {
      // Blanks before the opening quote are dropped. A quote that follows other text in an
      // unquoted field does not open anything and is kept as a character.
      fields.back().clear();
      quoted = was_quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
      was_quoted = false;
    } else if (!(was_quoted && c == ' ')) {
      // Between a closing quote and the next comma just blanks may stand: "a" followed by a blank
      // passes, "a"b is refused.
      if (was_quoted) refuse(where, "text after a closing quote");
      fields.back() += c;
    }
  }
  if (quoted) refuse(where, "a quote is not closed");
  for (std::string& field : fields) {
    const std::size_t first = field.find_first_not_of(' ');
    field = first == std::string::npos ? "" : field.substr(first, field.find_last_not_of(' ') - first + 1);
  }
  return fields;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

double csv_number(const std::string& text, const std::string& key) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // std::from_chars stops at the first character it cannot use, so ptr must have reached the end:
  // "0.5g" is refused, not read as 0.5. It does accept "inf" and "nan", which check_number then
  // refuses.
  if (text.empty() || error != std::errc() || ptr != end) refuse(key, "\"" + text + "\" is not a number");
  check_number(value, key);
  return value;
}

}  // namespace

bool is_nz_site_class(std::string_view name) {
  return std::find(std::begin(kSiteClasses), std::end(kSiteClasses), name) != std::end(kSiteClasses);
}

NzSitesRead read_nz_sites_json(std::string_view text) {
  NzSitesRead read;
  json top;
  read.reason = parsed_json(text, top);
  if (!read.ok()) return read;
  try {
    if (!top.is_object()) refuse("", "not a JSON object of site parameters");
    const auto sites = top.find("sites");
    if (sites == top.end()) {
      read.sites.push_back(site_from_json(top, ""));
    } else {
      if (!sites->is_array()) refuse("sites", "not an array of sites");
      if (sites->empty()) refuse("sites", "no site");
      for (std::size_t i = 0; i < sites->size(); ++i) {
        read.sites.push_back(site_from_json((*sites)[i], "sites[" + std::to_string(i) + "]"));
      }
    }
  } catch (const Refusal& refusal) {
    // Sites read before the faulty one are discarded, so a refused file never yields a partial
    // list.
    read = NzSitesRead{};
    read.key = refusal.key;
    read.reason = refusal.reason;
  }
  return read;
}

NzSitesRead read_nz_sites_csv(std::string_view text) {
  NzSitesRead read;
  try {
    std::vector<std::string> header;
    std::size_t start = 0;
    for (int number = 1; start < text.size(); ++number) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      const std::string where = "line " + std::to_string(number);
      // The blank test comes first because front() must not be called on an empty line. A '#'
      // marks a comment in the first column only.
      if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#') continue;
      std::vector<std::string> fields = fields_of(line, where);
      if (header.empty()) {
        // Column names match in either case ("PGA"), but the site classes below them do not: "iv"
        // is refused.
        for (std::string& field : fields) header.push_back(lower(field));
        for (std::string_view name : {kSiteClass, kNumbers[0], kNumbers[1], kNumbers[2], kNumbers[3]}) {
          if (std::find(header.begin(), header.end(), name) == header.end()) {
            refuse(where, "the header names no column " + std::string(name) +
                              " (it needs site_class, pga, sas, tc and td)");
          }
        }
        continue;
      }
      if (fields.size() != header.size()) {
        refuse(where, std::to_string(fields.size()) + " fields under a header of " + std::to_string(header.size()));
      }
      NzSite site;
      site.where = where;
      for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string key = where + ": " + header[i];
        if (header[i] == kLocation) {
          site.location = fields[i];
          check_location(site.location, key);
        } else if (header[i] == kSiteClass) {
          site.site_class = fields[i];
          check_site_class(site.site_class, key);
        } else if (std::find(std::begin(kNumbers), std::end(kNumbers), header[i]) != std::end(kNumbers)) {
          number_of(site, header[i]) = csv_number(fields[i], key);
        }
      }
      read.sites.push_back(std::move(site));
    }
    if (header.empty()) refuse("", "no header line naming site_class, pga, sas, tc and td");
    if (read.sites.empty()) refuse("", "no site below the header");
  } catch (const Refusal& refusal) {
    read = NzSitesRead{};
    read.key = refusal.key;
    read.reason = refusal.reason;
  }
  return read;
}

}  // namespace synthoseis::kit

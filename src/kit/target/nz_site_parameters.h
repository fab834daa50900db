// TS 1170.5 site parameters from a file, for `target nz-ts1170.5
// --site-json FILE` or `--site-csv FILE`: per location and site class, the
// peak ground acceleration PGA and the plateau Sa,s [g], and the corner
// periods Tc and Td [s]. The shape is the companion's own (docs/targets.md):
//
//   JSON  {"sites": [{"location": "Wellington", "site_class": "IV",
//                     "pga": 0.55, "sas": 1.3, "tc": 0.6, "td": 3.0}, ...]}
//         or one such site object on its own;
//   CSV   a header naming the columns location, site_class, pga, sas, tc,
//         td (in any order, location optional, other columns ignored),
//         then one site a line; blank and '#' lines skipped.
//
// Other keys and columns are ignored. Refusals name the key or line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace synthoseis::kit {

struct NzSite {
  std::string location;    // "" when the file gives none
  std::string site_class;  // I to VII
  double pga = 0, sas = 0;  // g
  double tc = 0, td = 0;    // s
  std::string where;        // "sites[2]", "line 4": where the file holds it
};

struct NzSitesRead {
  std::vector<NzSite> sites;
  std::string key;     // "sites[2].pga", "line 4: pga"; "" for the file as a whole
  std::string reason;  // "" when read
  bool ok() const { return reason.empty(); }
  std::string message() const { return key.empty() ? reason : key + ": " + reason; }
};

NzSitesRead read_nz_sites_json(std::string_view text);
NzSitesRead read_nz_sites_csv(std::string_view text);

// The site classes a file may name: I, II, III, IV, V, VI, VII.
bool is_nz_site_class(std::string_view name);

}  // namespace synthoseis::kit

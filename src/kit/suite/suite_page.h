// The page of a suite: every rule checked on the suite as it is now, each
// with its verdict table; a panel of spectra per component kind (the
// members of single motions, or H1, H2 and V of sets) with its own target,
// members and mean, and one per set spectrum a rule judged (RotD100,
// SRSS), each with the rules' bounds over their bands; the table of
// records with every member's warnings, the correlation of the components
// and the delivered files with their SHA-256.
#pragma once

#include <string>
#include <vector>

namespace synthoseis::kit {

// The page from the checks' JSON (check_files.h), the last check first;
// each must have passed check_json_problem.
std::string suite_page(const std::vector<std::string>& check_jsons);

}  // namespace synthoseis::kit

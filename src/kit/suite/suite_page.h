// The page of a suite: every member's spectrum in grey, their mean, the
// target and the band of the last check's rule, with its verdict table.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace synthoseis::kit {

// The page from what the last check wrote (DIR/check/last.json).
std::string suite_page(const std::string& check_json);

}  // namespace synthoseis::kit

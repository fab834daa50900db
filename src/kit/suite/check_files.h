// The files of a check, each a writer of the one check value: the spectra
// and ratios (RULE.csv), the verdict (RULE.txt, also printed), the whole
// check for the page and for a later look (RULE.json, last.json), and the
// table of records (records.csv).
#pragma once

#include <string>

#include "kit/suite/suite_check.h"

namespace synthoseis::kit {

std::string check_csv(const SuiteCheck& check);
std::string check_verdict_text(const SuiteCheck& check);
std::string check_json(const SuiteCheck& check);
std::string records_csv(const SuiteCheck& check);

}  // namespace synthoseis::kit

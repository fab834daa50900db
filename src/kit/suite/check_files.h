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
std::string records_csv(const SuiteCheck& check);

// The check's JSON, closed by its seal: the SHA-256 of the text before it,
// so that a file changed after the check wrote it is known.
inline constexpr const char* kCheckFormat = "synthoseis-kit check";
inline constexpr int kCheckFormatVersion = 2;
std::string check_json(const SuiteCheck& check);

// Whether a check's JSON can be drawn as it is: "" when it is whole,
// sealed and unchanged, of this format, of the suite as it is now (its
// fingerprint is `fingerprint`), and every array of the shape the page
// needs (lengths, finite values, periods above 0 and rising); otherwise
// why not. `stale` is set when only the suite changed since.
std::string check_json_problem(const std::string& text, const std::string& fingerprint, bool& stale);

}  // namespace synthoseis::kit

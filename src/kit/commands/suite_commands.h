// The commands of suites that work on a suite folder's check and motions:
// `suite check`, `suite scale` and the page of a suite. Each returns its
// exit status (kit/run/exit_status.h); messages go to err.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "kit/suite/check_options.h"

namespace synthoseis::kit {

// `suite check DIR --rule ...`: writes DIR/check/RULE.csv, .txt and .json,
// records.csv and last.json, prints the verdict. 0 pass, 1 fail, 2 unusable
// suite. With `scale` (`suite check --scale`, `suite run --rule`), a suite
// that fails only its amplitude criteria is scaled by the least factor
// that passes (as `suite scale` does it, recorded in suite.json), checked
// again, and the output says so.
int run_check(const std::filesystem::path& folder, const CheckRequest& request, bool scale, std::ostream& out,
              std::ostream& err);

// Why a scale factor looks like a slip ("" when it does not): a factor
// outside 0.25 .. 4, e.g. a percentage typed for a factor.
std::string scale_factor_slip(double factor);

// `suite scale DIR --factor F`: every member's motion multiplied by F,
// exported beside its own files (DIR/members/NAME/scaled/), and F recorded
// in suite.json so that later checks judge the scaled motions. The reports
// stay as the program wrote them. 0 written, 1 a file could not be written,
// 2 unusable suite or factor.
int run_scale(const std::filesystem::path& folder, double factor, std::ostream& out, std::ostream& err);

// `page DIR -o NAME.html` for a suite folder, drawn from its checks (each
// made again when the suite changed since): 0 written, 1 the file could
// not be written, 2 no check yet, or a file there the companion did not
// write (without `force`).
int run_suite_page(const std::filesystem::path& folder, const std::string& output, bool force, std::ostream& err);

// `suite export DIR --to FOLDER`: every motion of the suite as the suite
// judges it (scaled when it is, the factor in every header), named by set
// and component (set-03-H1.AT2), one OpenSees file per set with a
// `timeSeries Path` of its own tag for each component (first_tag, + 1,
// + 2) whose values files are found beside it, and manifest.csv: set,
// component, seed, source, scale factor, file and SHA-256 of every file.
// 0 written, 1 written with a warning or a file could not be written, 2
// refused (members not complete, a file there the companion did not write).
int run_suite_export(const std::filesystem::path& folder, const std::filesystem::path& to,
                     const std::vector<std::string>& formats, long long first_tag, bool force, std::ostream& out,
                     std::ostream& err);

}  // namespace synthoseis::kit

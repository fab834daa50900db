// The subcommands of synthoseis-kit, each returning its exit status: 0
// done, 1 warnings or a failed check, 2 unusable input. Results go to the
// files asked for or to out; messages to err.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace synthoseis::kit {

int run_explain(const std::string& deck_path, std::ostream& out, std::ostream& err);

int run_export(const std::string& deck_path, const std::string& report_path, const std::string& folder,
               const std::vector<std::string>& formats, const std::string& name, std::ostream& out,
               std::ostream& err);

// count > 0 asks for exactly that many periods instead of per_decade.
int run_spectra(const std::string& deck_path, const std::string& report_path, int per_decade, int count,
                const std::vector<double>& damping, const std::string& output, std::ostream& out,
                std::ostream& err);

int run_page(const std::string& deck_path, const std::string& report_path, const std::string& output,
             std::ostream& err);

}  // namespace synthoseis::kit

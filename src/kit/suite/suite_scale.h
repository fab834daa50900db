// `suite scale`: every motion of a suite multiplied by one factor, the way
// the codes allow a record to be scaled uniformly. Each member's exports are
// written again, scaled, in members/NAME/scaled/ with their record
// scale.json, and the factor is recorded in suite.json.
//
// The scale is journalled, so that one killed at any moment leaves a state
// the next command sees and mends: DIR/scale.journal names the factor and
// whether the scaled files are still being written (a kill then rolls the
// scale back: the files written so far are removed, the suite keeps its
// factor) or every one is written and they are being renamed into place (a
// kill then rolls it forward: the renames are finished and suite.json takes
// the factor). Every command that reads a suite settles a journal it finds
// before it reads anything else (SuiteFolder::load), under the suite's lock.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "kit/suite/suite_folder.h"

namespace synthoseis::kit {

inline constexpr const char* kScaleJournalName = "scale.journal";

// Rolls back or finishes a scale that was killed before it was done. ""
// when there was none or it is settled; otherwise what is wrong, in one
// line, and what mends it.
std::string settle_interrupted_scale(const SuiteFolder& folder);

// Scales every motion of the suite in `root` by `factor`. Exit status: 0
// written; 1 a file could not be written (nothing changed: the summary
// says so); 2 an unusable suite or factor, or a member not complete.
int scale_suite(const std::filesystem::path& root, double factor, std::ostream& out, std::ostream& err);

// Writes the scaled exports of the suite's factor for every complete
// member that lacks them (a member run again, or a suite grown, after its
// scaling by a version that did not write them). "" or the reason;
// `mended` counts the members given their scaled exports.
std::string mend_scaled_exports(const SuiteFolder& folder, const SuiteDescription& suite, std::int64_t& mended);

}  // namespace synthoseis::kit

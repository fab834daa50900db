/*
 * Judges a suite's motions against a rule. A request is first turned into rule settings, then the
 * members are proved and read, their spectra are computed on one period grid, and settings and
 * spectra go together to the rule's evaluation. All members are read before the first spectrum,
 * because a single incomplete one bars the check. The suite folder stays under a shared lock
 * meanwhile. The fingerprint comes from the same helpers in check_suite and suite_fingerprint, so
 * the one a check holds can be compared with the folder's present state. Refusals are returned as
 * text, empty for success.
 */
#include "kit/suite/suite_check.h"

#include <algorithm>
#include <cmath>

#include "kit/files/export.h"
#include "kit/files/run_notices.h"
#include "kit/files/spectra.h"
#include "kit/run/from_report.h"
#include "kit/run/input_files.h"
#include "kit/run/library_calls.h"
#include "kit/run/run_json.h"
#include "kit/run/sha256.h"
#include "kit/run/text_fields.h"
#include "kit/suite/member_proof.h"
#include "kit/suite/suite_lock.h"
#include "kit/target/target_deck.h"

namespace synthoseis::kit {

namespace fs = std::filesystem;

namespace {

// Seconds of the envelope during which the motion is stationary: the
// whole record without an envelope, the plateau of the trapezoidal and
// compound shapes (none when their rise is defaulted), none for the
// exponential shape.
double stationary_seconds(const DeckValues& deck) {
  switch (deck.ENV_TYPE) {
    case 1: return deck.DURATION_SIGNAL;
    case 2:
    case 4: return deck.ENV_RISE_TIME > 0.0 ? deck.ENV_PLATEAU_TIME : 0.0;
    default: return 0.0;
  }
}

std::string rule_names() {
  std::string names;
  for (const RuleNumbers& rule : rule_table()) names += (names.empty() ? "" : ", ") + std::string(rule.name);
  return names;
}

// Lays the request's values over a copy of the rule's numbers, then derives the period band from
// them. The order matters: options the rule does not take are refused first, and the band is
// tested last, when its ends are known. On a refusal the settings may be half filled and must not
// be used.
std::string settings_reason(const CheckRequest& request, const DeckValues& deck, RuleSettings& rule) {
  const RuleNumbers* numbers = find_rule(request.rule);
  if (numbers == nullptr) return "unknown rule " + request.rule + " (" + rule_names() + ")";
  // A copy, so that the request's values change this check alone and not the table of rules.
  rule.numbers = *numbers;
  RuleNumbers& n = rule.numbers;
  const std::string& name = request.rule;
  const std::string misplaced = misplaced_option(request, n);
  if (!misplaced.empty()) return misplaced;
  if (request.per_decade) {
    // Tested while still a 64-bit number, before the cast to int below could change a large value.
    if (!(*request.per_decade >= 1 && *request.per_decade <= 10000)) return "--per-decade must be 1 .. 10000";
    n.per_decade = static_cast<int>(*request.per_decade);
  }
  if (request.ratio) n.mean_lower_ratio = *request.ratio;
  if (request.min_members) n.min_members = *request.min_members;
  if (request.lower) n.single_lower = *request.lower;
  if (request.upper) n.single_upper = *request.upper;
  if (request.max_adjacent) n.single_max_adjacent_low = *request.max_adjacent;
  if (request.min_d5_75) n.min_d5_75_seconds = *request.min_d5_75;
  if (request.max_correlation) {
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(*request.max_correlation > 0 && *request.max_correlation <= 1)) return "--max-correlation must lie in (0, 1]";
    n.max_correlation = *request.max_correlation;
  }
  if (request.pga_target && !(*request.pga_target > 0 && std::isfinite(*request.pga_target))) {
    return "--pga-target must be a positive number";
  }
  rule.matched = request.matched.value_or(true);
  // One end alone does not count as a band.
  const bool band_given = request.from.has_value() && request.to.has_value();
  // Such a rule has no figures of its own to fall back on, so all three must come with the
  // request; elsewhere a value not given keeps the table's number.
  if (n.numbers_given) {
    if (!request.min_members || !request.ratio || !band_given) {
      return "the " + name + " rule takes its record count, ratio and period band from the engineer (the code's "
             "own could not be confirmed): --min-members N --ratio R --period-range TLOW THIGH";
    }
    if (!(*request.ratio > 0 && std::isfinite(*request.ratio))) return "--ratio must be a positive number";
    if (*request.min_members < 1) return "--min-members must be 1 or more";
  }
  if (n.band_required && !band_given) {
    return "the " + name + " rule needs the structure's period range (" + std::string(n.band_clause) +
           "): --period-range TLOW THIGH";
  }
  // The band is a multiple of the structure's period here. With multiples of 0.2 and 2, for
  // instance, a period of 0.5 s gives a band of 0.1 .. 1 s.
  if (n.band_from_t1 > 0) {
    const std::string period = n.period_option.empty() ? "--T1" : std::string(n.period_option);
    if (request.t1 && request.tp) return "give --Tp or --T1, not both";
    // Either option may carry the period, but the two together were refused above, so there is no
    // question which one wins.
    const std::optional<double> t1 = request.tp ? request.tp : request.t1;
    if (!t1 || !(*t1 > 0)) return "the " + name + " rule needs the structure's period: " + period + " SECONDS";
    rule.t1 = *t1;
    rule.band_from = n.band_from_t1 * rule.t1;
    rule.band_to = n.band_to_t1 * rule.t1;
  } else {
    // An end that is not given falls back to the target's own range, so without a request the
    // whole target is the band.
    rule.band_from = request.from.value_or(deck.T_TARGET_MIN);
    rule.band_to = request.to.value_or(deck.T_TARGET_MAX);
  }
  // The target has no values outside its own periods, so a band reaching past them could not be
  // judged. Ends that coincide with the target's are accepted, while a band of equal ends is
  // refused as empty.
  if (has_band(n)) {
    if (!(rule.band_from < rule.band_to)) return "the period band is empty";
    if (rule.band_from < deck.T_TARGET_MIN || rule.band_to > deck.T_TARGET_MAX) {
      return "the band " + formatted("%g", rule.band_from) + " .. " + formatted("%g", rule.band_to) +
             " s leaves the target's periods " + formatted("%g", deck.T_TARGET_MIN) + " .. " +
             formatted("%g", deck.T_TARGET_MAX) + " s";
    }
  }
  // This covers the number taken from the table as well as the one from the request; check_periods
  // sizes its grid by it.
  if (!(n.per_decade >= 1 && n.per_decade <= 10000)) return "--per-decade must be 1 .. 10000";
  return "";
}

// The check grid: per_decade periods per decade over the target's range,
// with the band's ends added so that the band is checked right to them.
std::vector<double> check_periods(const DeckValues& deck, const RuleSettings& rule) {
  // A target of 0.01 .. 10 s spans 3 decades, so 100 periods per decade give 300 intervals and 301
  // points. The small amount taken off before rounding up keeps a logarithm that lands a hair
  // above 3 from adding a point, and the minimum of 2 keeps both ends of a very short range.
  const double decades = std::log10(deck.T_TARGET_MAX / deck.T_TARGET_MIN);
  const auto count = std::max<std::int32_t>(2, static_cast<std::int32_t>(std::ceil(rule.numbers.per_decade * decades - 1e-9)) + 1);
  std::vector<double> periods = log_spaced(deck.T_TARGET_MIN, deck.T_TARGET_MAX, count);
  if (has_band(rule.numbers)) {
    for (double end : {rule.band_from, rule.band_to}) {
      // An end that is already a grid point is not added again, so no period is repeated by it.
      if (std::find(periods.begin(), periods.end(), end) == periods.end()) periods.push_back(end);
    }
    // The added ends were appended behind the grid, and sorting puts the periods back in rising
    // order.
    std::sort(periods.begin(), periods.end());
  }
  return periods;
}

// The zero-period value a component's motions are judged against, and
// where it comes from: the value given on the command line, the design
// code the deck records, else the deck's own PGA_TARGET.
void zero_period_reference(const std::optional<double>& given, const std::string& deck_text, const DeckValues& deck,
                           double& value, std::string& source, std::string& symbol) {
  if (given) {
    value = *given;
    source = "--pga-target";
    return;
  }
  if (const auto basis = recorded_basis(deck_text)) {
    value = basis->zero_period;
    source = basis->zero_period_symbol + " of the deck's design basis (" + basis->description + ")";
    symbol = basis->zero_period_symbol;
    return;
  }
  value = deck.PGA_TARGET;
  source = "the deck's PGA_TARGET";
}

// Pseudo-accelerations at every damping ratio, [damping][period].
std::vector<std::vector<double>> spectra_of(const std::vector<double>& acc, double dt, const std::vector<double>& periods,
                                            const std::vector<double>& damping, std::string& problem) {
  // The rows follow the order of the damping ratios. When the computation stops, the reason goes
  // into the problem text and the rows may be of no use, so the caller must look at that text
  // first.
  const SpectrumResult spectrum = response_spectrum(acc, dt, periods, damping);
  if (!spectrum.stop_message.empty()) problem = "the response spectrum stops: " + spectrum.stop_message;
  std::vector<std::vector<double>> out;
  for (const DampedSpectrum& row : spectrum.rows) {
    std::vector<double> psa(periods.size());
    for (std::size_t p = 0; p < periods.size(); ++p) psa[p] = pseudo_acceleration(row.sv[p], periods[p]);
    out.push_back(std::move(psa));
  }
  return out;
}

// A recorded motion as the table of records names it: its file, what the
// file says of it, and what was done to it.
std::string record_source(const RecordSeed& record) {
  // Empty fields are skipped along with their commas: a file a.at2 with no event, station S1 and
  // component NS reads "a.at2 (S1, NS), as recorded".
  const RecordOrigin& o = record.origin;
  std::string described;
  for (const std::string* field : {&o.event, &o.station, &o.component}) {
    if (!field->empty()) described += (described.empty() ? "" : ", ") + *field;
  }
  return fs::path(o.file).filename().string() + (described.empty() ? "" : " (" + described + ")") +
         (record.matched ? ", matched" : ", as recorded");
}

// One motion of the suite as the check takes it, read and proved before
// any spectrum is computed: the members are read while the check holds
// nothing else, and only what it needs of each run is kept.
struct CheckedMotion {
  // Acceleration and measures are those of the scaled run when the suite has a scale factor.
  std::vector<double> acceleration;
  RunMeasures measures;
  std::int64_t seed_given = 0, seed_kept = 0;
  RunNotices notices;  // of the run as made, before any scaling
  double time_step = 0;  // the deck's for artificial motions, the record's
  std::string source;    // a recorded motion: as the table of records names it
};

// Names, briefly: the first few and how many more.
std::string first_few(const std::vector<std::string>& names, std::int64_t of) {
  // Seven names out of 33 give "7 of 33: ", the first five names and " and 2 more".
  constexpr std::size_t kShown = 5;
  std::string text = std::to_string(names.size()) + " of " + std::to_string(of) + ": ";
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) text += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > kShown) text += " and " + std::to_string(names.size() - kShown) + " more";
  return text;
}

// What the fingerprint takes of a member: its status as read, and whether
// its files are the ones its run wrote (a member changed after the check
// changes the fingerprint even when its status did not).
std::string fingerprint_part(const MemberReading& reading, const std::string& scaled) {
  // The problem text stands in for the proof, so two members with the same status still differ
  // when one has a missing file and the other a changed one.
  return reading.status_text + (reading.state == MemberReading::State::proven ? "\nproven" : "\n" + reading.problem) +
         (scaled.empty() ? "" : "\n" + scaled);
}

// Starts from the text of suite.json and appends each run's name and part in run order; position i
// of the list must therefore be run i. Both callers have to supply the same text and parts, or an
// unchanged suite would give two different hashes.
std::string fingerprint_of(std::string text, const SuiteFolder& folder, const std::vector<std::string>& statuses) {
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    text.append("\n").append(folder.member_name(static_cast<std::int64_t>(i))).append("\n").append(statuses[i]);
  }
  return sha256_hex(text);
}

// The export files of a motion the suite delivers, with their SHA-256:
// the scaled ones when the suite is scaled.
void delivered_files(const SuiteFolder& folder, std::int64_t index, double scale_factor,
                     std::vector<DeliveredFile>& files) {
  // A factor of exactly 1 means the suite is not scaled, and the files are taken from the member
  // folder itself.
  const fs::path place = folder.member_folder(index) / (scale_factor != 1 ? kScaledFolder : "");
  for (const std::string& suffix : export_suffixes()) {
    const fs::path path = place / (folder.member_stem(index) + suffix);
    std::string content, reason;
    std::error_code error;
    // A format that was not exported is passed over without a message; only files that are there
    // and can be read are listed.
    if (!fs::is_regular_file(path, error) || !read_input_file(path, content, reason)) continue;
    // The path is recorded relative to the suite's folder, so it still holds after the whole
    // folder is moved.
    files.push_back({folder.member_name(index), fs::relative(path, folder.root(), error).generic_string(),
                     sha256_hex(content)});
  }
}

}  // namespace

// The member is proved against the seed and deck the suite expects, and its texts are kept because
// run_of_reading parses them.
std::string load_member_run(const SuiteFolder& folder, std::int64_t index, FinishedRun& run) {
  const fs::path place = folder.member_folder(index);
  MemberReading reading = read_member(place, folder.seed_of(index), folder.deck_sha256_of(index), true);
  if (reading.state != MemberReading::State::proven) return place.string() + ": " + reading.problem;
  // A failed member counts as proven through its status alone and has no texts kept, so it must be
  // turned away before its run is parsed.
  if (reading.status.outcome == MemberStatus::Outcome::failed) return place.string() + ": failed: " + reading.status.message;
  const std::string reason = run_of_reading(place, reading, run);
  // A member run before its run named its component.
  if (reason.empty() && run.component.empty() && folder.components() > 1) {
    run.component = component_label(folder.component_of(index));
  }
  return reason;
}

// Repeats the proof of every run without keeping the texts or computing a spectrum. It hashes all
// the files the members list, so its cost grows with their size.
std::string suite_fingerprint(const fs::path& root) {
  const SuiteLock lock(root, SuiteLock::Mode::shared);
  const SuiteFolder folder(root);
  SuiteDescription suite;
  std::string text, reason;
  read_input_file(root / "suite.json", text, reason);
  // A suite that cannot be loaded has no members to walk, so the text of suite.json alone makes
  // the fingerprint.
  if (!folder.load(suite).empty()) return sha256_hex(text);
  std::vector<std::string> statuses;
  for (std::int64_t i = 0; i < suite.runs(); ++i) {
    const fs::path place = folder.member_folder(i);
    const MemberReading reading = read_member(place, folder.seed_of(i), folder.deck_sha256_of(i), false);
    statuses.push_back(fingerprint_part(reading, suite.scale_factor != 1 ? scaled_problem(place, suite.scale_factor) : ""));
  }
  return fingerprint_of(std::move(text), folder, statuses);
}

// Lets a request be judged from the deck's text alone, before there are members. It goes through
// the same settings_reason as check_suite, so both refuse a request for the same reasons; the
// settings themselves are dropped.
std::string check_request_refusal(const CheckRequest& request, const std::string& deck_text) {
  const PreparedDeck prepared = prepare_deck(deck_text);
  if (prepared.status != PreparedDeck::Status::ready) return "";  // the suite's own refusal names it
  RuleSettings rule;
  return settings_reason(request, prepared.deck, rule);
}

// Fills the check step by step and returns at the first refusal, so the check is complete only
// when the returned text is empty. The verdicts are made at the very end, from settings, targets
// and motions gathered on the way.
std::string check_suite(const fs::path& root, const CheckRequest& request, SuiteCheck& check) {
  // A scale waits until the members are read; the check never sees one
  // half done.
  const SuiteLock lock(root, SuiteLock::Mode::shared);
  const SuiteFolder folder(root);
  SuiteDescription suite;
  std::string reason = folder.load(suite);
  if (!reason.empty()) return root.string() + ": " + reason;
  // The raw text is read besides the parsed description because the fingerprint begins with it.
  std::string description_text;
  if (!read_input_file(root / "suite.json", description_text, reason)) return reason;
  const PreparedDeck prepared = prepare_deck(suite.deck_text);
  if (prepared.status != PreparedDeck::Status::ready) return "the suite's deck does not run: " + prepared.message;
  const DeckValues& deck = prepared.deck;
  PreparedDeck vertical;
  // Only a suite of three components has a vertical deck; it serves the component of index 2.
  if (suite.components == 3) {
    vertical = prepare_deck(suite.vertical_deck_text);
    if (vertical.status != PreparedDeck::Status::ready) return "the suite's vertical deck does not run: " + vertical.message;
  }
  check.request = request;
  // Judged before any member is read, so a request that cannot be met costs no reading.
  reason = settings_reason(request, deck, check.rule);
  if (!reason.empty()) return reason;
  // Recorded motions have no envelope of the deck's: its stationary part
  // says nothing of them.
  check.record_kind = suite.records;
  // This has to come after settings_reason, which fills these numbers from the table of rules and
  // would overwrite the zero.
  if (!suite.records.empty()) check.rule.numbers.stationary_seconds = 0;
  check.former_members = folder.former_members(suite.members);

  // Every member read once and proved: its status, its files, its deck the
  // suite's with its seed, and with a scale factor its scaled exports.
  std::vector<CheckedMotion> motions(static_cast<std::size_t>(suite.runs()));
  std::vector<std::string> statuses(motions.size()), incomplete, unscaled;
  // Position 0 is the deck of the horizontal components and position 1 that of the vertical one.
  const std::string deck_sha256[] = {sha256_hex(suite.deck_text), sha256_hex(suite.vertical_deck_text)};
  for (std::int64_t i = 0; i < suite.runs(); ++i) {
    const fs::path place = folder.member_folder(i);
    MemberReading reading = read_member(place, folder.seed_of(i), folder.deck_sha256_of(i), true);
    const std::string scaled = suite.scale_factor != 1 ? scaled_problem(place, suite.scale_factor) : "";
    statuses[static_cast<std::size_t>(i)] = fingerprint_part(reading, scaled);
    // Proven is not enough: a failed member is proven too, and only a member recorded as done has
    // a motion to judge. The loop goes on after the first such member so that the message can name
    // several.
    if (reading.state != MemberReading::State::proven || reading.status.outcome != MemberStatus::Outcome::done) {
      incomplete.push_back(folder.member_name(i) + " (" +
                           (reading.state == MemberReading::State::proven
                                ? std::string(outcome_name(reading.status.outcome)) + ": " + reading.status.message
                                : reading.problem) +
                           ")");
      continue;
    }
    if (!incomplete.empty()) continue;  // no run is read once the check cannot be made
    if (!scaled.empty()) unscaled.push_back(folder.member_name(i) + " (" + scaled + ")");
    FinishedRun run;
    reason = run_of_reading(place, reading, run);
    if (!reason.empty()) return folder.member_name(i) + ": " + reason;
    // A recorded motion runs on the suite's deck with its record's step
    // and length: the run's record of its target names the suite's deck.
    if (!suite.records.empty()) {
      const bool vertical = folder.component_of(i) == 2;
      // The member's own deck differs from the suite's by its record's step and length, so its
      // hash cannot be compared directly; the target deck named in the run is compared instead.
      if (!run.record || run.record->target_deck_sha256 != deck_sha256[vertical ? 1 : 0]) {
        return folder.member_name(i) + ": its target deck is not the suite's (" +
               (vertical ? "suite-vertical.deck" : "suite.deck") + ")";
      }
    }
    CheckedMotion& motion = motions[static_cast<std::size_t>(i)];
    // Taken before the scaling below, so the notices describe the run as it was made.
    motion.notices = run_notices(run);
    motion.time_step = run.time_step();
    if (run.record) motion.source = record_source(*run.record);
    // Scaling must come before the acceleration and measures are taken over, since spectra, peak
    // values and durations are all judged on the motion the suite delivers.
    if (suite.scale_factor != 1) run = scaled_run(run, suite.scale_factor);
    motion.acceleration = std::move(run.acceleration);
    motion.measures = run.measures;
    motion.seed_given = run.seed_given;
    motion.seed_kept = run.seed_best;
  }
  if (!incomplete.empty()) return "members not complete: " + first_few(incomplete, suite.runs());
  if (!unscaled.empty()) {
    return "members without the scaled exports of the factor " + exact_text(suite.scale_factor) + ": " +
           first_few(unscaled, suite.runs()) + "; synthoseis-kit suite run writes them (or suite scale " +
           root.string() + " --factor " + exact_text(suite.scale_factor) + ")";
  }
  // Reached only with every member complete and every scaled export in place, so the recorded
  // fingerprint belongs to a suite that could be checked.
  check.fingerprint = fingerprint_of(std::move(description_text), folder, statuses);

  check.components = suite.components;
  check.scale_factor = suite.scale_factor;
  check.unit = export_unit(deck).length;
  check.title = deck.TITLE;
  check.base_seed = suite.base_seed;
  // Only the first N_DAMP_RATIOS entries of the deck's list are in use.
  check.damping.assign(deck.DAMP_RATIOS.begin(), deck.DAMP_RATIOS.begin() + deck.N_DAMP_RATIOS);
  check.periods = check_periods(deck, check.rule);
  const std::size_t np = check.periods.size(), nd = check.damping.size();
  // Interpolates a deck's target velocities onto the check grid in log-log scale and converts them
  // to pseudo-accelerations, so target and motions are compared period by period in the same
  // quantity.
  auto target_psa = [&](const PreparedDeck& of) {
    const std::vector<double> sv = interpolate_log_log(of.target_periods, of.target_sv, check.periods, nullptr);
    std::vector<double> psa(np);
    for (std::size_t p = 0; p < np; ++p) psa[p] = pseudo_acceleration(sv[p], check.periods[p]);
    return psa;
  };
  check.target = target_psa(prepared);
  check.members.assign(nd, {});

  SuiteSpectra& primary = check.primary;
  primary.periods = check.periods;
  primary.target = check.target;
  primary.target_pga = deck.PGA_TARGET;
  primary.stationary_seconds = stationary_seconds(deck);
  // The rule is judged at the first damping ratio only; spectra at the others are kept in the
  // check for a suite of one component.
  primary.damping = check.damping[0];
  zero_period_reference(request.pga_target, suite.deck_text, deck, primary.zero_period_target, primary.zero_period_source,
                        primary.zero_period_symbol);
  if (const auto basis = recorded_basis(suite.deck_text)) primary.target_code = basis->code;
  // Each component starts with the primary zero-period reference, and only the vertical one
  // replaces it and gets a spectrum of its own.
  if (suite.components > 1) {
    for (int c = 0; c < suite.components; ++c) {
      ComponentTarget component;
      component.name = component_label(c);
      component.zero_period_target = primary.zero_period_target;
      component.zero_period_source = primary.zero_period_source;
      component.zero_period_symbol = primary.zero_period_symbol;
      if (c == 2) {
        component.spectrum = target_psa(vertical);
        // The request's value is left out on purpose of the call: --pga-target speaks for the
        // horizontal target, and the vertical reference comes from its own deck.
        zero_period_reference(std::nullopt, suite.vertical_deck_text, vertical.deck, component.zero_period_target,
                              component.zero_period_source, component.zero_period_symbol);
      }
      primary.components.push_back(component);
    }
  }

  for (std::int64_t set = 0; set < suite.members; ++set) {
    ComponentSet components;
    std::vector<std::vector<double>> set_motions;
    double step = deck.DT_SIGNAL;
    for (int c = 0; c < suite.components; ++c) {
      // Runs are numbered set by set: with 3 components, the second component (c = 1) of set 2 is
      // run 2 * 3 + 1 = 7.
      const std::int64_t index = set * suite.components + c;
      const std::string name = folder.member_name(index);
      CheckedMotion& run = motions[static_cast<std::size_t>(index)];
      const RunNotices& notices = run.notices;
      std::string problem;
      // The motion's own step is used, since recorded motions may have a step other than the
      // deck's.
      auto spectra = spectra_of(run.acceleration, run.time_step, check.periods, check.damping, problem);
      if (!problem.empty()) return name + ": " + problem;
      RecordRow row;
      row.set = set_name(set);
      row.component = suite.components == 1 ? "" : component_label(c);
      row.seed_given = run.seed_given;
      row.seed_kept = run.seed_kept;
      row.measures = run.measures;
      row.scale_factor = suite.scale_factor;
      row.files = "members/" + name;
      row.source = run.source;
      row.warning_count = notices.count;
      row.warnings = notices.lines;
      check.records.push_back(row);
      delivered_files(folder, index, suite.scale_factor, check.files);
      if (suite.components == 1) {
        // With one component each run is a member by itself, and its spectra are filed by damping
        // ratio, one row per member.
        for (std::size_t d = 0; d < nd; ++d) check.members[d].push_back(std::move(spectra[d]));
        check.member_names.push_back(name);
        primary.member_names.push_back(name);
        primary.member_pga.push_back(run.measures.pga);
        primary.member_d5_75.push_back(run.measures.d5_75);
      } else {
        // With several components only the first damping ratio goes on to the rule. The
        // acceleration is moved out last, after its spectra are computed, because the combined
        // spectra and correlations below need the whole motions.
        components.components.push_back(std::move(spectra[0]));
        components.pga.push_back(run.measures.pga);
        components.d5_75.push_back(run.measures.d5_75);
        set_motions.push_back(std::move(run.acceleration));
        step = run.time_step;
      }
    }
    if (suite.components == 1) continue;
    // The set's own step: the deck's for artificial motions, the records'.
    const double dt = step;
    // The combined spectra are made of the first two components, the horizontal pair; a vertical
    // component takes no part in them.
    const PairSpectraResult pair = pair_spectra_of(set_motions[0], set_motions[1], dt, check.periods, check.damping[0]);
    if (!pair.problem.empty()) return set_name(set) + ": " + pair.problem;
    components.rotd100 = pair.rotd100;
    components.rotd50 = pair.rotd50;
    components.srss = pair.srss;
    components.geometric_mean = pair.geometric_mean;
    const std::size_t nc = set_motions.size();
    // The matrices start at 1 so that the diagonal, a motion with itself, needs no computing.
    components.correlation.assign(nc, std::vector<double>(nc, 1.0));
    components.correlation_strong.assign(nc, std::vector<double>(nc, 1.0));
    // Each pair is computed once and stored on both sides of the diagonal: three components give
    // the pairs 0-1, 0-2 and 1-2.
    for (std::size_t a = 0; a < nc; ++a) {
      for (std::size_t b = a + 1; b < nc; ++b) {
        const CorrelationResult r = correlation_of(set_motions[a], set_motions[b], dt);
        components.correlation[a][b] = components.correlation[b][a] = r.whole;
        components.correlation_strong[a][b] = components.correlation_strong[b][a] = r.strong;
      }
    }
    check.member_names.push_back(set_name(set));
    primary.member_names.push_back(set_name(set));
    primary.sets.push_back(std::move(components));
  }
  // Copied and not moved, because the check keeps its own rows for every damping ratio.
  if (suite.components == 1) primary.members = check.members[0];
  check.verdicts = evaluate_rule(check.rule, primary);
  check.passed = true;
  // A criterion marked as a warning may fail without failing the check; one failure of any other
  // kind is enough.
  for (const CriterionVerdict& verdict : check.verdicts) {
    if (!verdict.passed && !verdict.warning_only) check.passed = false;
  }
  // The least factor: the one to apply when an amplitude criterion fails,
  // for information when they pass.
  check.scale = least_scale_factor(check.rule, primary, suite.scale_factor);
  return "";
}

}  // namespace synthoseis::kit

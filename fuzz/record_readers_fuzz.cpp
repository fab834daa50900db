// Fuzz target of the record readers: the first byte chooses the options and
// the file name a caller gives, the rest is the file. Reading must end in one
// refusal of one line naming the file, or in a record whose components all
// have the same number of finite samples at a positive finite step; the
// record must resample, without a crash, a hang or a sanitizer report.
//
// The first byte, bit by bit: 0-2 the format named (0 and 7: told from the
// name and content; 1-6: at2, smc, bbp, plain, csv, json), 3 a unit given
// (cm/s2), 4 a dt given (0.01 s), 5 the component "2" chosen, 6-7 the file
// name's extension (.AT2, .smc, .bbp, .txt).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/files/records/read_record.h"
#include "kit/files/records/resample.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace synthoseis::kit::records;
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  ReadOptions options;
  const RecordFormat formats[] = {RecordFormat::at2, RecordFormat::smc, RecordFormat::bbp,
                                  RecordFormat::plain, RecordFormat::csv, RecordFormat::json};
  const unsigned format = choice & 7;
  if (format >= 1 && format <= 6) options.format = formats[format - 1];
  if (choice & 8) options.unit = AccelerationUnit::cm_per_s2;
  if (choice & 16) options.dt = 0.01;
  if (choice & 32) options.component = "2";
  const char* names[] = {"fuzz.AT2", "fuzz.smc", "fuzz.bbp", "fuzz.txt"};
  const std::string file = names[choice >> 6];

  std::string refusal;
  const Record record = read_record(bytes, file, options, refusal);
  if (!refusal.empty()) {
    require(record.components.empty());
    require(refusal.rfind(file + ":", 0) == 0);
    require(refusal.find('\n') == std::string::npos && refusal.find('\r') == std::string::npos);
    return 0;
  }
  require(!record.components.empty());
  require(record.time_step > 0 && std::isfinite(record.time_step));
  require(std::isfinite(record.start_time));
  const std::size_t n = record.samples_per_component();
  require(n > 0);
  for (const Component& component : record.components) {
    require(component.samples.size() == n);
    for (double value : component.samples) require(std::isfinite(value));
  }
  if (!options.component.empty()) require(record.components.size() == 1);
  require(record.provenance.file == file && !record.provenance.format.empty());
  capacity_refusal(record);

  // Resampled to half and twice the step (half only while the result stays
  // small): as many components, finite samples.
  for (double factor : {2.0, 0.5}) {
    if (factor < 1 && n > 50000) continue;
    const Record resampled = resample_record(record, record.time_step * factor, refusal);
    if (!std::isfinite(record.time_step * factor) || !(record.time_step * factor > 0)) {
      require(!refusal.empty());
      continue;
    }
    require(refusal.empty() && resampled.components.size() == record.components.size());
    for (const Component& component : resampled.components) {
      require(!component.samples.empty());
      for (double value : component.samples) require(std::isfinite(value));
    }
  }
  return 0;
}

// A recorded ground motion as read from a file: its samples exactly as the
// file's decimal values give them, its time step, its unit of acceleration
// and what the file says of where it came from.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kit/files/records/units.h"

namespace synthoseis::kit::records {

// One component of a record: "NS", "EW", "UD" of a three-component file,
// the component of a PEER file's line 2 ("140", "N"), a CSV column's name.
struct Component {
  std::string name;
  std::vector<double> samples;
};

// What the file says of the record, kept as it says it. Fields the file
// does not give are empty.
struct Provenance {
  std::string file;    // the file name as given
  std::string format;  // "PEER NGA-West2 AT2", "USGS SMC", ...
  std::string name;    // the record's title line ("PEER NGA STRONG MOTION DATABASE RECORD")
  std::string event;
  std::string date;
  std::string station;
  std::string component;
  std::vector<std::string> header;  // the header lines, as the file has them
  std::string unit_text;            // the unit in the file's own words ("G", "cm/s"), or ""
  std::string unit_from;            // where the unit came from ("line 3", "the unit given")
  std::string time_step_from;       // where the step came from ("DT= on line 4", "the time column")
  std::vector<std::string> notes;   // what reading decided that the file does not say itself
};

struct Record {
  std::vector<Component> components;  // in the file's order; every one has the same number of samples
  double time_step = 0;               // seconds
  double start_time = 0;              // the time of the first sample, where the file has a time column
  AccelerationUnit unit = AccelerationUnit::g;
  Provenance provenance;

  std::size_t samples_per_component() const { return components.empty() ? 0 : components.front().samples.size(); }
  // The samples of a single-component record (the first component's of a
  // multi-component one: choose with ReadOptions::component); none for the
  // empty record a refusal leaves.
  const std::vector<double>& samples() const {
    static const std::vector<double> none;
    return components.empty() ? none : components.front().samples;
  }
};

}  // namespace synthoseis::kit::records

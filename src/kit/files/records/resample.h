// Resampling a record to another time step, only when asked: no reader
// changes the step a file gives.
#pragma once

#include <string>

#include "kit/files/records/record.h"

namespace synthoseis::kit::records {

// The record at time step `dt` [s], by linear interpolation between its
// samples: the ground motion a response spectrum integrates is piecewise
// linear between samples, so the resampled record is that same motion read
// at the new times. Samples fall at start + k * dt for every k with
// k * dt no later than the last sample (to a part in 10^9 of a step, so that
// an exact multiple keeps the last sample); a new time within 10^-9 of a
// step of an old sample takes that sample's value exactly. No anti-alias
// filter is applied: a coarser step keeps only what the coarser samples
// see, and may miss the peak. Refused ("" in `refusal` otherwise) unless dt
// is a positive finite number.
Record resample_record(const Record& record, double dt, std::string& refusal);

}  // namespace synthoseis::kit::records

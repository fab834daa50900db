// The JSON the USGS design-maps service returns for ASCE/SEI 7-22, read as
// it comes: the multi-period design and MCER spectra of
// response.data.multiPeriodDesignSpectrum and multiPeriodMCErSpectrum, each
// {periods, ordinates} in g, and as the design basis the mapped values
// beside them (sds, sd1, sms, sm1, pgam, tl) and the request's site class,
// risk category and coordinates (request.parameters). The design spectrum
// is required; the MCER spectrum is optional (without it the MCER is 1.5
// times the design spectrum). Vertical spectra are not read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "codes/asce7_22.h"

namespace synthoseis::kit {

struct UsgsDesignBasis {
  std::string site_class, risk_category;          // "" when the file gives none
  std::optional<double> latitude, longitude;      // degrees
  std::optional<double> sds, sd1, sms, sm1, pgam;  // g
  std::optional<double> tl;                       // s
};

struct UsgsSpectra {
  codes::SpectrumPoints design;
  std::optional<codes::SpectrumPoints> mcer;
  UsgsDesignBasis basis;
};

// The spectra read, or the key at fault and why
// ("response.data.multiPeriodDesignSpectrum.periods", "missing").
struct UsgsRead {
  UsgsSpectra spectra;
  std::string key;
  std::string reason;
  bool ok() const { return reason.empty(); }
  // "KEY: REASON", one line.
  std::string message() const { return key.empty() ? reason : key + ": " + reason; }
};

UsgsRead read_usgs_design_maps(std::string_view json_text);

}  // namespace synthoseis::kit

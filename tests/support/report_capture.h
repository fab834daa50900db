// Collects the report lines written while it is alive.
#pragma once

#include <string>

#include "report/report_stream.h"

namespace synthoseis::testing_support {

class CapturedReport {
 public:
  const std::string& text() const { return stream_.text(); }

 private:
  ReportStream stream_;
  ReportRedirect redirect_{stream_};
};

}  // namespace synthoseis::testing_support

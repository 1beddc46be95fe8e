// brelint report: the reports window's buttons from the command line.
//
//   brelint report daily | state | periodic FROM TO | articles A B
//                | articles-no-reset A B | departments A B | cashiers A B
//
// An order names a button and what the operator would type into "OD" and
// "DO"; the button then checks them as it does in the window. A missing
// value leaves its edit empty, which the button refuses with its own text.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reports/Izvestaji.h"

struct ReportOrder {
  platform::TControl TfrmIzvestaji::*button = nullptr;
  std::string from;
  std::string to;
};

inline constexpr const char* kReportUsage =
    "brelint report daily | state | periodic OD DO | articles OD DO | articles-no-reset OD DO | "
    "departments OD DO | cashiers OD DO";

// The words after "report"; nothing when they are not an order.
std::optional<ReportOrder> ParseReportOrder(const std::vector<std::string>& words);

enum class ReportEnd {
  Finished,  // the printer reported the report through, or ready
  Refused,   // a message was shown: a refused input, a refused report, silence
};

// Runs inside the reports window's modal loop, as the operator at the
// window: waits for the answer to the log-in its activation sent, types the
// order into the edits, presses the button, and runs the loop until nothing
// is left to wait for. messagesShown counts the messages the host has shown
// so far.
ReportEnd FollowReport(TfrmIzvestaji& window, TForm1& form1, const ReportOrder& order,
                       const std::function<size_t()>& messagesShown);

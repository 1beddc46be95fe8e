// The system's short date format: the locale's (its %x), or the strftime
// format in the environment variable BRELINT_DATE_FORMAT.
#pragma once

#include <optional>
#include <string>

#include "platform/Devices.h"

namespace platform {

std::string ShortDateFormat();
// Reads a date written in the short date format; nothing when the text is
// not such a date or names a day that does not exist.
std::optional<DateTime> ParseShortDate(const std::string& text);
std::string FormatShortDate(const DateTime& date);

}  // namespace platform

/*
 * Formats and parses dates through one format string that is looked up anew on each call, where a
 * non-empty environment value keeps the process's LC_TIME locale from being switched.
 */
#include "platform/Locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

namespace platform {

std::string ShortDateFormat() {
  if (const char* env = std::getenv("BRELINT_DATE_FORMAT"); env && *env) return env;
  std::setlocale(LC_TIME, "");
  const char* fmt = nl_langinfo(D_FMT);
  return fmt && *fmt ? fmt : "%m/%d/%y";
}

std::optional<DateTime> ParseShortDate(const std::string& text) {
  const std::string fmt = ShortDateFormat();
  std::tm tm{};
  // Day 0 means no day was read: a format without a day leaves it, and the text is then refused.
  tm.tm_mday = 0;
  const char* end = strptime(text.c_str(), fmt.c_str(), &tm);
  if (!end) return std::nullopt;
  while (*end == ' ') ++end;
  if (*end != '\0' || tm.tm_mday == 0) return std::nullopt;
  // strptime accepts 31 February; a round trip through mktime tells.
  std::tm check = tm;
  // Noon keeps a clock change from moving the date; 31 February 2023 comes back as 3 March and
  // fails the comparison.
  check.tm_hour = 12;
  check.tm_isdst = -1;
  std::mktime(&check);
  if (check.tm_mday != tm.tm_mday || check.tm_mon != tm.tm_mon) return std::nullopt;
  DateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  return d;
}

std::string FormatShortDate(const DateTime& date) {
  std::tm tm{};
  tm.tm_year = date.year - 1900;
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  std::mktime(&tm);
  char buf[64];
  size_t n = std::strftime(buf, sizeof buf, ShortDateFormat().c_str(), &tm);
  return std::string(buf, n);
}

}  // namespace platform

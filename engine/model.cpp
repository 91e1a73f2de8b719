/*
 * Snaps dates to the first of their month, steps a month forward, and writes a month as
 * year-month-01 text.
 */
#include "engine/model.h"

#include <cmath>
#include <cstdio>

namespace tillora {

using namespace std::chrono;

Month first_of_month(const Date& d) { return Date{d.year(), d.month(), day{1}}; }

Month next_month(const Month& m) {
  year_month ym = year_month{m.year(), m.month()} + months{1};
  return Date{ym.year(), ym.month(), day{1}};
}

std::string month_key(const Date& d) {
  char buf[32];
  int y = int(d.year());
  // A negative year gets its sign first and then four padded digits, so -5 gives "-0005".
  if (y < 0)
    std::snprintf(buf, sizeof buf, "-%04d-%02u-01", -y, unsigned(d.month()));
  else
    std::snprintf(buf, sizeof buf, "%04d-%02u-01", y, unsigned(d.month()));
  return buf;
}


}  // namespace tillora

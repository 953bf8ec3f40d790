// The cef_time_* functions.

#include <sys/time.h>

#include <cmath>
#include <ctime>

#include "include/internal/cef_time.h"

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDeltaSeconds = 11644473600LL;

// Copies the broken-down UTC fields, moving the year off its 1900 base and the month off its 0
// base; day_of_week 0 is Sunday.
void FromTm(const tm& t, int millisecond, cef_time_t* out) {
  out->year = t.tm_year + 1900;
  out->month = t.tm_mon + 1;
  out->day_of_week = t.tm_wday;
  out->day_of_month = t.tm_mday;
  out->hour = t.tm_hour;
  out->minute = t.tm_min;
  out->second = t.tm_sec;
  out->millisecond = millisecond;
}

// Reads the fields as UTC through timegm; day_of_week and millisecond are ignored. timegm
// normalises out-of-range fields, so month 13 rolls into January of the next year.
bool ToTimeT(const cef_time_t* in, time_t* out) {
  tm t{};
  t.tm_year = in->year - 1900;
  t.tm_mon = in->month - 1;
  t.tm_mday = in->day_of_month;
  t.tm_hour = in->hour;
  t.tm_min = in->minute;
  t.tm_sec = in->second;
  *out = timegm(&t);
  // timegm returns -1 both on error and for 1969-12-31 23:59:59, so a -1 result is accepted
  // whenever the year is 1969.
  return *out != static_cast<time_t>(-1) || in->year == 1969;
}

}  // namespace

extern "C" {

int cef_time_to_timet(const cef_time_t* cef_time, time_t* time) {
  return cef_time && time && ToTimeT(cef_time, time) ? 1 : 0;
}

int cef_time_from_timet(time_t time, cef_time_t* cef_time) {
  tm t{};
  if (!cef_time || !gmtime_r(&time, &t)) {
    return 0;
  }
  FromTm(t, 0, cef_time);
  return 1;
}

int cef_time_to_doublet(const cef_time_t* cef_time, double* time) {
  time_t seconds = 0;
  // ToTimeT drops the milliseconds, so they are added afterwards as a fraction: second 1000 with
  // 250 ms gives 1000.25.
  if (!cef_time || !time || !ToTimeT(cef_time, &seconds)) {
    return 0;
  }
  *time = static_cast<double>(seconds) + cef_time->millisecond / 1000.0;
  return 1;
}

int cef_time_from_doublet(double time, cef_time_t* cef_time) {
  if (!cef_time || !std::isfinite(time)) {
    return 0;
  }
  // floor rather than truncation keeps the milliseconds non-negative before the epoch: -1.5 gives
  // second -2 and millisecond 500.
  const double whole = std::floor(time);
  const auto seconds = static_cast<time_t>(whole);
  tm t{};
  if (!gmtime_r(&seconds, &t)) {
    return 0;
  }
  FromTm(t, static_cast<int>((time - whole) * 1000.0), cef_time);
  return 1;
}

int cef_time_now(cef_time_t* cef_time) {
  timeval now{};
  gettimeofday(&now, nullptr);
  tm t{};
  if (!cef_time || !gmtime_r(&now.tv_sec, &t)) {
    return 0;
  }
  // gettimeofday gives microseconds; 123456 µs becomes 123 ms.
  FromTm(t, static_cast<int>(now.tv_usec / 1000), cef_time);
  return 1;
}

cef_basetime_t cef_basetime_now(void) {
  timeval now{};
  gettimeofday(&now, nullptr);
  cef_basetime_t result;
  // Counts microseconds since 1601-01-01 UTC, so Unix time 0 becomes 11644473600000000.
  result.val =
      (static_cast<int64_t>(now.tv_sec) + kEpochDeltaSeconds) * 1000000 +
      now.tv_usec;
  return result;
}

int cef_time_to_basetime(const cef_time_t* from, cef_basetime_t* to) {
  time_t seconds = 0;
  if (!from || !to || !ToTimeT(from, &seconds)) {
    return 0;
  }
  to->val = (static_cast<int64_t>(seconds) + kEpochDeltaSeconds) * 1000000 +
            static_cast<int64_t>(from->millisecond) * 1000;
  return 1;
}

int cef_time_from_basetime(const cef_basetime_t from, cef_time_t* to) {
  if (!to) {
    return 0;
  }
  int64_t micros = from.val - kEpochDeltaSeconds * 1000000;
  int64_t seconds = micros / 1000000;
  int64_t rest = micros % 1000000;
  // Integer division truncates toward zero, so a negative remainder is borrowed from the seconds:
  // micros -1 gives seconds -1 and rest 999999, which is millisecond 999.
  if (rest < 0) {
    rest += 1000000;
    --seconds;
  }
  const auto when = static_cast<time_t>(seconds);
  tm t{};
  if (!gmtime_r(&when, &t)) {
    return 0;
  }
  FromTm(t, static_cast<int>(rest / 1000), to);
  return 1;
}

}  // extern "C"

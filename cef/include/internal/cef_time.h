// Time values of the CEF C API.

#ifndef CEF_INCLUDE_INTERNAL_CEF_TIME_H_
#define CEF_INCLUDE_INTERNAL_CEF_TIME_H_

#include <stdint.h>
#include <time.h>

#include "include/internal/cef_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Microseconds since 1601-01-01 00:00:00 UTC, as Chromium's base::Time.
typedef struct _cef_basetime_t {
  // Signed 64-bit count of microseconds, so one second is 1,000,000 and a zero val means
  // 1601-01-01 00:00:00 UTC, not an unset time.
  int64_t val;
} cef_basetime_t;

// Broken-down UTC time.
typedef struct _cef_time_t {
  int year;
  int month;         // 1 (January) to 12
  int day_of_week;   // 0 (Sunday) to 6
  int day_of_month;  // 1 to 31
  int hour;
  int minute;
  int second;
  int millisecond;
} cef_time_t;

// Every conversion here writes through its output pointer and returns an int; the CefTime wrapper
// ignores that int and returns an output it zeroed first.
CEF_EXPORT int cef_time_to_timet(const cef_time_t* cef_time, time_t* time);
CEF_EXPORT int cef_time_from_timet(time_t time, cef_time_t* cef_time);
CEF_EXPORT int cef_time_to_doublet(const cef_time_t* cef_time, double* time);
CEF_EXPORT int cef_time_from_doublet(double time, cef_time_t* cef_time);
CEF_EXPORT int cef_time_now(cef_time_t* cef_time);
// Unlike its neighbours, returns the value directly, with no status result.
CEF_EXPORT cef_basetime_t cef_basetime_now(void);
CEF_EXPORT int cef_time_to_basetime(const cef_time_t* from, cef_basetime_t* to);
CEF_EXPORT int cef_time_from_basetime(const cef_basetime_t from,
                                      cef_time_t* to);

#ifdef __cplusplus
}
#endif

#endif  // CEF_INCLUDE_INTERNAL_CEF_TIME_H_

// C entry points of the logging macros.

#ifndef CEF_INCLUDE_INTERNAL_CEF_LOGGING_INTERNAL_H_
#define CEF_INCLUDE_INTERNAL_CEF_LOGGING_INTERNAL_H_

#include <stddef.h>

#include "include/internal/cef_export.h"

#ifdef __cplusplus
extern "C" {
#endif

// The lowest severity that is written (Chromium's values: -1 verbose,
// 0 info, 1 warning, 2 error, 3 fatal).
CEF_EXPORT int cef_get_min_log_level(void);

// The verbose level that VLOG(n) is checked against for |file_start|.
CEF_EXPORT int cef_get_vlog_level(const char* file_start, size_t N);

// Writes one log line. A FATAL line ends the process.
CEF_EXPORT void cef_log(const char* file,
                        int line,
                        int severity,
                        const char* message);

#ifdef __cplusplus
}
#endif

#endif  // CEF_INCLUDE_INTERNAL_CEF_LOGGING_INTERNAL_H_

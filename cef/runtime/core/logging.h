// Configuration of the log sinks behind the logging macros. Until
// ConfigureLogging runs, lines of severity INFO and above (and VLOG(0)) go
// to stderr only.

#ifndef CEF_RUNTIME_CORE_LOGGING_H_
#define CEF_RUNTIME_CORE_LOGGING_H_

#include <string>

#include "include/cef_command_line.h"
#include "include/internal/cef_types_wrappers.h"

namespace runtime::core {

struct LogConfig {
  // Empty: no log file.
  std::string file;
  // Chromium severity: -1 verbose, 0 info, 1 warning, 2 error, 3 fatal.
  int min_level = 0;
  // VLOG(n) lines are written for n <= vlog_level.
  int vlog_level = 0;
  bool to_stderr = true;
};

// The configuration that |settings| and the switches "log-file",
// "log-severity" and "v" of |command_line| (may be null) ask for.
LogConfig MakeLogConfig(const CefSettings& settings,
                        CefRefPtr<CefCommandLine> command_line);

// Applies |config|; the log file is opened for appending.
void ConfigureLogging(const LogConfig& config);

// Closes the log file; later lines go to stderr only.
void ShutdownLogging();

// Formats one line in Chromium's format, ending with '\n'.
std::string FormatLogLine(const char* file,
                          int line,
                          int severity,
                          const char* message);

}  // namespace runtime::core

#endif  // CEF_RUNTIME_CORE_LOGGING_H_

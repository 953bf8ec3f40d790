// The log sinks: one line per message in Chromium's format
// "[pid:tid:MMDD/HHMMSS.mmm:SEVERITY:file(line)] text", written to the log
// file and to stderr.

#include "runtime/core/logging.h"

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>

#include "include/base/cef_logging.h"
#include "include/internal/cef_logging_internal.h"

namespace runtime::core {

namespace {

// Every log call reads these without the file lock; only ConfigureLogging sets them.
std::atomic<int> g_min_level{0};
std::atomic<int> g_vlog_level{0};
// Starts true so messages reach stderr before ConfigureLogging has run.
std::atomic<bool> g_to_stderr{true};

// Allocated on the heap and never freed, so logging during static destruction still finds a mutex.
std::mutex& FileMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

// Guarded by FileMutex().
FILE* g_log_file = nullptr;

// Disable maps to the fatal level, so only fatal messages pass, and MakeLogConfig also drops the
// file for it. Default and unknown values map to info.
int SeverityFromSetting(cef_log_severity_t severity) {
  switch (severity) {
    case LOGSEVERITY_VERBOSE:
      return cef::logging::LOG_VERBOSE;
    case LOGSEVERITY_WARNING:
      return cef::logging::LOG_WARNING;
    case LOGSEVERITY_ERROR:
      return cef::logging::LOG_ERROR;
    case LOGSEVERITY_FATAL:
    case LOGSEVERITY_DISABLE:
      return cef::logging::LOG_FATAL;
    case LOGSEVERITY_DEFAULT:
    case LOGSEVERITY_INFO:
    default:
      return cef::logging::LOG_INFO;
  }
}

// Unknown text keeps the previous setting.
cef_log_severity_t SettingFromSwitch(const std::string& value,
                                     cef_log_severity_t fallback) {
  if (value == "verbose") {
    return LOGSEVERITY_VERBOSE;
  }
  if (value == "info") {
    return LOGSEVERITY_INFO;
  }
  if (value == "warning") {
    return LOGSEVERITY_WARNING;
  }
  if (value == "error") {
    return LOGSEVERITY_ERROR;
  }
  if (value == "fatal") {
    return LOGSEVERITY_FATAL;
  }
  if (value == "disable") {
    return LOGSEVERITY_DISABLE;
  }
  return fallback;
}

// Negative severities are verbose levels: -2 prints "VERBOSE2".
std::string SeverityName(int severity) {
  switch (severity) {
    case cef::logging::LOG_INFO:
      return "INFO";
    case cef::logging::LOG_WARNING:
      return "WARNING";
    case cef::logging::LOG_ERROR:
      return "ERROR";
    case cef::logging::LOG_FATAL:
      return "FATAL";
    default:
      break;
  }
  if (severity < 0) {
    return "VERBOSE" + std::to_string(-severity);
  }
  return "UNKNOWN";
}

// Allowing at most nine characters keeps every accepted value within int range. Trailing text
// fails the parse, and out is written only on success.
bool ParseInt(const std::string& text, int* out) {
  if (text.empty() || text.size() > 9) {
    return false;
  }
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0') {
    return false;
  }
  *out = static_cast<int>(value);
  return true;
}

}  // namespace

LogConfig MakeLogConfig(const CefSettings& settings,
                        CefRefPtr<CefCommandLine> command_line) {
  LogConfig config;
  cef_log_severity_t severity = settings.log_severity;
  std::string file = CefString(&settings.log_file).ToString();
  int vlog_level = 0;
  bool vlog_given = false;
  // The --log-severity, --log-file and --v switches override the settings.
  if (command_line) {
    if (command_line->HasSwitch("log-severity")) {
      severity = SettingFromSwitch(
          command_line->GetSwitchValue("log-severity").ToString(), severity);
    }
    if (command_line->HasSwitch("log-file")) {
      file = command_line->GetSwitchValue("log-file").ToString();
    }
    // A --v value that does not parse counts as not given, so the default below is used.
    if (command_line->HasSwitch("v")) {
      vlog_given =
          ParseInt(command_line->GetSwitchValue("v").ToString(), &vlog_level);
    }
  }
  config.min_level = SeverityFromSetting(severity);
  // Disable means no log file; otherwise an empty name falls back to "debug.log".
  config.file = severity == LOGSEVERITY_DISABLE
                    ? std::string()
                    : (file.empty() ? std::string("debug.log") : file);
  if (!vlog_given) {
    // As Chromium: a verbose minimum level enables VLOG(1).
    vlog_level = cef::logging::LOG_INFO - config.min_level;
    if (vlog_level < -1) {
      vlog_level = -1;
    }
  }
  config.vlog_level = vlog_level;
  return config;
}

// Each call closes the previously open file and opens the new one for appending; "e" is glibc's
// close-on-exec flag. A failed open leaves no file, so only the stderr path remains.
void ConfigureLogging(const LogConfig& config) {
  g_min_level = config.min_level;
  g_vlog_level = config.vlog_level;
  g_to_stderr = config.to_stderr;
  std::lock_guard<std::mutex> lock(FileMutex());
  if (g_log_file) {
    std::fclose(g_log_file);
    g_log_file = nullptr;
  }
  if (!config.file.empty()) {
    g_log_file = std::fopen(config.file.c_str(), "ae");
  }
}

// Closes the file; the levels and stderr output stay as they were.
void ShutdownLogging() {
  std::lock_guard<std::mutex> lock(FileMutex());
  if (g_log_file) {
    std::fclose(g_log_file);
    g_log_file = nullptr;
  }
}

// A build that hands the compiler relative paths (a compiler cache does)
// names sources "../../src/..."; the log names them from the source root.
namespace {
// "../../src/foo.cc" loses "../" twice and becomes "src/foo.cc"; "./" is stripped the same way.
std::string_view SourcePathForLog(std::string_view file) {
  while (file.starts_with("../") || file.starts_with("./")) {
    file.remove_prefix(file.find('/') + 1);
  }
  return file;
}
}  // namespace

std::string FormatLogLine(const char* file,
                          int line,
                          int severity,
                          const char* message) {
  timeval now{};
  gettimeofday(&now, nullptr);
  tm local{};
  // localtime_r fills a caller-owned struct, so threads logging at the same time do not share one.
  localtime_r(&now.tv_sec, &local);
  // If the prefix ever ran past 96 bytes, snprintf would cut it off rather than overflow.
  char prefix[96];
  // SYS_gettid gives the kernel thread id, and the month is shifted from 0-based to 1-based.
  std::snprintf(prefix, sizeof(prefix), "[%d:%ld:%02d%02d/%02d%02d%02d.%03d:",
                static_cast<int>(getpid()),
                static_cast<long>(syscall(SYS_gettid)), local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(now.tv_usec / 1000));
  std::string text(prefix);
  text += SeverityName(severity);
  text += ':';
  // A null file or message becomes empty text.
  text += SourcePathForLog(file ? file : "");
  text += '(';
  text += std::to_string(line);
  text += ")] ";
  text += message ? message : "";
  text += '\n';
  return text;
}

}  // namespace runtime::core

extern "C" {

int cef_get_min_log_level() {
  // Relaxed loads suffice because each level is read on its own, with no ordering against other
  // data.
  return runtime::core::g_min_level.load(std::memory_order_relaxed);
}

// The arguments are unused, so the one level applies to every source file.
int cef_get_vlog_level(const char* file_start, size_t N) {
  return runtime::core::g_vlog_level.load(std::memory_order_relaxed);
}

void cef_log(const char* file, int line, int severity, const char* message) {
  const std::string text =
      runtime::core::FormatLogLine(file, line, severity, message);
  {
    // The write and the flush share one lock so lines from different threads do not interleave in
    // the file. Flushing every line hands it to the OS before any abort below.
    std::lock_guard<std::mutex> lock(runtime::core::FileMutex());
    if (runtime::core::g_log_file) {
      std::fwrite(text.data(), 1, text.size(), runtime::core::g_log_file);
      std::fflush(runtime::core::g_log_file);
    }
  }
  // Fatal messages reach stderr even when stderr output is off, and abort then ends the process.
  if (runtime::core::g_to_stderr || severity >= cef::logging::LOG_FATAL) {
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
  if (severity >= cef::logging::LOG_FATAL) {
    std::abort();
  }
}

}  // extern "C"

// Logging and assertion macros: LOG(severity), VLOG(n), LOG_IF, LOG_IS_ON,
// VLOG_IS_ON, PLOG, DLOG, DVLOG, CHECK*, DCHECK*, NOTREACHED, NOTIMPLEMENTED.
// Lines go through cef_log() in Chromium's format.

#ifndef CEF_INCLUDE_BASE_CEF_LOGGING_H_
#define CEF_INCLUDE_BASE_CEF_LOGGING_H_

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sstream>
#include <string>

#include "include/base/cef_build.h"
#include "include/internal/cef_logging_internal.h"

namespace cef {
namespace logging {

// A log statement builds a temporary LogMessage and streams text into it; the destructor hands the
// finished line to cef_log when the full expression ends. LAZY_STREAM puts that work in the false
// arm of a conditional, so when a severity is below the minimum level or a check passes, no
// message object is made and no streamed operand is evaluated. CHECK_OP comparisons return nullptr
// on success, or a heap string that the LogMessage constructor takes over and deletes. Without
// DCHECK_IS_ON(), the D* macros become expressions that still compile but never run.
typedef int LogSeverity;
// Verbose lines use negative severities: VLOG(n) logs at -n, below LOG_INFO.
constexpr LogSeverity LOG_VERBOSE = -1;
constexpr LogSeverity LOG_INFO = 0;
constexpr LogSeverity LOG_WARNING = 1;
constexpr LogSeverity LOG_ERROR = 2;
constexpr LogSeverity LOG_FATAL = 3;
constexpr LogSeverity LOG_NUM_SEVERITIES = 4;

// LOG(0) is LOG(ERROR), as in Chromium.
constexpr LogSeverity LOG_0 = LOG_ERROR;

#if defined(NDEBUG)
// In NDEBUG builds DFATAL lines are written as ERROR; otherwise they are FATAL.
constexpr LogSeverity LOG_DFATAL = LOG_ERROR;
#else
constexpr LogSeverity LOG_DFATAL = LOG_FATAL;
#endif

// The level is read from the runtime on every check and is not cached here.
inline int GetMinLogLevel() {
  return cef_get_min_log_level();
}

// N is the array size, which counts the terminating NUL, so for "a.cc" it is 5.
inline int GetVlogLevelHelper(const char* file_start, size_t N) {
  return cef_get_vlog_level(file_start, N);
}

template <size_t N>
int GetVlogLevel(const char (&file)[N]) {
  return GetVlogLevelHelper(file, N);
}

// One log line; written by the destructor.
class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity)
      : file_(file), line_(line), severity_(severity) {}
  // Used by CHECK_OP: takes ownership of result, copies it into the line and deletes it; the
  // severity is always FATAL.
  LogMessage(const char* file, int line, std::string* result)
      : file_(file), line_(line), severity_(LOG_FATAL) {
    stream_ << "Check failed: " << *result;
    delete result;
  }
  // Works the same way, but with a chosen severity.
  LogMessage(const char* file,
             int line,
             LogSeverity severity,
             std::string* result)
      : file_(file), line_(line), severity_(severity) {
    stream_ << "Check failed: " << *result;
    delete result;
  }
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  // The line is written only here, so everything streamed before the temporary dies goes out in
  // one cef_log call.
  ~LogMessage() { cef_log(file_, line_, severity_, stream_.str().c_str()); }

  std::ostream& stream() { return stream_; }
  LogSeverity severity() const { return severity_; }

 private:
  const char* file_;
  int line_;
  LogSeverity severity_;
  std::ostringstream stream_;
};

// A log line that ends with the text of the current errno.
class ErrnoLogMessage {
 public:
  // err is captured when the message is made, so changes to errno while the operands are streamed
  // do not alter the suffix.
  ErrnoLogMessage(const char* file, int line, LogSeverity severity, int err)
      : err_(err), msg_(file, line, severity) {}
  ErrnoLogMessage(const ErrnoLogMessage&) = delete;
  ErrnoLogMessage& operator=(const ErrnoLogMessage&) = delete;
  // Runs before the msg_ member is destroyed, so the error text is appended before the line is
  // written.
  ~ErrnoLogMessage() {
    msg_.stream() << ": " << std::strerror(err_) << " (" << err_ << ")";
  }

  std::ostream& stream() { return msg_.stream(); }

 private:
  int err_;
  LogMessage msg_;
};

// Turns the stream expression into a void expression in LAZY_STREAM.
class LogMessageVoidify {
 public:
  LogMessageVoidify() = default;
  // & binds more loosely than <<, so the whole << chain is applied first; & then turns it into
  // void, matching the (void)0 arm of LAZY_STREAM.
  void operator&(std::ostream&) {}
};

// Returns a new string that the caller owns, for example "a == b (3 vs. 4)".
template <typename T1, typename T2>
std::string* MakeCheckOpString(const T1& v1, const T2& v2, const char* names) {
  std::ostringstream ss;
  ss << names << " (" << v1 << " vs. " << v2 << ")";
  return new std::string(ss.str());
}

// Each Impl returns nullptr when the comparison holds. The int overload takes both values by
// value, so an in-class static const int can be compared without a reference binding to it.
#define CEF_DEFINE_CHECK_OP_IMPL(name, op)                                   \
  template <typename T1, typename T2>                                        \
  inline std::string* Check##name##Impl(const T1& v1, const T2& v2,          \
                                        const char* names) {                 \
    if (v1 op v2) {                                                          \
      return nullptr;                                                        \
    }                                                                        \
    return MakeCheckOpString(v1, v2, names);                                 \
  }                                                                          \
  inline std::string* Check##name##Impl(int v1, int v2, const char* names) { \
    if (v1 op v2) {                                                          \
      return nullptr;                                                        \
    }                                                                        \
    return MakeCheckOpString(v1, v2, names);                                 \
  }
CEF_DEFINE_CHECK_OP_IMPL(EQ, ==)
CEF_DEFINE_CHECK_OP_IMPL(NE, !=)
CEF_DEFINE_CHECK_OP_IMPL(LE, <=)
CEF_DEFINE_CHECK_OP_IMPL(LT, <)
CEF_DEFINE_CHECK_OP_IMPL(GE, >=)
CEF_DEFINE_CHECK_OP_IMPL(GT, >)
#undef CEF_DEFINE_CHECK_OP_IMPL

}  // namespace logging
}  // namespace cef

// ##__VA_ARGS__ drops the trailing comma when no extra argument is given, so the same macro builds
// either a LogMessage or, with errno, an ErrnoLogMessage.
#define COMPACT_GOOGLE_LOG_EX_INFO(ClassName, ...)                        \
  ::cef::logging::ClassName(__FILE__, __LINE__, ::cef::logging::LOG_INFO, \
                            ##__VA_ARGS__)
#define COMPACT_GOOGLE_LOG_EX_WARNING(ClassName, ...)                        \
  ::cef::logging::ClassName(__FILE__, __LINE__, ::cef::logging::LOG_WARNING, \
                            ##__VA_ARGS__)
#define COMPACT_GOOGLE_LOG_EX_ERROR(ClassName, ...)                        \
  ::cef::logging::ClassName(__FILE__, __LINE__, ::cef::logging::LOG_ERROR, \
                            ##__VA_ARGS__)
#define COMPACT_GOOGLE_LOG_EX_FATAL(ClassName, ...)                        \
  ::cef::logging::ClassName(__FILE__, __LINE__, ::cef::logging::LOG_FATAL, \
                            ##__VA_ARGS__)
#define COMPACT_GOOGLE_LOG_EX_DFATAL(ClassName, ...)                        \
  ::cef::logging::ClassName(__FILE__, __LINE__, ::cef::logging::LOG_DFATAL, \
                            ##__VA_ARGS__)

#define COMPACT_GOOGLE_LOG_INFO COMPACT_GOOGLE_LOG_EX_INFO(LogMessage)
#define COMPACT_GOOGLE_LOG_WARNING COMPACT_GOOGLE_LOG_EX_WARNING(LogMessage)
#define COMPACT_GOOGLE_LOG_ERROR COMPACT_GOOGLE_LOG_EX_ERROR(LogMessage)
#define COMPACT_GOOGLE_LOG_FATAL COMPACT_GOOGLE_LOG_EX_FATAL(LogMessage)
#define COMPACT_GOOGLE_LOG_DFATAL COMPACT_GOOGLE_LOG_EX_DFATAL(LogMessage)
// LOG(0) is LOG(ERROR).
#define COMPACT_GOOGLE_LOG_EX_0(ClassName, ...) \
  COMPACT_GOOGLE_LOG_EX_ERROR(ClassName, ##__VA_ARGS__)
#define COMPACT_GOOGLE_LOG_0 COMPACT_GOOGLE_LOG_ERROR

// Whether lines of |severity| (INFO, WARNING, ERROR, FATAL, DFATAL) are
// written at all.
#define LOG_IS_ON(severity) \
  ((::cef::logging::LOG_##severity) >= ::cef::logging::GetMinLogLevel())

// Whether VLOG(verboselevel) lines are written.
#define VLOG_IS_ON(verboselevel) \
  ((verboselevel) <= ::cef::logging::GetVlogLevel(__FILE__))

// Evaluates |stream| only when |condition| holds.
#define LAZY_STREAM(stream, condition) \
  !(condition) ? (void)0 : ::cef::logging::LogMessageVoidify() & (stream)

// Builds the temporary for one severity token; for example, LOG_STREAM(ERROR) makes a LogMessage
// at LOG_ERROR.
#define LOG_STREAM(severity) COMPACT_GOOGLE_LOG_##severity.stream()

#define LOG(severity) LAZY_STREAM(LOG_STREAM(severity), LOG_IS_ON(severity))
#define LOG_IF(severity, condition) \
  LAZY_STREAM(LOG_STREAM(severity), LOG_IS_ON(severity) && (condition))

// The severity is -(level), so VLOG(2) writes at -2. VLOG_IS_ON compares the level against the
// per-file value from GetVlogLevel.
#define VLOG_STREAM(verbose_level) \
  ::cef::logging::LogMessage(__FILE__, __LINE__, -(verbose_level)).stream()
#define VLOG(verbose_level) \
  LAZY_STREAM(VLOG_STREAM(verbose_level), VLOG_IS_ON(verbose_level))
#define VLOG_IF(verbose_level, condition) \
  LAZY_STREAM(VLOG_STREAM(verbose_level), \
              VLOG_IS_ON(verbose_level) && (condition))

// Writes a FATAL line with the condition's text when the condition is false.
#define LOG_ASSERT(condition) \
  LOG_IF(FATAL, !(condition)) << "Assert failed: " #condition ". "

// errno is read when the temporary is built, which happens only after the condition has passed.
#define PLOG_STREAM(severity) \
  COMPACT_GOOGLE_LOG_EX_##severity(ErrnoLogMessage, errno).stream()
#define PLOG(severity) LAZY_STREAM(PLOG_STREAM(severity), LOG_IS_ON(severity))
#define PLOG_IF(severity, condition) \
  LAZY_STREAM(PLOG_STREAM(severity), LOG_IS_ON(severity) && (condition))

// A stream expression that is never evaluated.
#define EAT_STREAM_PARAMETERS \
  true ? (void)0 : ::cef::logging::LogMessageVoidify() & LOG_STREAM(FATAL)

// CHECK: always on; a failed check writes a FATAL line and ends the process.
#define CHECK(condition)                       \
  LAZY_STREAM(LOG_STREAM(FATAL), !(condition)) \
      << "Check failed: " #condition ". "
#define PCHECK(condition)                       \
  LAZY_STREAM(PLOG_STREAM(FATAL), !(condition)) \
      << "Check failed: " #condition ". "

// Expands to an if statement, not an expression. Each value is evaluated once inside the Impl
// call, and the message is built only when a string comes back.
#define CHECK_OP(name, op, val1, val2)                          \
  if (std::string* _result = ::cef::logging::Check##name##Impl( \
          (val1), (val2), #val1 " " #op " " #val2))             \
  ::cef::logging::LogMessage(__FILE__, __LINE__, _result).stream()

#define CHECK_EQ(val1, val2) CHECK_OP(EQ, ==, val1, val2)
#define CHECK_NE(val1, val2) CHECK_OP(NE, !=, val1, val2)
#define CHECK_LE(val1, val2) CHECK_OP(LE, <=, val1, val2)
#define CHECK_LT(val1, val2) CHECK_OP(LT, <, val1, val2)
#define CHECK_GE(val1, val2) CHECK_OP(GE, >=, val1, val2)
#define CHECK_GT(val1, val2) CHECK_OP(GT, >, val1, val2)

#if defined(NDEBUG) && !defined(DCHECK_ALWAYS_ON)
// DCHECKs are off only when NDEBUG is set and DCHECK_ALWAYS_ON is not.
#define DCHECK_IS_ON() 0
#else
#define DCHECK_IS_ON() 1
#endif

namespace cef {
namespace logging {
// This is the severity for COMPACT_GOOGLE_LOG_DCHECK: FATAL when DCHECKs are on, INFO otherwise.
constexpr LogSeverity LOG_DCHECK = DCHECK_IS_ON() ? LOG_FATAL : LOG_INFO;
}  // namespace logging
}  // namespace cef

#define COMPACT_GOOGLE_LOG_EX_DCHECK(ClassName, ...)                        \
  ::cef::logging::ClassName(__FILE__, __LINE__, ::cef::logging::LOG_DCHECK, \
                            ##__VA_ARGS__)
#define COMPACT_GOOGLE_LOG_DCHECK COMPACT_GOOGLE_LOG_EX_DCHECK(LogMessage)

#if DCHECK_IS_ON()

#define DLOG_IS_ON(severity) LOG_IS_ON(severity)
#define DLOG(severity) LOG(severity)
#define DLOG_IF(severity, condition) LOG_IF(severity, condition)
#define DVLOG(verboselevel) VLOG(verboselevel)
#define DVLOG_IF(verboselevel, condition) VLOG_IF(verboselevel, condition)
#define DPLOG(severity) PLOG(severity)
#define DLOG_ASSERT(condition) LOG_ASSERT(condition)

// Streams at FATAL directly rather than through LOG_DCHECK, and is not gated by the minimum log
// level.
#define DCHECK(condition)                      \
  LAZY_STREAM(LOG_STREAM(FATAL), !(condition)) \
      << "Check failed: " #condition ". "
#define DPCHECK(condition) PCHECK(condition)
#define DCHECK_OP(name, op, val1, val2) CHECK_OP(name, op, val1, val2)

#else  // DCHECK_IS_ON()

#define DLOG_IS_ON(severity) false
#define DLOG(severity) EAT_STREAM_PARAMETERS
#define DLOG_IF(severity, condition) EAT_STREAM_PARAMETERS
#define DVLOG(verboselevel) EAT_STREAM_PARAMETERS
#define DVLOG_IF(verboselevel, condition) EAT_STREAM_PARAMETERS
#define DPLOG(severity) EAT_STREAM_PARAMETERS
#define DLOG_ASSERT(condition) EAT_STREAM_PARAMETERS

// The condition still has to compile, but the always-true arm of EAT_STREAM_PARAMETERS means it is
// never evaluated, so its side effects do not run.
#define DCHECK(condition) EAT_STREAM_PARAMETERS << !(condition)
#define DPCHECK(condition) EAT_STREAM_PARAMETERS << !(condition)
// Both operands are compiled and compared in an unevaluated arm; neither is evaluated at run time.
#define DCHECK_OP(name, op, val1, val2) \
  EAT_STREAM_PARAMETERS << ((val1)op(val2))

#endif  // DCHECK_IS_ON()

#define DCHECK_EQ(val1, val2) DCHECK_OP(EQ, ==, val1, val2)
#define DCHECK_NE(val1, val2) DCHECK_OP(NE, !=, val1, val2)
#define DCHECK_LE(val1, val2) DCHECK_OP(LE, <=, val1, val2)
#define DCHECK_LT(val1, val2) DCHECK_OP(LT, <, val1, val2)
#define DCHECK_GE(val1, val2) DCHECK_OP(GE, >=, val1, val2)
#define DCHECK_GT(val1, val2) DCHECK_OP(GT, >, val1, val2)

// Does nothing when DCHECKs are off; otherwise it writes a FATAL line.
#define NOTREACHED() DCHECK(false)
// Always on at ERROR, and names the enclosing function through __func__.
#define NOTIMPLEMENTED() LOG(ERROR) << "Not implemented reached in " << __func__

#endif  // CEF_INCLUDE_BASE_CEF_LOGGING_H_

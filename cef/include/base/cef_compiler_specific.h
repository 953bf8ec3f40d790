// Compiler attributes behind portable names, as Chromium's base spells them.

#ifndef CEF_INCLUDE_BASE_CEF_COMPILER_SPECIFIC_H_
#define CEF_INCLUDE_BASE_CEF_COMPILER_SPECIFIC_H_

#include "include/base/cef_build.h"

#if defined(__has_attribute)
// Gives GCC and Clang attributes and builtins portable macro names. Each HAS_* test expands to 0
// when the compiler lacks the matching __has_* query, so #if HAS_ATTRIBUTE(x) stays well-formed
// everywhere. The sanitizer and CFI names expand to nothing here.
#define HAS_ATTRIBUTE(x) __has_attribute(x)
#else
#define HAS_ATTRIBUTE(x) 0
#endif

#if defined(__has_cpp_attribute)
#define HAS_CPP_ATTRIBUTE(x) __has_cpp_attribute(x)
#else
#define HAS_CPP_ATTRIBUTE(x) 0
#endif

#if defined(__has_feature)
#define HAS_FEATURE(FEATURE) __has_feature(FEATURE)
#else
#define HAS_FEATURE(FEATURE) 0
#endif

#if defined(__has_builtin)
#define HAS_BUILTIN(x) __has_builtin(x)
#else
#define HAS_BUILTIN(x) 0
#endif

#define NOINLINE __attribute__((noinline))
#define ALWAYS_INLINE inline __attribute__((__always_inline__))
#define NOT_TAIL_CALLED

#define ALIGNAS(byte_alignment) __attribute__((aligned(byte_alignment)))

// Argument positions are 1-based, and in a non-static member function the implicit this counts as
// argument 1.
#define PRINTF_FORMAT(format_param, dots_param) \
  __attribute__((format(printf, format_param, dots_param)))

#define WARN_UNUSED_RESULT __attribute__((warn_unused_result))

// The void cast marks x as used, which silences unused-variable warnings without generating code.
#define ALLOW_UNUSED_LOCAL(x) (void)x
#define ALLOW_UNUSED_TYPE __attribute__((unused))

// !!(x) turns any scalar into 0 or 1, so a pointer or count compares correctly with the expected
// value.
#define LIKELY(x) __builtin_expect(!!(x), 1)
#define UNLIKELY(x) __builtin_expect(!!(x), 0)

#define NO_SANITIZE(what) __attribute__((no_sanitize(what)))
#define DISABLE_CFI_PERF
#define DISABLE_CFI_ICALL
#define DISABLE_CFI_DLSYM
#define MSAN_UNPOISON(p, size)
#define MSAN_CHECK_MEM_IS_INITIALIZED(p, size)

#define STACK_UNINITIALIZED

// The code of a function marked so runs without stack protection: for a
// program's main() (a CEF program's helper processes start there).
#if HAS_ATTRIBUTE(__no_stack_protector__)
#define NO_STACK_PROTECTOR __attribute__((__no_stack_protector__))
#else
// Without the dedicated attribute, the optimize attribute turns the stack protector off for just
// that function.
#define NO_STACK_PROTECTOR __attribute__((__optimize__("-fno-stack-protector")))
#endif

#define PRETTY_FUNCTION __PRETTY_FUNCTION__

#define CDECL

#endif  // CEF_INCLUDE_BASE_CEF_COMPILER_SPECIFIC_H_

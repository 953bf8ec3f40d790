// Compiler and platform detection used by the CEF headers.

#ifndef CEF_INCLUDE_BASE_CEF_BUILD_H_
#define CEF_INCLUDE_BASE_CEF_BUILD_H_

#if defined(__linux__)
#ifndef OS_LINUX
#define OS_LINUX 1
#endif
#ifndef OS_POSIX
#define OS_POSIX 1
#endif
#else
#error Only Linux is supported by this CEF runtime.
#endif

#if defined(__x86_64__) || defined(__aarch64__)
#define ARCH_CPU_64_BITS 1
#else
#define ARCH_CPU_32_BITS 1
#endif

#define COMPILER_GCC 1

#ifndef CEF_X11
#define CEF_X11 1
#endif

// Attributes that CEF programs use along with the platform macros
// (NO_STACK_PROTECTOR on main, for one).
#include "include/base/cef_compiler_specific.h"

#endif  // CEF_INCLUDE_BASE_CEF_BUILD_H_

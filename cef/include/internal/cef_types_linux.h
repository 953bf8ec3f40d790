// Linux (X11) types of the CEF C API.

#ifndef CEF_INCLUDE_INTERNAL_CEF_TYPES_LINUX_H_
#define CEF_INCLUDE_INTERNAL_CEF_TYPES_LINUX_H_

#include "include/base/cef_build.h"
#include "include/internal/cef_export.h"
#include "include/internal/cef_string.h"
#include "include/internal/cef_types_geometry.h"
#include "include/internal/cef_types_runtime.h"

typedef union _XEvent XEvent;
typedef struct _XDisplay XDisplay;

#define kNullCursorHandle 0
#define kNullEventHandle NULL
#define kNullWindowHandle 0

#ifdef __cplusplus
extern "C" {
#endif

// The runtime's own Xlib connection (opened after XInitThreads). The runtime
// never reads events from it; callers flush their own requests.
CEF_EXPORT XDisplay* cef_get_xdisplay(void);

typedef unsigned long cef_cursor_handle_t;
typedef XEvent* cef_event_handle_t;
typedef unsigned long cef_window_handle_t;

// The process arguments.
typedef struct _cef_main_args_t {
  int argc;
  char** argv;
} cef_main_args_t;

// Properties of a new browser window.
typedef struct _cef_window_info_t {
  size_t size;
  cef_string_t window_name;
  cef_rect_t bounds;
  cef_window_handle_t parent_window;
  int windowless_rendering_enabled;
  int shared_texture_enabled;
  int external_begin_frame_enabled;
  cef_window_handle_t window;
  cef_runtime_style_t runtime_style;
} cef_window_info_t;

#ifdef __cplusplus
}
#endif

#endif  // CEF_INCLUDE_INTERNAL_CEF_TYPES_LINUX_H_

// Enumerations and structures of the CEF C API.

#ifndef CEF_INCLUDE_INTERNAL_CEF_TYPES_H_
#define CEF_INCLUDE_INTERNAL_CEF_TYPES_H_

#include <limits.h>
#include <stddef.h>
#include <stdint.h>

#include "include/base/cef_build.h"
#include "include/internal/cef_string.h"
#include "include/internal/cef_time.h"
#include "include/internal/cef_types_color.h"
#include "include/internal/cef_types_geometry.h"
#include "include/internal/cef_types_linux.h"
#include "include/internal/cef_types_runtime.h"

#ifdef __cplusplus
extern "C" {
#endif

// Log severity levels.
typedef enum {
  // LOGSEVERITY_DEFAULT is 0, so a zero-filled cef_settings_t, as CefSettings builds it, asks for
  // the default level rather than VERBOSE.
  LOGSEVERITY_DEFAULT,
  LOGSEVERITY_VERBOSE,
  // An alias, not a new value: DEBUG and VERBOSE share the value 1, so a switch may list only one
  // of them, and INFO is therefore 2, not 3.
  LOGSEVERITY_DEBUG = LOGSEVERITY_VERBOSE,
  LOGSEVERITY_INFO,
  LOGSEVERITY_WARNING,
  LOGSEVERITY_ERROR,
  LOGSEVERITY_FATAL,
  // Set to 99, far past FATAL (5), so comparing any defined severity against DISABLE as a
  // threshold never reaches it.
  LOGSEVERITY_DISABLE = 99
} cef_log_severity_t;

// Items of the log line prefix.
typedef enum {
  // DEFAULT (0) and NONE (1) are plain values; the flags start at bit 1 so NONE never collides
  // with a flag. A prefix with process id and time stamp is LOG_ITEMS_FLAG_PROCESS_ID |
  // LOG_ITEMS_FLAG_TIME_STAMP = 2 | 8 = 10.
  LOG_ITEMS_DEFAULT = 0,
  LOG_ITEMS_NONE = 1,
  LOG_ITEMS_FLAG_PROCESS_ID = 1 << 1,
  LOG_ITEMS_FLAG_THREAD_ID = 1 << 2,
  LOG_ITEMS_FLAG_TIME_STAMP = 1 << 3,
  LOG_ITEMS_FLAG_TICK_COUNT = 1 << 4,
} cef_log_items_t;

// Tri-state setting.
typedef enum {
  // Zero is DEFAULT, so every cef_state_t member of a zero-filled settings structure reads as
  // STATE_DEFAULT, not as disabled.
  STATE_DEFAULT = 0,
  STATE_ENABLED,
  STATE_DISABLED,
} cef_state_t;

// Settings of the process, given to CefInitialize.
typedef struct _cef_settings_t {
  // Byte size of the structure as its creator knows it; the wrappers in cef_types_wrappers.h set
  // it to sizeof and copy at most this many bytes from another structure, so a structure from a
  // shorter definition is read only as far as it reaches.
  size_t size;
  int no_sandbox;
  cef_string_t browser_subprocess_path;
  cef_string_t framework_dir_path;
  cef_string_t main_bundle_path;
  int multi_threaded_message_loop;
  int external_message_pump;
  int windowless_rendering_enabled;
  int command_line_args_disabled;
  cef_string_t cache_path;
  cef_string_t root_cache_path;
  int persist_session_cookies;
  cef_string_t user_agent;
  cef_string_t user_agent_product;
  cef_string_t locale;
  cef_string_t log_file;
  cef_log_severity_t log_severity;
  cef_log_items_t log_items;
  cef_string_t javascript_flags;
  cef_string_t resources_dir_path;
  cef_string_t locales_dir_path;
  int remote_debugging_port;
  int uncaught_exception_stack_size;
  // Packed ARGB value; see the CefColorGet and CefColorSetARGB macros in cef_types_color.h.
  cef_color_t background_color;
  cef_string_t accept_language_list;
  cef_string_t cookieable_schemes_list;
  int cookieable_schemes_exclude_defaults;
  cef_string_t chrome_policy_id;
  int chrome_app_icon_id;
  int disable_signal_handlers;
  int use_views_default_popup;
} cef_settings_t;

// Settings of a request context.
typedef struct _cef_request_context_settings_t {
  size_t size;
  cef_string_t cache_path;
  int persist_session_cookies;
  cef_string_t accept_language_list;
  cef_string_t cookieable_schemes_list;
  int cookieable_schemes_exclude_defaults;
} cef_request_context_settings_t;

// Settings of one browser.
typedef struct _cef_browser_settings_t {
  size_t size;
  int windowless_frame_rate;
  cef_string_t standard_font_family;
  cef_string_t fixed_font_family;
  cef_string_t serif_font_family;
  cef_string_t sans_serif_font_family;
  cef_string_t cursive_font_family;
  cef_string_t fantasy_font_family;
  int default_font_size;
  int default_fixed_font_size;
  int minimum_font_size;
  int minimum_logical_font_size;
  cef_string_t default_encoding;
  // Every cef_state_t member from here on is 0 (STATE_DEFAULT) in a freshly built
  // CefBrowserSettings, so leaving one untouched means default rather than disabled.
  cef_state_t remote_fonts;
  cef_state_t javascript;
  cef_state_t javascript_close_windows;
  cef_state_t javascript_access_clipboard;
  cef_state_t javascript_dom_paste;
  cef_state_t image_loading;
  cef_state_t image_shrink_standalone_to_fit;
  cef_state_t text_area_resize;
  cef_state_t tab_to_links;
  cef_state_t local_storage;
  cef_state_t databases_deprecated;
  cef_state_t webgl;
  cef_color_t background_color;
  cef_state_t chrome_status_bubble;
  cef_state_t chrome_zoom_bubble;
  cef_state_t ax_viewport_collapse;
} cef_browser_settings_t;

// Return value of asynchronous request callbacks.
typedef enum {
  // RV_CANCEL is 0, so a zero-filled value of this type reads as cancel, not continue.
  RV_CANCEL = 0,
  RV_CONTINUE,
  RV_CONTINUE_ASYNC,
} cef_return_value_t;

// The parts of a URL.
typedef struct _cef_urlparts_t {
  size_t size;
  cef_string_t spec;
  cef_string_t scheme;
  cef_string_t username;
  cef_string_t password;
  cef_string_t host;
  cef_string_t port;
  cef_string_t origin;
  cef_string_t path;
  cef_string_t query;
  cef_string_t fragment;
} cef_urlparts_t;

// NUM_VALUES (4) counts the four modes before it and is not itself a mode; the same trailing
// sentinel recurs in many enums below.
typedef enum {
  CEF_COOKIE_SAME_SITE_UNSPECIFIED,
  CEF_COOKIE_SAME_SITE_NO_RESTRICTION,
  CEF_COOKIE_SAME_SITE_LAX_MODE,
  CEF_COOKIE_SAME_SITE_STRICT_MODE,
  CEF_COOKIE_SAME_SITE_NUM_VALUES,
} cef_cookie_same_site_t;

typedef enum {
  // Signed values around MEDIUM = 0, so priorities order as LOW < MEDIUM < HIGH and a zero-filled
  // cookie has MEDIUM priority.
  CEF_COOKIE_PRIORITY_LOW = -1,
  CEF_COOKIE_PRIORITY_MEDIUM = 0,
  CEF_COOKIE_PRIORITY_HIGH = 1,
} cef_cookie_priority_t;

// A cookie.
typedef struct _cef_cookie_t {
  size_t size;
  cef_string_t name;
  cef_string_t value;
  cef_string_t domain;
  cef_string_t path;
  int secure;
  int httponly;
  // Timestamps are cef_basetime_t microsecond counts; CefCookieTraits::set copies them by value.
  cef_basetime_t creation;
  cef_basetime_t last_access;
  int has_expires;
  cef_basetime_t expires;
  cef_cookie_same_site_t same_site;
  cef_cookie_priority_t priority;
} cef_cookie_t;

// Why a render process ended.
typedef enum {
  TS_ABNORMAL_TERMINATION,
  TS_PROCESS_WAS_KILLED,
  TS_PROCESS_CRASHED,
  TS_PROCESS_OOM,
  TS_LAUNCH_FAILED,
  TS_INTEGRITY_FAILURE,
  TS_NUM_VALUES,
} cef_termination_status_t;

// Path keys for CefGetPath.
typedef enum {
  PK_DIR_CURRENT,
  PK_DIR_EXE,
  PK_DIR_MODULE,
  PK_DIR_TEMP,
  PK_FILE_EXE,
  PK_FILE_MODULE,
  PK_LOCAL_APP_DATA,
  PK_USER_DATA,
  PK_DIR_RESOURCES,
  PK_NUM_VALUES,
} cef_path_key_t;

// Storage types.
typedef enum {
  ST_LOCALSTORAGE = 0,
  ST_SESSIONSTORAGE,
} cef_storage_type_t;

// Network error codes (Chromium's net::Error values).
typedef enum {
  ERR_NONE = 0,
// X-macro: each NET_ERROR(label, value) line of the included list becomes the enumerator ERR_label
// = value, and the #undef right after keeps the macro from leaking into later code. A list line
// NET_ERROR(FOO, -5) would yield ERR_FOO = -5.
#define NET_ERROR(label, value) ERR_##label = value,
#include "include/base/internal/cef_net_error_list.h"
#undef NET_ERROR
} cef_errorcode_t;

typedef enum {
  // Bit flags OR-ed into one status word: COMMON_NAME_INVALID | DATE_INVALID is 0x3, and (status &
  // CERT_STATUS_REVOKED) tests bit 6. Bits 3, 9, 12 and 18 have no name in this enum.
  CERT_STATUS_NONE = 0,
  CERT_STATUS_COMMON_NAME_INVALID = 1 << 0,
  CERT_STATUS_DATE_INVALID = 1 << 1,
  CERT_STATUS_AUTHORITY_INVALID = 1 << 2,
  CERT_STATUS_NO_REVOCATION_MECHANISM = 1 << 4,
  CERT_STATUS_UNABLE_TO_CHECK_REVOCATION = 1 << 5,
  CERT_STATUS_REVOKED = 1 << 6,
  CERT_STATUS_INVALID = 1 << 7,
  CERT_STATUS_WEAK_SIGNATURE_ALGORITHM = 1 << 8,
  CERT_STATUS_NON_UNIQUE_NAME = 1 << 10,
  CERT_STATUS_WEAK_KEY = 1 << 11,
  CERT_STATUS_PINNED_KEY_MISSING = 1 << 13,
  CERT_STATUS_NAME_CONSTRAINT_VIOLATION = 1 << 14,
  CERT_STATUS_VALIDITY_TOO_LONG = 1 << 15,
  CERT_STATUS_IS_EV = 1 << 16,
  CERT_STATUS_REV_CHECKING_ENABLED = 1 << 17,
  CERT_STATUS_SHA1_SIGNATURE_PRESENT = 1 << 19,
  CERT_STATUS_CT_COMPLIANCE_FAILED = 1 << 20,
} cef_cert_status_t;

// How a navigation or popup opens.
typedef enum {
  // CEF_WOD_UNKNOWN is 0, so a zero-filled disposition is unknown rather than CURRENT_TAB.
  CEF_WOD_UNKNOWN,
  CEF_WOD_CURRENT_TAB,
  CEF_WOD_SINGLETON_TAB,
  CEF_WOD_NEW_FOREGROUND_TAB,
  CEF_WOD_NEW_BACKGROUND_TAB,
  CEF_WOD_NEW_POPUP,
  CEF_WOD_NEW_WINDOW,
  CEF_WOD_SAVE_TO_DISK,
  CEF_WOD_OFF_THE_RECORD,
  CEF_WOD_IGNORE_ACTION,
  CEF_WOD_SWITCH_TO_TAB,
  CEF_WOD_NEW_PICTURE_IN_PICTURE,
  CEF_WOD_NEW_SPLIT_VIEW,
  CEF_WOD_NUM_VALUES,
} cef_window_open_disposition_t;

// Drag operations.
typedef enum {
  // Bit flags; a mask that allows copy and move is COPY | MOVE = 1 | 16 = 17.
  DRAG_OPERATION_NONE = 0,
  DRAG_OPERATION_COPY = 1,
  DRAG_OPERATION_LINK = 2,
  DRAG_OPERATION_GENERIC = 4,
  DRAG_OPERATION_PRIVATE = 8,
  DRAG_OPERATION_MOVE = 16,
  DRAG_OPERATION_DELETE = 32,
  // UINT_MAX sets all bits, so EVERY contains each flag above and (EVERY & op) == op holds for any
  // of them.
  DRAG_OPERATION_EVERY = UINT_MAX
} cef_drag_operations_mask_t;

// Input text modes of a virtual keyboard.
typedef enum {
  CEF_TEXT_INPUT_MODE_DEFAULT,
  CEF_TEXT_INPUT_MODE_NONE,
  CEF_TEXT_INPUT_MODE_TEXT,
  CEF_TEXT_INPUT_MODE_TEL,
  CEF_TEXT_INPUT_MODE_URL,
  CEF_TEXT_INPUT_MODE_EMAIL,
  CEF_TEXT_INPUT_MODE_NUMERIC,
  CEF_TEXT_INPUT_MODE_DECIMAL,
  CEF_TEXT_INPUT_MODE_SEARCH,
  CEF_TEXT_INPUT_MODE_NUM_VALUES,
} cef_text_input_mode_t;

// Types of a value.
typedef enum {
  // VTYPE_INVALID is 0, so a zero-filled type tag never claims to be NULL or any real type.
  VTYPE_INVALID = 0,
  VTYPE_NULL,
  VTYPE_BOOL,
  VTYPE_INT,
  VTYPE_DOUBLE,
  VTYPE_STRING,
  VTYPE_BINARY,
  VTYPE_DICTIONARY,
  VTYPE_LIST,
  VTYPE_NUM_VALUES,
} cef_value_type_t;

// JavaScript dialog types.
typedef enum {
  JSDIALOGTYPE_ALERT = 0,
  JSDIALOGTYPE_CONFIRM,
  JSDIALOGTYPE_PROMPT,
  JSDIALOGTYPE_NUM_VALUES,
} cef_jsdialog_type_t;

// V8 property attributes.
typedef enum {
  // Bit flags; a read-only property that cannot be deleted is READONLY | DONTDELETE = 1 | 4 = 5.
  V8_PROPERTY_ATTRIBUTE_NONE = 0,
  V8_PROPERTY_ATTRIBUTE_READONLY = 1 << 0,
  V8_PROPERTY_ATTRIBUTE_DONTENUM = 1 << 1,
  V8_PROPERTY_ATTRIBUTE_DONTDELETE = 1 << 2
} cef_v8_propertyattribute_t;

// Post data element types.
typedef enum {
  PDE_TYPE_EMPTY = 0,
  PDE_TYPE_BYTES,
  PDE_TYPE_FILE,
  PDE_TYPE_NUM_VALUES,
} cef_postdataelement_type_t;

// Resource types of a request.
typedef enum {
  RT_MAIN_FRAME = 0,
  RT_SUB_FRAME,
  RT_STYLESHEET,
  RT_SCRIPT,
  RT_IMAGE,
  RT_FONT_RESOURCE,
  RT_SUB_RESOURCE,
  RT_OBJECT,
  RT_MEDIA,
  RT_WORKER,
  RT_SHARED_WORKER,
  RT_PREFETCH,
  RT_FAVICON,
  RT_XHR,
  RT_PING,
  RT_SERVICE_WORKER,
  RT_CSP_REPORT,
  RT_PLUGIN_RESOURCE,
  // Explicitly 19, so value 18 has no name and RT_NUM_VALUES is 21 while 20 names precede it; an
  // array indexed by this enum needs 21 slots.
  RT_NAVIGATION_PRELOAD_MAIN_FRAME = 19,
  RT_NAVIGATION_PRELOAD_SUB_FRAME,
  RT_NUM_VALUES,
} cef_resource_type_t;

// Transition types of a navigation.
typedef enum {
  // The low byte holds one source value from 0 to 10 and the bits above hold qualifier flags.
  // TT_LINK | TT_CHAIN_START_FLAG is 0x10000000; ANDing with TT_SOURCE_MASK gives 0 (TT_LINK), and
  // ANDing with TT_QUALIFIER_MASK gives the chain flag back.
  TT_LINK = 0,
  TT_EXPLICIT = 1,
  TT_AUTO_BOOKMARK = 2,
  TT_AUTO_SUBFRAME = 3,
  TT_MANUAL_SUBFRAME = 4,
  TT_GENERATED = 5,
  TT_AUTO_TOPLEVEL = 6,
  TT_FORM_SUBMIT = 7,
  TT_RELOAD = 8,
  TT_KEYWORD = 9,
  TT_KEYWORD_GENERATED = 10,
  // TT_NUM_VALUES (11) counts sources only; it is not a flag and lies inside TT_SOURCE_MASK.
  TT_NUM_VALUES,
  TT_SOURCE_MASK = 0xFF,
  TT_BLOCKED_FLAG = 0x00800000,
  TT_FORWARD_BACK_FLAG = 0x01000000,
  TT_DIRECT_LOAD_FLAG = 0x02000000,
  TT_HOME_PAGE_FLAG = 0x04000000,
  TT_FROM_API_FLAG = 0x08000000,
  TT_CHAIN_START_FLAG = 0x10000000,
  TT_CHAIN_END_FLAG = 0x20000000,
  TT_CLIENT_REDIRECT_FLAG = 0x40000000,
  TT_SERVER_REDIRECT_FLAG = 0x80000000,
  // The OR of CLIENT_REDIRECT (0x40000000) and SERVER_REDIRECT (0x80000000), so a nonzero (type &
  // TT_IS_REDIRECT_MASK) means either kind of redirect.
  TT_IS_REDIRECT_MASK = 0xC0000000,
  TT_QUALIFIER_MASK = 0xFFFFFF00,
} cef_transition_type_t;

// Flags of a URL request.
typedef enum {
  // Bit flags; skipping the cache and stopping on redirect together is 1 | 128 = 129.
  UR_FLAG_NONE = 0,
  UR_FLAG_SKIP_CACHE = 1 << 0,
  UR_FLAG_ONLY_FROM_CACHE = 1 << 1,
  UR_FLAG_DISABLE_CACHE = 1 << 2,
  UR_FLAG_ALLOW_STORED_CREDENTIALS = 1 << 3,
  UR_FLAG_REPORT_UPLOAD_PROGRESS = 1 << 4,
  UR_FLAG_NO_DOWNLOAD_DATA = 1 << 5,
  UR_FLAG_NO_RETRY_ON_5XX = 1 << 6,
  UR_FLAG_STOP_ON_REDIRECT = 1 << 7,
} cef_urlrequest_flags_t;

// Status of a URL request.
typedef enum {
  UR_UNKNOWN = 0,
  UR_SUCCESS,
  UR_IO_PENDING,
  UR_CANCELED,
  UR_FAILED,
  UR_NUM_VALUES,
} cef_urlrequest_status_t;

// Referrer policies.
typedef enum {
  REFERRER_POLICY_CLEAR_REFERRER_ON_TRANSITION_FROM_SECURE_TO_INSECURE,
  // DEFAULT aliases the first policy (0) instead of adding a value, so REFERRER_POLICY_NUM_VALUES
  // is 8, the count of distinct policies.
  REFERRER_POLICY_DEFAULT =
      REFERRER_POLICY_CLEAR_REFERRER_ON_TRANSITION_FROM_SECURE_TO_INSECURE,
  REFERRER_POLICY_REDUCE_REFERRER_GRANULARITY_ON_TRANSITION_CROSS_ORIGIN,
  REFERRER_POLICY_ORIGIN_ONLY_ON_TRANSITION_CROSS_ORIGIN,
  REFERRER_POLICY_NEVER_CLEAR_REFERRER,
  REFERRER_POLICY_ORIGIN,
  REFERRER_POLICY_CLEAR_REFERRER_ON_TRANSITION_CROSS_ORIGIN,
  REFERRER_POLICY_ORIGIN_CLEAR_ON_TRANSITION_FROM_SECURE_TO_INSECURE,
  REFERRER_POLICY_NO_REFERRER,
  REFERRER_POLICY_NUM_VALUES,
} cef_referrer_policy_t;

// Processes.
typedef enum {
  PID_BROWSER,
  PID_RENDERER,
} cef_process_id_t;

// Named threads of the browser and renderer processes.
typedef enum {
  // Browser and renderer thread ids share one numbering: TID_RENDERER is 6 and TID_NUM_VALUES is
  // 7.
  TID_UI,
  TID_FILE_BACKGROUND,
  TID_FILE_USER_VISIBLE,
  TID_FILE_USER_BLOCKING,
  TID_PROCESS_LAUNCHER,
  TID_IO,
  TID_RENDERER,
  TID_NUM_VALUES,
} cef_thread_id_t;

// Thread priorities.
typedef enum {
  TP_BACKGROUND,
  TP_NORMAL,
  TP_DISPLAY,
  TP_REALTIME_AUDIO,
  TP_NUM_VALUES,
} cef_thread_priority_t;

// Message loop types.
typedef enum {
  ML_TYPE_DEFAULT,
  ML_TYPE_UI,
  ML_TYPE_IO,
  ML_NUM_VALUES,
} cef_message_loop_type_t;

// Mouse buttons.
typedef enum {
  MBT_LEFT = 0,
  MBT_MIDDLE,
  MBT_RIGHT,
} cef_mouse_button_type_t;

// A mouse event.
typedef struct _cef_mouse_event_t {
  int x;
  int y;
  // A plain uint32_t, so an OR of several event flags fits without a cast back to an enum type.
  uint32_t modifiers;
} cef_mouse_event_t;

// Paint element types.
typedef enum {
  PET_VIEW = 0,
  PET_POPUP,
} cef_paint_element_type_t;

// Modifier and state flags of input events.
typedef enum {
  // Bit flags OR-ed into one word; Shift plus Control is EVENTFLAG_SHIFT_DOWN |
  // EVENTFLAG_CONTROL_DOWN = 2 | 4 = 6.
  EVENTFLAG_NONE = 0,
  EVENTFLAG_CAPS_LOCK_ON = 1 << 0,
  EVENTFLAG_SHIFT_DOWN = 1 << 1,
  EVENTFLAG_CONTROL_DOWN = 1 << 2,
  EVENTFLAG_ALT_DOWN = 1 << 3,
  EVENTFLAG_LEFT_MOUSE_BUTTON = 1 << 4,
  EVENTFLAG_MIDDLE_MOUSE_BUTTON = 1 << 5,
  EVENTFLAG_RIGHT_MOUSE_BUTTON = 1 << 6,
  EVENTFLAG_COMMAND_DOWN = 1 << 7,
  EVENTFLAG_NUM_LOCK_ON = 1 << 8,
  EVENTFLAG_IS_KEY_PAD = 1 << 9,
  EVENTFLAG_IS_LEFT = 1 << 10,
  EVENTFLAG_IS_RIGHT = 1 << 11,
  EVENTFLAG_ALTGR_DOWN = 1 << 12,
  EVENTFLAG_IS_REPEAT = 1 << 13,
  EVENTFLAG_PRECISION_SCROLLING_DELTA = 1 << 14,
  EVENTFLAG_SCROLL_BY_PAGE = 1 << 15,
} cef_event_flags_t;

// Menu item types.
typedef enum {
  // MENUITEMTYPE_NONE is 0, so a zero-filled item type is none rather than a command.
  MENUITEMTYPE_NONE,
  MENUITEMTYPE_COMMAND,
  MENUITEMTYPE_CHECK,
  MENUITEMTYPE_RADIO,
  MENUITEMTYPE_SEPARATOR,
  MENUITEMTYPE_SUBMENU,
} cef_menu_item_type_t;

// Command ids of the default context menu items.
typedef enum {
  // Fixed ids come in groups with gaps between them: navigation 100 to 104, editing 110 to 117,
  // 130 to 132, spelling 200 to 206.
  MENU_ID_BACK = 100,
  MENU_ID_FORWARD = 101,
  MENU_ID_RELOAD = 102,
  MENU_ID_RELOAD_NOCACHE = 103,
  MENU_ID_STOPLOAD = 104,
  MENU_ID_UNDO = 110,
  MENU_ID_REDO = 111,
  MENU_ID_CUT = 112,
  MENU_ID_COPY = 113,
  MENU_ID_PASTE = 114,
  MENU_ID_PASTE_MATCH_STYLE = 115,
  MENU_ID_DELETE = 116,
  MENU_ID_SELECT_ALL = 117,
  MENU_ID_FIND = 130,
  MENU_ID_PRINT = 131,
  MENU_ID_VIEW_SOURCE = 132,
  MENU_ID_SPELLCHECK_SUGGESTION_0 = 200,
  MENU_ID_SPELLCHECK_SUGGESTION_1 = 201,
  MENU_ID_SPELLCHECK_SUGGESTION_2 = 202,
  MENU_ID_SPELLCHECK_SUGGESTION_3 = 203,
  MENU_ID_SPELLCHECK_SUGGESTION_4 = 204,
  // LAST aliases SUGGESTION_4 (204), so counting from _0 to _LAST inclusive gives five
  // suggestions.
  MENU_ID_SPELLCHECK_SUGGESTION_LAST = 204,
  MENU_ID_NO_SPELLING_SUGGESTIONS = 205,
  MENU_ID_ADD_TO_DICTIONARY = 206,
  // The FIRST and LAST pairs are range bounds, not items; the user range from 26500 to 28500 sits
  // far above every fixed id.
  MENU_ID_CUSTOM_FIRST = 220,
  MENU_ID_CUSTOM_LAST = 250,
  MENU_ID_USER_FIRST = 26500,
  MENU_ID_USER_LAST = 28500,
} cef_menu_id_t;

// Context menu type flags.
typedef enum {
  // Bit flags that combine; a link on a page is CM_TYPEFLAG_PAGE | CM_TYPEFLAG_LINK = 1 | 4 = 5.
  CM_TYPEFLAG_NONE = 0,
  CM_TYPEFLAG_PAGE = 1 << 0,
  CM_TYPEFLAG_FRAME = 1 << 1,
  CM_TYPEFLAG_LINK = 1 << 2,
  CM_TYPEFLAG_MEDIA = 1 << 3,
  CM_TYPEFLAG_SELECTION = 1 << 4,
  CM_TYPEFLAG_EDITABLE = 1 << 5,
} cef_context_menu_type_flags_t;

// Context menu media types.
typedef enum {
  CM_MEDIATYPE_NONE,
  CM_MEDIATYPE_IMAGE,
  CM_MEDIATYPE_VIDEO,
  CM_MEDIATYPE_AUDIO,
  CM_MEDIATYPE_CANVAS,
  CM_MEDIATYPE_FILE,
  CM_MEDIATYPE_PLUGIN,
  CM_MEDIATYPE_NUM_VALUES,
} cef_context_menu_media_type_t;

// Context menu media state flags.
typedef enum {
  CM_MEDIAFLAG_NONE = 0,
  CM_MEDIAFLAG_IN_ERROR = 1 << 0,
  CM_MEDIAFLAG_PAUSED = 1 << 1,
  CM_MEDIAFLAG_MUTED = 1 << 2,
  CM_MEDIAFLAG_LOOP = 1 << 3,
  CM_MEDIAFLAG_CAN_SAVE = 1 << 4,
  CM_MEDIAFLAG_HAS_AUDIO = 1 << 5,
  CM_MEDIAFLAG_CAN_TOGGLE_CONTROLS = 1 << 6,
  CM_MEDIAFLAG_CONTROLS = 1 << 7,
  CM_MEDIAFLAG_CAN_PRINT = 1 << 8,
  CM_MEDIAFLAG_CAN_ROTATE = 1 << 9,
  CM_MEDIAFLAG_CAN_PICTURE_IN_PICTURE = 1 << 10,
  CM_MEDIAFLAG_PICTURE_IN_PICTURE = 1 << 11,
  CM_MEDIAFLAG_CAN_LOOP = 1 << 12,
} cef_context_menu_media_state_flags_t;

// Context menu edit state flags.
typedef enum {
  // Bit flags; a selection that can be copied and fully selected is CAN_COPY | CAN_SELECT_ALL = 8
  // | 64 = 72.
  CM_EDITFLAG_NONE = 0,
  CM_EDITFLAG_CAN_UNDO = 1 << 0,
  CM_EDITFLAG_CAN_REDO = 1 << 1,
  CM_EDITFLAG_CAN_CUT = 1 << 2,
  CM_EDITFLAG_CAN_COPY = 1 << 3,
  CM_EDITFLAG_CAN_PASTE = 1 << 4,
  CM_EDITFLAG_CAN_DELETE = 1 << 5,
  CM_EDITFLAG_CAN_SELECT_ALL = 1 << 6,
  CM_EDITFLAG_CAN_TRANSLATE = 1 << 7,
  CM_EDITFLAG_CAN_EDIT_RICHLY = 1 << 8,
} cef_context_menu_edit_state_flags_t;

// Key event types.
typedef enum {
  // RAWKEYDOWN is 0, so a zero-filled CefKeyEvent is a raw key-down event.
  KEYEVENT_RAWKEYDOWN = 0,
  KEYEVENT_KEYDOWN,
  KEYEVENT_KEYUP,
  KEYEVENT_CHAR
} cef_key_event_type_t;

// A keyboard event.
typedef struct _cef_key_event_t {
  // CefKeyEvent wraps this struct through CefStructBaseSimple, which sets and reads this size
  // member.
  size_t size;
  cef_key_event_type_t type;
  uint32_t modifiers;
  int windows_key_code;
  int native_key_code;
  int is_system_key;
  // char16_t holds one UTF-16 code unit, so a character outside the Basic Multilingual Plane
  // cannot fit in one event.
  char16_t character;
  char16_t unmodified_character;
  int focus_on_editable_field;
} cef_key_event_t;

// Focus sources.
typedef enum {
  FOCUS_SOURCE_NAVIGATION = 0,
  FOCUS_SOURCE_SYSTEM,
  FOCUS_SOURCE_NUM_VALUES,
} cef_focus_source_t;

// Popup window features.
typedef struct _cef_popup_features_t {
  // CefPopupFeatures zero-fills this struct, so every value and the int named like it with Set
  // appended both start at 0.
  size_t size;
  int x;
  int xSet;
  int y;
  int ySet;
  int width;
  int widthSet;
  int height;
  int heightSet;
  int isPopup;
} cef_popup_features_t;

// Zoom commands.
typedef enum {
  CEF_ZOOM_COMMAND_OUT,
  CEF_ZOOM_COMMAND_RESET,
  CEF_ZOOM_COMMAND_IN,
} cef_zoom_command_t;

// Unescape rules of CefURIDecode.
typedef enum {
  // Bit flags for CefURIDecode; UU_NORMAL | UU_SPACES | UU_REPLACE_PLUS_WITH_SPACE is 1 | 2 | 16 =
  // 19.
  UU_NONE = 0,
  UU_NORMAL = 1 << 0,
  UU_SPACES = 1 << 1,
  UU_PATH_SEPARATORS = 1 << 2,
  UU_URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS = 1 << 3,
  UU_REPLACE_PLUS_WITH_SPACE = 1 << 4,
} cef_uri_unescape_rule_t;

// JSON parser and writer options.
typedef enum {
  // JSON_PARSER_RFC is 0, the absence of every option; ALLOW_TRAILING_COMMAS is the only flag.
  JSON_PARSER_RFC = 0,
  JSON_PARSER_ALLOW_TRAILING_COMMAS = 1 << 0,
} cef_json_parser_options_t;

typedef enum {
  // Writer flags combine; omitting binary values while pretty printing is 1 | 4 = 5.
  JSON_WRITER_DEFAULT = 0,
  JSON_WRITER_OMIT_BINARY_VALUES = 1 << 0,
  JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION = 1 << 1,
  JSON_WRITER_PRETTY_PRINT = 1 << 2,
} cef_json_writer_options_t;

// Show states of a views window.
typedef enum {
  CEF_SHOW_STATE_NORMAL,
  CEF_SHOW_STATE_MINIMIZED,
  CEF_SHOW_STATE_MAXIMIZED,
  CEF_SHOW_STATE_FULLSCREEN,
  CEF_SHOW_STATE_HIDDEN,
  CEF_SHOW_STATE_NUM_VALUES,
} cef_show_state_t;

// Toolbar types of a browser view.
typedef enum {
  // CEF_CTT_UNKNOWN is 0 and differs from CEF_CTT_NONE (1), so a zero-filled value does not mean
  // no toolbar.
  CEF_CTT_UNKNOWN,
  CEF_CTT_NONE,
  CEF_CTT_NORMAL,
  CEF_CTT_LOCATION,
  CEF_CTT_NUM_VALUES,
} cef_chrome_toolbar_type_t;

// Gesture commands.
typedef enum {
  CEF_GESTURE_COMMAND_BACK,
  CEF_GESTURE_COMMAND_FORWARD,
} cef_gesture_command_t;

// Preference types.
typedef enum {
  CEF_PREFERENCES_TYPE_GLOBAL,
  CEF_PREFERENCES_TYPE_REQUEST_CONTEXT,
  CEF_PREFERENCES_TYPE_NUM_VALUES,
} cef_preferences_type_t;

// Custom scheme options.
typedef enum {
  // Scheme option bits; a standard, secure, CORS-enabled scheme is 1 | 8 | 16 = 25.
  CEF_SCHEME_OPTION_NONE = 0,
  CEF_SCHEME_OPTION_STANDARD = 1 << 0,
  CEF_SCHEME_OPTION_LOCAL = 1 << 1,
  CEF_SCHEME_OPTION_DISPLAY_ISOLATED = 1 << 2,
  CEF_SCHEME_OPTION_SECURE = 1 << 3,
  CEF_SCHEME_OPTION_CORS_ENABLED = 1 << 4,
  CEF_SCHEME_OPTION_CSP_BYPASSING = 1 << 5,
  CEF_SCHEME_OPTION_FETCH_ENABLED = 1 << 6,
} cef_scheme_options_t;

// Screen information for windowless rendering.
typedef struct _cef_screen_info_t {
  // A float device_scale_factor allows fractional scales such as 1.5; both rects use the
  // cef_rect_t layout that CefRect wraps.
  size_t size;
  float device_scale_factor;
  int depth;
  int depth_per_component;
  int is_monochrome;
  cef_rect_t rect;
  cef_rect_t available_rect;
} cef_screen_info_t;

// Result of a response filter pass.
typedef enum {
  // NEED_MORE_DATA is 0, so a zero-initialised status asks for more data rather than signalling
  // completion.
  RESPONSE_FILTER_NEED_MORE_DATA,
  RESPONSE_FILTER_DONE,
  RESPONSE_FILTER_ERROR
} cef_response_filter_status_t;

// The kind of file dialog a page asks for.
typedef enum {
  // An existing file.
  FILE_DIALOG_OPEN = 0,
  // Existing files, one or more.
  FILE_DIALOG_OPEN_MULTIPLE,
  // An existing folder.
  FILE_DIALOG_OPEN_FOLDER,
  // A file to write, existing or not.
  FILE_DIALOG_SAVE,
  // FILE_DIALOG_NUM_VALUES (4) counts the four modes above and is not a mode.
  FILE_DIALOG_NUM_VALUES,
} cef_file_dialog_mode_t;

// Resource scale factors.
typedef enum {
  // SCALE_FACTOR_NONE is 0, so 100P has the value 1, not 100; the names carry the percentage, the
  // values do not.
  SCALE_FACTOR_NONE = 0,
  SCALE_FACTOR_100P,
  SCALE_FACTOR_125P,
  SCALE_FACTOR_133P,
  SCALE_FACTOR_140P,
  SCALE_FACTOR_150P,
  SCALE_FACTOR_180P,
  SCALE_FACTOR_200P,
  SCALE_FACTOR_250P,
  SCALE_FACTOR_300P,
  SCALE_FACTOR_NUM_VALUES,
} cef_scale_factor_t;

// A range.
typedef struct _cef_range_t {
  // Unsigned 32-bit bounds, so negative offsets cannot be stored; CefRange::InvalidRange uses
  // UINT32_MAX for both ends.
  uint32_t from;
  uint32_t to;
} cef_range_t;

#ifdef __cplusplus
}
#endif

#endif  // CEF_INCLUDE_INTERNAL_CEF_TYPES_H_

// C++ wrappers of the CEF C structures.

#ifndef CEF_INCLUDE_INTERNAL_CEF_TYPES_WRAPPERS_H_
#define CEF_INCLUDE_INTERNAL_CEF_TYPES_WRAPPERS_H_

#include <cstring>

#include "include/internal/cef_string.h"
#include "include/internal/cef_types.h"

// A structure with strings (or other owned members) whose memory the traits
// class manages. Traits provide struct_type, init(), clear() and set().
template <class traits>
class CefStructBase : public traits::struct_type {
 public:
  // The C struct this wrapper derives from; static_cast to struct_type* yields the part that
  // memcpy, memset and the traits functions operate on.
  typedef typename traits::struct_type struct_type;

  // Init zero-fills, sets size and runs traits::init, so a fresh object is a valid empty structure
  // before anything is copied into it.
  CefStructBase() { Init(); }
  ~CefStructBase() {
    // Only clear this object's data if it isn't currently attached to a
    // structure.
    if (!attached_to_) {
      // While attached, the string members came from the structure passed to AttachTo, so clearing
      // them here would clear values that structure still holds.
      Clear(this);
    }
  }

  // Init runs before the assignment so Set and copy_string start from zeroed strings, not from
  // uninitialised memory.
  CefStructBase(const CefStructBase& r) {
    Init();
    *this = r;
  }
  // Converts from the raw C struct; the assignment deep-copies strings because operator= calls Set
  // with copy true.
  CefStructBase(const struct_type& r) {
    Init();
    *this = r;
  }

  // Clears the structure and resets it to its defaults.
  void Reset() {
    // Clear must come before Init: Init's memset alone would drop the string pointers without
    // clearing them.
    Clear(this);
    Init();
  }

  // Takes over |source| (the structure of another owner) without copying.
  // DetachTo() gives it back.
  void AttachTo(struct_type& source) {
    // Only clear this object's data if it isn't currently attached to a
    // structure.
    if (!attached_to_) {
      Clear(this);
    }
    // This object is now attached to the new structure.
    attached_to_ = &source;
    // Transfer ownership of the values from the source structure: as much
    // of it as both sides know.
    const size_t size = SizeOf(source);
    // Bitwise copy of at most SizeOf(source) bytes, so the string members now point at the
    // source's buffers; that is why attached_to_ is recorded and the destructor skips Clear. With
    // source.size 40 and a 48-byte struct_type, only 40 bytes are copied.
    memcpy(static_cast<struct_type*>(this), &source, size);
    // size records how much came from the source, which may be less than sizeof(struct_type).
    this->size = size;
  }

  // Hands the values over to |target| and resets this object.
  void DetachTo(struct_type& target) {
    if (attached_to_ != &target) {
      // Clear the target structure's values only if we are not attached to
      // it.
      Clear(&target);
    }
    // Transfer ownership of the values to the target structure: as much
    // of it as both sides know.
    const size_t size = SizeOf(target);
    // Bitwise copy back, so the target receives this object's string pointers; the Init below then
    // zeroes them here so the destructor cannot clear what the target now holds.
    memcpy(&target, static_cast<struct_type*>(this), size);
    // The target's size becomes the smaller of its own size and sizeof(struct_type).
    target.size = size;
    // Remove the references from this object.
    Init();
  }

  // Sets the values of this object from |source|; with |copy| the strings
  // are copied, otherwise referenced.
  void Set(const struct_type& source, bool copy) {
    // Clear then Init clears the old strings and restores defaults; a full-size source skips this
    // step and traits::set overwrites the members in place.
    if (source.size < sizeof(struct_type)) {
      // An older, smaller structure: what it lacks stays at its default.
      Clear(this);
      Init();
    }
    // traits::set copies member by member and never touches size or attached_to_, so size stays as
    // Init or AttachTo left it.
    traits::set(&source, this, copy);
  }

  // Forwards to the struct overload, so copying one wrapper into another deep-copies strings
  // instead of copying pointers and attached_to_.
  CefStructBase& operator=(const CefStructBase& s) {
    return operator=(static_cast<const struct_type&>(s));
  }
  CefStructBase& operator=(const struct_type& s) {
    // copy is true here, so every assignment duplicates the string contents.
    Set(s, true);
    return *this;
  }

 protected:
  void Init() {
    // Zeroes only the struct_type part, leaving attached_to_ to be reset on the line after;
    // traits::init is a hook for non-zero defaults and is empty in every traits class in this
    // file.
    memset(static_cast<struct_type*>(this), 0, sizeof(struct_type));
    this->size = sizeof(struct_type);
    attached_to_ = nullptr;
    traits::init(this);
  }

  // Delegates to traits::clear, which clears only string members; scalar members keep their values
  // until Init.
  static void Clear(struct_type* s) { traits::clear(s); }

  // The bytes of |other| that this structure knows.
  static size_t SizeOf(const struct_type& other) {
    // The smaller of other.size and sizeof(struct_type). Example: other.size 16 with a 24-byte
    // struct_type gives 16, and other.size 32 gives 24, so bytes past either side's end are never
    // copied.
    return other.size < sizeof(struct_type) ? other.size : sizeof(struct_type);
  }

  // Non-null while this object holds values taken over through AttachTo; the Init at the end of
  // DetachTo sets it back to nullptr.
  struct_type* attached_to_ = nullptr;
};

// A structure without owned members: zero-initialised, with the |size|
// member set.
template <class StructType>
class CefStructBaseSimple : public StructType {
 public:
  // Value-initialisation zero-fills every member before size is set; copies are a single memcpy
  // with no per-member handling.
  CefStructBaseSimple() : StructType{} { this->size = sizeof(StructType); }
  // Copies the smaller of r.size and sizeof bytes and then forces size to this struct's sizeof, so
  // an r from a shorter definition is extended with zeros. Example: r.size 16 of a 24-byte struct
  // leaves the last 8 bytes zero and size 24.
  CefStructBaseSimple(const StructType& r) : StructType{} {
    // As much of |r| as both sides know.
    memcpy(static_cast<StructType*>(this), &r,
           r.size < sizeof(StructType) ? r.size : sizeof(StructType));
    this->size = sizeof(StructType);
  }
};

namespace cef_internal {

// Forwards pointer and length to cef_string_set; copy chooses between duplicating the characters
// and referring to src's buffer, as CefStructBase::Set describes.
inline void copy_string(const cef_string_t* src, cef_string_t* dst, bool copy) {
  cef_string_set(src->str, src->length, dst, copy);
}

}  // namespace cef_internal

class CefPoint : public cef_point_t {
 public:
  CefPoint() : cef_point_t{} {}
  CefPoint(const cef_point_t& r) : cef_point_t(r) {}
  CefPoint(int x, int y) : cef_point_t{x, y} {}

  // Empty only when both coordinates are at most zero: (0, 0) and (-3, -1) are empty, (0, 5) is
  // not. CefRect and CefSize instead count as empty when either extent is at most zero.
  bool IsEmpty() const { return x <= 0 && y <= 0; }
  void Set(int x_val, int y_val) { x = x_val, y = y_val; }
};

inline bool operator==(const CefPoint& a, const CefPoint& b) {
  return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const CefPoint& a, const CefPoint& b) {
  return !(a == b);
}

class CefRect : public cef_rect_t {
 public:
  CefRect() : cef_rect_t{} {}
  CefRect(const cef_rect_t& r) : cef_rect_t(r) {}
  CefRect(int x, int y, int width, int height)
      : cef_rect_t{x, y, width, height} {}

  bool IsEmpty() const { return width <= 0 || height <= 0; }
  void Set(int x_val, int y_val, int width_val, int height_val) {
    x = x_val, y = y_val, width = width_val, height = height_val;
  }
  // Half-open bounds: CefRect(10, 10, 5, 5) contains x and y from 10 to 14, so (15, 12) is
  // outside; a rect with width or height at most 0 contains no point.
  bool Contains(int point_x, int point_y) const {
    return point_x >= x && point_x < x + width && point_y >= y &&
           point_y < y + height;
  }
  bool Contains(const CefPoint& point) const {
    return Contains(point.x, point.y);
  }
};

inline bool operator==(const CefRect& a, const CefRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline bool operator!=(const CefRect& a, const CefRect& b) {
  return !(a == b);
}

class CefSize : public cef_size_t {
 public:
  CefSize() : cef_size_t{} {}
  CefSize(const cef_size_t& r) : cef_size_t(r) {}
  CefSize(int width, int height) : cef_size_t{width, height} {}

  bool IsEmpty() const { return width <= 0 || height <= 0; }
  void Set(int width_val, int height_val) {
    width = width_val, height = height_val;
  }
};

inline bool operator==(const CefSize& a, const CefSize& b) {
  return a.width == b.width && a.height == b.height;
}
inline bool operator!=(const CefSize& a, const CefSize& b) {
  return !(a == b);
}

class CefInsets : public cef_insets_t {
 public:
  CefInsets() : cef_insets_t{} {}
  CefInsets(const cef_insets_t& r) : cef_insets_t(r) {}
  CefInsets(int top, int left, int bottom, int right)
      : cef_insets_t{top, left, bottom, right} {}

  // Argument order is top, left, bottom, right, the same order the four-argument constructor
  // passes to the cef_insets_t aggregate.
  void Set(int top_val, int left_val, int bottom_val, int right_val) {
    top = top_val, left = left_val, bottom = bottom_val, right = right_val;
  }
};

inline bool operator==(const CefInsets& a, const CefInsets& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom &&
         a.right == b.right;
}
inline bool operator!=(const CefInsets& a, const CefInsets& b) {
  return !(a == b);
}

class CefRange : public cef_range_t {
 public:
  CefRange() : cef_range_t{} {}
  CefRange(const cef_range_t& r) : cef_range_t(r) {}
  CefRange(uint32_t from, uint32_t to) : cef_range_t{from, to} {}

  // Both ends at UINT32_MAX mark an invalid range, distinct from the default CefRange(), which is
  // {0, 0}.
  static CefRange InvalidRange() { return CefRange(UINT32_MAX, UINT32_MAX); }
  void Set(uint32_t from_val, uint32_t to_val) { from = from_val, to = to_val; }
};

inline bool operator==(const CefRange& a, const CefRange& b) {
  return a.from == b.from && a.to == b.to;
}
inline bool operator!=(const CefRange& a, const CefRange& b) {
  return !(a == b);
}

// Key events.
using CefKeyEvent = CefStructBaseSimple<cef_key_event_t>;

// Mouse events.
class CefMouseEvent : public cef_mouse_event_t {
 public:
  // Zero-fills x, y and modifiers; cef_mouse_event_t has no size member, so this class stands
  // alone instead of using CefStructBaseSimple.
  CefMouseEvent() : cef_mouse_event_t{} {}
  CefMouseEvent(const cef_mouse_event_t& r) : cef_mouse_event_t(r) {}
};

// Popup window features.
using CefPopupFeatures = CefStructBaseSimple<cef_popup_features_t>;

// Screen information.
class CefScreenInfo : public CefStructBaseSimple<cef_screen_info_t> {
 public:
  typedef CefStructBaseSimple<cef_screen_info_t> parent;

  CefScreenInfo() : parent() {}
  CefScreenInfo(const cef_screen_info_t& r) : parent(r) {}
  CefScreenInfo(float device_scale_factor,
                int depth,
                int depth_per_component,
                bool is_monochrome,
                const CefRect& rect,
                const CefRect& available_rect)
      : parent() {
    // parent() has already set size and zeroed everything before Set fills the six values.
    Set(device_scale_factor, depth, depth_per_component, is_monochrome, rect,
        available_rect);
  }

  void Set(float device_scale_factor_val,
           int depth_val,
           int depth_per_component_val,
           bool is_monochrome_val,
           const CefRect& rect_val,
           const CefRect& available_rect_val) {
    device_scale_factor = device_scale_factor_val;
    depth = depth_val;
    depth_per_component = depth_per_component_val;
    // The bool is stored in an int member, so it becomes 0 or 1.
    is_monochrome = is_monochrome_val;
    rect = rect_val;
    available_rect = available_rect_val;
  }
};

// Base time (microseconds since the Windows epoch).
class CefBaseTime : public cef_basetime_t {
 public:
  CefBaseTime() : cef_basetime_t{} {}
  CefBaseTime(const cef_basetime_t& value) : cef_basetime_t(value) {}

  // The cef_basetime_t from cef_basetime_now converts through the implicit constructor above.
  static CefBaseTime Now() { return cef_basetime_now(); }
};

// Broken-down UTC time.
class CefTime : public cef_time_t {
 public:
  CefTime() : cef_time_t{} {}
  CefTime(const cef_time_t& r) : cef_time_t(r) {}
  // explicit keeps a bare number from turning into a CefTime implicitly; the time_t and double
  // overloads select SetTimeT or SetDoubleT by argument type.
  explicit CefTime(time_t r) : cef_time_t{} { SetTimeT(r); }
  explicit CefTime(double r) : cef_time_t{} { SetDoubleT(r); }

  void SetTimeT(time_t r) { cef_time_from_timet(r, this); }
  time_t GetTimeT() const {
    // Pre-set to 0 so the result is defined even if cef_time_to_timet leaves it unwritten; its int
    // result is discarded.
    time_t time = 0;
    cef_time_to_timet(this, &time);
    return time;
  }
  void SetDoubleT(double r) { cef_time_from_doublet(r, this); }
  double GetDoubleT() const {
    double time = 0;
    cef_time_to_doublet(this, &time);
    return time;
  }
  void Now() { cef_time_now(this); }
};

// Traits for CefStructBase: clear lists all 15 cef_string_t members of cef_settings_t and set
// copies every member except size, so a new string member must be added to both or it is neither
// cleared nor copied.
struct CefSettingsTraits {
  typedef cef_settings_t struct_type;

  static inline void init(struct_type*) {}

  static inline void clear(struct_type* s) {
    cef_string_clear(&s->browser_subprocess_path);
    cef_string_clear(&s->framework_dir_path);
    cef_string_clear(&s->main_bundle_path);
    cef_string_clear(&s->cache_path);
    cef_string_clear(&s->root_cache_path);
    cef_string_clear(&s->user_agent);
    cef_string_clear(&s->user_agent_product);
    cef_string_clear(&s->locale);
    cef_string_clear(&s->log_file);
    cef_string_clear(&s->javascript_flags);
    cef_string_clear(&s->resources_dir_path);
    cef_string_clear(&s->locales_dir_path);
    cef_string_clear(&s->accept_language_list);
    cef_string_clear(&s->cookieable_schemes_list);
    cef_string_clear(&s->chrome_policy_id);
  }

  // Member-by-member copy in declaration order; strings go through copy_string so the copy flag
  // applies, while scalars and enums are plain assignments.
  static inline void set(const struct_type* src,
                         struct_type* target,
                         bool copy) {
    using cef_internal::copy_string;
    target->no_sandbox = src->no_sandbox;
    copy_string(&src->browser_subprocess_path, &target->browser_subprocess_path,
                copy);
    copy_string(&src->framework_dir_path, &target->framework_dir_path, copy);
    copy_string(&src->main_bundle_path, &target->main_bundle_path, copy);
    target->multi_threaded_message_loop = src->multi_threaded_message_loop;
    target->external_message_pump = src->external_message_pump;
    target->windowless_rendering_enabled = src->windowless_rendering_enabled;
    target->command_line_args_disabled = src->command_line_args_disabled;
    copy_string(&src->cache_path, &target->cache_path, copy);
    copy_string(&src->root_cache_path, &target->root_cache_path, copy);
    target->persist_session_cookies = src->persist_session_cookies;
    copy_string(&src->user_agent, &target->user_agent, copy);
    copy_string(&src->user_agent_product, &target->user_agent_product, copy);
    copy_string(&src->locale, &target->locale, copy);
    copy_string(&src->log_file, &target->log_file, copy);
    target->log_severity = src->log_severity;
    target->log_items = src->log_items;
    copy_string(&src->javascript_flags, &target->javascript_flags, copy);
    copy_string(&src->resources_dir_path, &target->resources_dir_path, copy);
    copy_string(&src->locales_dir_path, &target->locales_dir_path, copy);
    target->remote_debugging_port = src->remote_debugging_port;
    target->uncaught_exception_stack_size = src->uncaught_exception_stack_size;
    target->background_color = src->background_color;
    copy_string(&src->accept_language_list, &target->accept_language_list,
                copy);
    copy_string(&src->cookieable_schemes_list, &target->cookieable_schemes_list,
                copy);
    target->cookieable_schemes_exclude_defaults =
        src->cookieable_schemes_exclude_defaults;
    copy_string(&src->chrome_policy_id, &target->chrome_policy_id, copy);
    target->chrome_app_icon_id = src->chrome_app_icon_id;
    target->disable_signal_handlers = src->disable_signal_handlers;
    target->use_views_default_popup = src->use_views_default_popup;
  }
};

// Settings of the process, given to CefInitialize.
typedef CefStructBase<CefSettingsTraits> CefSettings;

// Same pattern for the three string members of cef_request_context_settings_t.
struct CefRequestContextSettingsTraits {
  typedef cef_request_context_settings_t struct_type;

  static inline void init(struct_type*) {}

  static inline void clear(struct_type* s) {
    cef_string_clear(&s->cache_path);
    cef_string_clear(&s->accept_language_list);
    cef_string_clear(&s->cookieable_schemes_list);
  }

  static inline void set(const struct_type* src,
                         struct_type* target,
                         bool copy) {
    using cef_internal::copy_string;
    copy_string(&src->cache_path, &target->cache_path, copy);
    target->persist_session_cookies = src->persist_session_cookies;
    copy_string(&src->accept_language_list, &target->accept_language_list,
                copy);
    copy_string(&src->cookieable_schemes_list, &target->cookieable_schemes_list,
                copy);
    target->cookieable_schemes_exclude_defaults =
        src->cookieable_schemes_exclude_defaults;
  }
};

typedef CefStructBase<CefRequestContextSettingsTraits>
    CefRequestContextSettings;

// Seven string members, the six font families and default_encoding, are cleared and copied; every
// cef_state_t member is a plain assignment.
struct CefBrowserSettingsTraits {
  typedef cef_browser_settings_t struct_type;

  static inline void init(struct_type*) {}

  static inline void clear(struct_type* s) {
    cef_string_clear(&s->standard_font_family);
    cef_string_clear(&s->fixed_font_family);
    cef_string_clear(&s->serif_font_family);
    cef_string_clear(&s->sans_serif_font_family);
    cef_string_clear(&s->cursive_font_family);
    cef_string_clear(&s->fantasy_font_family);
    cef_string_clear(&s->default_encoding);
  }

  static inline void set(const struct_type* src,
                         struct_type* target,
                         bool copy) {
    using cef_internal::copy_string;
    target->windowless_frame_rate = src->windowless_frame_rate;
    copy_string(&src->standard_font_family, &target->standard_font_family,
                copy);
    copy_string(&src->fixed_font_family, &target->fixed_font_family, copy);
    copy_string(&src->serif_font_family, &target->serif_font_family, copy);
    copy_string(&src->sans_serif_font_family, &target->sans_serif_font_family,
                copy);
    copy_string(&src->cursive_font_family, &target->cursive_font_family, copy);
    copy_string(&src->fantasy_font_family, &target->fantasy_font_family, copy);
    target->default_font_size = src->default_font_size;
    target->default_fixed_font_size = src->default_fixed_font_size;
    target->minimum_font_size = src->minimum_font_size;
    target->minimum_logical_font_size = src->minimum_logical_font_size;
    copy_string(&src->default_encoding, &target->default_encoding, copy);
    target->remote_fonts = src->remote_fonts;
    target->javascript = src->javascript;
    target->javascript_close_windows = src->javascript_close_windows;
    target->javascript_access_clipboard = src->javascript_access_clipboard;
    target->javascript_dom_paste = src->javascript_dom_paste;
    target->image_loading = src->image_loading;
    target->image_shrink_standalone_to_fit =
        src->image_shrink_standalone_to_fit;
    target->text_area_resize = src->text_area_resize;
    target->tab_to_links = src->tab_to_links;
    target->local_storage = src->local_storage;
    target->databases_deprecated = src->databases_deprecated;
    target->webgl = src->webgl;
    target->background_color = src->background_color;
    target->chrome_status_bubble = src->chrome_status_bubble;
    target->chrome_zoom_bubble = src->chrome_zoom_bubble;
    target->ax_viewport_collapse = src->ax_viewport_collapse;
  }
};

// Settings of one browser.
typedef CefStructBase<CefBrowserSettingsTraits> CefBrowserSettings;

// All ten members other than size are strings, so clear and set each touch every one of them.
struct CefURLPartsTraits {
  typedef cef_urlparts_t struct_type;

  static inline void init(struct_type*) {}

  static inline void clear(struct_type* s) {
    cef_string_clear(&s->spec);
    cef_string_clear(&s->scheme);
    cef_string_clear(&s->username);
    cef_string_clear(&s->password);
    cef_string_clear(&s->host);
    cef_string_clear(&s->port);
    cef_string_clear(&s->origin);
    cef_string_clear(&s->path);
    cef_string_clear(&s->query);
    cef_string_clear(&s->fragment);
  }

  static inline void set(const struct_type* src,
                         struct_type* target,
                         bool copy) {
    using cef_internal::copy_string;
    copy_string(&src->spec, &target->spec, copy);
    copy_string(&src->scheme, &target->scheme, copy);
    copy_string(&src->username, &target->username, copy);
    copy_string(&src->password, &target->password, copy);
    copy_string(&src->host, &target->host, copy);
    copy_string(&src->port, &target->port, copy);
    copy_string(&src->origin, &target->origin, copy);
    copy_string(&src->path, &target->path, copy);
    copy_string(&src->query, &target->query, copy);
    copy_string(&src->fragment, &target->fragment, copy);
  }
};

// The parts of a URL.
typedef CefStructBase<CefURLPartsTraits> CefURLParts;

// Four string members are cleared and copied; the cef_basetime_t times are assigned by value,
// never shared.
struct CefCookieTraits {
  typedef cef_cookie_t struct_type;

  static inline void init(struct_type*) {}

  static inline void clear(struct_type* s) {
    cef_string_clear(&s->name);
    cef_string_clear(&s->value);
    cef_string_clear(&s->domain);
    cef_string_clear(&s->path);
  }

  static inline void set(const struct_type* src,
                         struct_type* target,
                         bool copy) {
    using cef_internal::copy_string;
    copy_string(&src->name, &target->name, copy);
    copy_string(&src->value, &target->value, copy);
    copy_string(&src->domain, &target->domain, copy);
    copy_string(&src->path, &target->path, copy);
    target->secure = src->secure;
    target->httponly = src->httponly;
    target->creation = src->creation;
    target->last_access = src->last_access;
    target->has_expires = src->has_expires;
    target->expires = src->expires;
    target->same_site = src->same_site;
    target->priority = src->priority;
  }
};

// A cookie.
typedef CefStructBase<CefCookieTraits> CefCookie;

#endif  // CEF_INCLUDE_INTERNAL_CEF_TYPES_WRAPPERS_H_

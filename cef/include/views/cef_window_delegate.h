// Delegate of a top-level window. Called on the UI thread.

#ifndef CEF_INCLUDE_VIEWS_CEF_WINDOW_DELEGATE_H_
#define CEF_INCLUDE_VIEWS_CEF_WINDOW_DELEGATE_H_

#include "include/views/cef_panel_delegate.h"

class CefWindow;

// Properties of the X window of a views window.
typedef struct _cef_linux_window_properties_t {
  size_t size;
  cef_string_t wayland_app_id;
  cef_string_t wm_class_class;
  cef_string_t wm_class_name;
  cef_string_t wm_role_name;
} cef_linux_window_properties_t;

struct CefLinuxWindowPropertiesTraits {
  typedef cef_linux_window_properties_t struct_type;

  static inline void init(struct_type*) {}

  static inline void clear(struct_type* s) {
    cef_string_clear(&s->wayland_app_id);
    cef_string_clear(&s->wm_class_class);
    cef_string_clear(&s->wm_class_name);
    cef_string_clear(&s->wm_role_name);
  }

  static inline void set(const struct_type* src,
                         struct_type* target,
                         bool copy) {
    cef_internal::copy_string(&src->wayland_app_id, &target->wayland_app_id,
                              copy);
    cef_internal::copy_string(&src->wm_class_class, &target->wm_class_class,
                              copy);
    cef_internal::copy_string(&src->wm_class_name, &target->wm_class_name,
                              copy);
    cef_internal::copy_string(&src->wm_role_name, &target->wm_role_name, copy);
  }
};

typedef CefStructBase<CefLinuxWindowPropertiesTraits> CefLinuxWindowProperties;

class CefWindowDelegate : public CefPanelDelegate {
 public:
  // The window exists; add its views and Show() it here.
  virtual void OnWindowCreated(CefRefPtr<CefWindow> window) {}

  virtual void OnWindowClosing(CefRefPtr<CefWindow> window) {}

  // The window is gone; release every reference to it here.
  virtual void OnWindowDestroyed(CefRefPtr<CefWindow> window) {}

  virtual CefRefPtr<CefWindow> GetParentWindow(CefRefPtr<CefWindow> window,
                                               bool* is_menu,
                                               bool* can_activate_menu) {
    return nullptr;
  }

  virtual bool IsWindowModalDialog(CefRefPtr<CefWindow> window) {
    return false;
  }

  virtual CefRect GetInitialBounds(CefRefPtr<CefWindow> window) {
    return CefRect();
  }

  virtual cef_show_state_t GetInitialShowState(CefRefPtr<CefWindow> window) {
    return CEF_SHOW_STATE_NORMAL;
  }

  // True for a window without the window manager's frame.
  virtual bool IsFrameless(CefRefPtr<CefWindow> window) { return false; }

  virtual bool WithStandardWindowButtons(CefRefPtr<CefWindow> window) {
    return !IsFrameless(window);
  }

  virtual bool GetTitlebarHeight(CefRefPtr<CefWindow> window,
                                 float* titlebar_height) {
    return false;
  }

  virtual cef_state_t AcceptsFirstMouse(CefRefPtr<CefWindow> window) {
    return STATE_DEFAULT;
  }

  virtual bool CanMinimize(CefRefPtr<CefWindow> window) { return true; }

  // Whether the window may close (asked when the user closes it).
  virtual bool CanClose(CefRefPtr<CefWindow> window) { return true; }

  virtual cef_runtime_style_t GetWindowRuntimeStyle() {
    return CEF_RUNTIME_STYLE_DEFAULT;
  }

  virtual bool GetLinuxWindowProperties(CefRefPtr<CefWindow> window,
                                        CefLinuxWindowProperties& properties) {
    return false;
  }
};

// The class used in the default method bodies above.
#include "include/views/cef_window.h"

#endif  // CEF_INCLUDE_VIEWS_CEF_WINDOW_DELEGATE_H_

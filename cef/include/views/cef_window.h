// A top-level views window. Use on the UI thread.

#ifndef CEF_INCLUDE_VIEWS_CEF_WINDOW_H_
#define CEF_INCLUDE_VIEWS_CEF_WINDOW_H_

#include "include/views/cef_browser_view.h"
#include "include/views/cef_panel.h"
#include "include/views/cef_window_delegate.h"

class CefWindow : public CefPanel {
 public:
  // Creates the window; the delegate's OnWindowCreated follows at once.
  static CefRefPtr<CefWindow> CreateTopLevelWindow(
      CefRefPtr<CefWindowDelegate> delegate);

  virtual void Show() = 0;
  virtual void ShowAsBrowserModalDialog(
      CefRefPtr<CefBrowserView> browser_view) = 0;
  virtual void Hide() = 0;
  virtual void CenterWindow(const CefSize& size) = 0;
  virtual void Close() = 0;
  virtual bool IsClosed() = 0;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual bool IsActive() = 0;
  virtual void BringToTop() = 0;
  virtual void SetAlwaysOnTop(bool on_top) = 0;
  virtual bool IsAlwaysOnTop() = 0;
  virtual void Maximize() = 0;
  virtual void Minimize() = 0;
  virtual void Restore() = 0;
  virtual void SetFullscreen(bool fullscreen) = 0;
  virtual bool IsMaximized() = 0;
  virtual bool IsMinimized() = 0;
  virtual bool IsFullscreen() = 0;
  virtual CefRefPtr<CefView> GetFocusedView() = 0;
  virtual void SetTitle(const CefString& title) = 0;
  virtual CefString GetTitle() = 0;
  virtual void CancelMenu() = 0;
  virtual CefRect GetClientAreaBoundsInScreen() = 0;
  virtual CefWindowHandle GetWindowHandle() = 0;
  virtual void SendKeyPress(int key_code, uint32_t event_flags) = 0;
  virtual void SendMouseMove(int screen_x, int screen_y) = 0;
  virtual void SendMouseEvents(cef_mouse_button_type_t button,
                               bool mouse_down,
                               bool mouse_up) = 0;
  virtual void SetAccelerator(int command_id,
                              int key_code,
                              bool shift_pressed,
                              bool ctrl_pressed,
                              bool alt_pressed,
                              bool high_priority) = 0;
  virtual void RemoveAccelerator(int command_id) = 0;
  virtual void RemoveAllAccelerators() = 0;
  virtual void SetThemeColor(int color_id, cef_color_t color) = 0;
  virtual void ThemeChanged() = 0;
  virtual cef_runtime_style_t GetRuntimeStyle() = 0;
};

#endif  // CEF_INCLUDE_VIEWS_CEF_WINDOW_H_

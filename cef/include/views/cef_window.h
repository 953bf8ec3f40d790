// A top-level views window. Use on the UI thread.

#ifndef CEF_INCLUDE_VIEWS_CEF_WINDOW_H_
#define CEF_INCLUDE_VIEWS_CEF_WINDOW_H_

#include "include/views/cef_browser_view.h"
#include "include/views/cef_panel.h"
#include "include/views/cef_window_delegate.h"

// A window is a panel, so its views are added with the CefPanel methods; the delegate's
// OnWindowCreated is documented as the place to add them.
class CefWindow : public CefPanel {
 public:
  // Creates the window; the delegate's OnWindowCreated follows at once.
  static CefRefPtr<CefWindow> CreateTopLevelWindow(
      CefRefPtr<CefWindowDelegate> delegate);

  // Show is the call OnWindowCreated is expected to make once the views are in place.
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // IsClosed queries the state; the delegate's OnWindowDestroyed is where references to the window
  // are to be released.
  virtual void Close() = 0;
  virtual bool IsClosed() = 0;
  virtual void Activate() = 0;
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
  virtual CefRect GetClientAreaBoundsInScreen() = 0;
  virtual CefWindowHandle GetWindowHandle() = 0;
  virtual cef_runtime_style_t GetRuntimeStyle() = 0;
};

#endif  // CEF_INCLUDE_VIEWS_CEF_WINDOW_H_

// Copyright 2026 The Tarnwell Kiosk Authors.
// The CEF views delegates of the kiosk's main window.

#ifndef SRC_KIOSK_WINDOW_DELEGATES_H_
#define SRC_KIOSK_WINDOW_DELEGATES_H_

#include "include/views/cef_browser_view.h"
#include "include/views/cef_browser_view_delegate.h"
#include "include/views/cef_window.h"
#include "include/views/cef_window_delegate.h"

namespace kiosk {

// The top-level window that holds the main browser view: framed by the
// window manager, not minimisable (in the lockdown build), closable.
class KioskWindowDelegate : public CefWindowDelegate {
 public:
  explicit KioskWindowDelegate(scoped_refptr<CefBrowserView> browser_view);
  KioskWindowDelegate(const KioskWindowDelegate&) = delete;
  KioskWindowDelegate& operator=(const KioskWindowDelegate&) = delete;

  // CefWindowDelegate:
  void OnWindowCreated(scoped_refptr<CefWindow> window) override;
  void OnWindowDestroyed(scoped_refptr<CefWindow> window) override;
  bool IsFrameless(scoped_refptr<CefWindow> window) override;
  bool CanMinimize(scoped_refptr<CefWindow> window) override;
  bool CanClose(scoped_refptr<CefWindow> window) override;
  cef_runtime_style_t GetWindowRuntimeStyle() override;

 private:
  scoped_refptr<CefBrowserView> browser_view_;

  IMPLEMENT_REFCOUNTING(KioskWindowDelegate);
};

class KioskBrowserViewDelegate : public CefBrowserViewDelegate {
 public:
  KioskBrowserViewDelegate() = default;
  KioskBrowserViewDelegate(const KioskBrowserViewDelegate&) = delete;
  KioskBrowserViewDelegate& operator=(const KioskBrowserViewDelegate&) = delete;

  // CefBrowserViewDelegate:
  cef_runtime_style_t GetBrowserRuntimeStyle() override;

 private:
  IMPLEMENT_REFCOUNTING(KioskBrowserViewDelegate);
};

}  // namespace kiosk

#endif  // SRC_KIOSK_WINDOW_DELEGATES_H_

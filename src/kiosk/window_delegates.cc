// Copyright 2026 The Tarnwell Kiosk Authors.

#include "src/kiosk/window_delegates.h"

#include "build_settings/build_profile.h"
#include "src/kiosk/alloy_style.h"

namespace kiosk {

namespace {

// The window and the browser view both use this choice, so their runtime styles always match.
cef_runtime_style_t RuntimeStyle() {
  return shared::IsAlloyStyleEnabled() ? CEF_RUNTIME_STYLE_ALLOY
                                       : CEF_RUNTIME_STYLE_DEFAULT;
}

}  // namespace

KioskWindowDelegate::KioskWindowDelegate(
    scoped_refptr<CefBrowserView> browser_view)
    : browser_view_(browser_view) {}

void KioskWindowDelegate::OnWindowCreated(scoped_refptr<CefWindow> window) {
  // The view is added before Show so the window appears with its content, and it takes focus only
  // once it is shown.
  if (browser_view_) {
    window->AddChildView(browser_view_);
  }
  window->Show();
  if (browser_view_) {
    browser_view_->RequestFocus();
  }
}

void KioskWindowDelegate::OnWindowDestroyed(
    scoped_refptr<CefWindow> /*window*/) {
  // Drops the delegate's reference so a destroyed window does not keep the browser view alive.
  browser_view_ = nullptr;
}

bool KioskWindowDelegate::IsFrameless(scoped_refptr<CefWindow> /*window*/) {
  // The window manager draws the frame.
  return false;
}

bool KioskWindowDelegate::CanMinimize(scoped_refptr<CefWindow> /*window*/) {
  // Whether the window can be minimised is fixed by the build profile.
  return BuildProfile::kMinimizableWindow;
}

bool KioskWindowDelegate::CanClose(scoped_refptr<CefWindow> /*window*/) {
  // Closing the window is always allowed.
  return true;
}

cef_runtime_style_t KioskWindowDelegate::GetWindowRuntimeStyle() {
  return RuntimeStyle();
}

cef_runtime_style_t KioskBrowserViewDelegate::GetBrowserRuntimeStyle() {
  return RuntimeStyle();
}

}  // namespace kiosk

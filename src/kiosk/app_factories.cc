// Copyright 2026 The Tarnwell Kiosk Authors.
// The application objects of each process kind, as the process entry asks
// for them.

#include "include/base/cef_logging.h"
#include "src/kiosk/browser_app.h"
#include "src/kiosk/common/kiosk_helper.h"
#include "src/kiosk/renderer_app.h"
#include "src/shared/app_factory.h"

namespace shared {

scoped_refptr<CefApp> CreateBrowserProcessApp(const CefMainArgs& main_args) {
  VLOG(0) << "kiosk Initialize";
  kiosk::Initialize(main_args);
  return new kiosk::BrowserApp();
}

CefStructBase<CefSettingsTraits> CreateBrowserProcessAppSettings() {
  CefSettings settings;
  CefString(&settings.cache_path) = kiosk::GetChromeCacheDirectory();
  settings.windowless_rendering_enabled = true;
  return settings;
}

scoped_refptr<CefApp> CreateRendererProcessApp() {
  return new kiosk::RendererApp();
}

scoped_refptr<CefApp> CreateOtherProcessApp() {
  return nullptr;
}

}  // namespace shared

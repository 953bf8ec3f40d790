// Copyright 2026 The Tarnwell Kiosk Authors.
// Temporary: the applications of the browser shell are not built yet, so
// every process runs with CEF's defaults.

#include "src/shared/app_factory.h"

namespace shared {

scoped_refptr<CefApp> CreateBrowserProcessApp(const CefMainArgs&) {
  return nullptr;
}

CefStructBase<CefSettingsTraits> CreateBrowserProcessAppSettings() {
  return {};
}

scoped_refptr<CefApp> CreateRendererProcessApp() {
  return nullptr;
}

scoped_refptr<CefApp> CreateOtherProcessApp() {
  return nullptr;
}

}  // namespace shared

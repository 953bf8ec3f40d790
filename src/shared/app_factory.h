// Copyright 2026 The Tarnwell Kiosk Authors.
// The application objects of each process kind. The helper library calls
// these; the application defines them. A null application is allowed
// everywhere: CEF then runs with its defaults.

#ifndef SRC_SHARED_APP_FACTORY_H_
#define SRC_SHARED_APP_FACTORY_H_

#include "include/cef_app.h"

namespace shared {

// Called once in the browser process, before CefExecuteProcess. May do the
// application's process-wide start-up work.
scoped_refptr<CefApp> CreateBrowserProcessApp(const CefMainArgs& main_args);

// Called once in the browser process, after CefExecuteProcess has confirmed
// that this is the browser process.
CefStructBase<CefSettingsTraits> CreateBrowserProcessAppSettings();

// Called in renderer processes.
scoped_refptr<CefApp> CreateRendererProcessApp();

// Called in every other sub-process.
scoped_refptr<CefApp> CreateOtherProcessApp();

}  // namespace shared

#endif  // SRC_SHARED_APP_FACTORY_H_

// Copyright 2026 The Tarnwell Kiosk Authors.
// The thin layer through which the browser client reaches the browser list
// and the window title.

#ifndef SRC_KIOSK_CLIENT_CALLBACKS_H_
#define SRC_KIOSK_CLIENT_CALLBACKS_H_

#include "include/cef_browser.h"

namespace shared {

// Lists the browser with the process-wide shared::ClientManager.
void OnAfterCreated(scoped_refptr<CefBrowser> browser);

// Tells the manager that the browser starts closing. Returns false, so CEF
// goes on with the close.
bool DoClose(scoped_refptr<CefBrowser> browser);

// Unlists the browser; the message loop ends when the list becomes empty.
void OnBeforeClose(scoped_refptr<CefBrowser> browser);

// Shows |title| as the title of the views window that holds the browser, or,
// for a browser without a views window, on its native X window.
void OnTitleChange(scoped_refptr<CefBrowser> browser, const CefString& title);

}  // namespace shared

#endif  // SRC_KIOSK_CLIENT_CALLBACKS_H_

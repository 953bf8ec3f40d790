#ifndef CEF_RUNTIME_ENGINE_CONTEXT_MENU_PROBE_H_
#define CEF_RUNTIME_ENGINE_CONTEXT_MENU_PROBE_H_

#include "include/cef_browser.h"

namespace runtime::engine {

// Whether the client's OnBeforeContextMenu empties Chromium's page menu.
// Pages cannot wait for the client on a right click, so the client is asked
// once, when the browser is created, with the page menu's usual entries;
// a client that leaves none makes the menu go away for good.
bool ClientEmptiesContextMenu(CefRefPtr<CefBrowser> browser,
                              CefRefPtr<CefClient> client);

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_CONTEXT_MENU_PROBE_H_

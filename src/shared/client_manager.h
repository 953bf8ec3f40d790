// Copyright 2026 The Tarnwell Kiosk Authors.

#ifndef SRC_SHARED_CLIENT_MANAGER_H_
#define SRC_SHARED_CLIENT_MANAGER_H_

#include <list>

#include "include/cef_browser.h"

namespace shared {

// The process-wide list of open browsers. Ends CEF's message loop when the
// list becomes empty. One lives on the browser process entry's stack while
// CEF runs; all of it is used on the UI thread.
class ClientManager {
 public:
  ClientManager();
  ClientManager(const ClientManager&) = delete;
  ClientManager& operator=(const ClientManager&) = delete;
  // Releases (does not close) every browser still listed.
  ~ClientManager();

  // The current manager; null outside a manager's lifetime.
  static ClientManager* GetInstance();

  void OnAfterCreated(scoped_refptr<CefBrowser> browser);
  void DoClose(scoped_refptr<CefBrowser> browser);
  void OnBeforeClose(scoped_refptr<CefBrowser> browser);

  // Asks every listed browser to close. The list shrinks later, as CEF
  // reports each close.
  void CloseAllBrowsers(bool force_close);

  bool IsClosing() const;

 private:
  bool is_closing_;
  std::list<scoped_refptr<CefBrowser>> browser_list_;
};

}  // namespace shared

#endif  // SRC_SHARED_CLIENT_MANAGER_H_

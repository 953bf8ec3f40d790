// Copyright 2026 The Tarnwell Kiosk Authors.

#include "src/shared/client_manager.h"

#include "include/cef_app.h"

namespace shared {

namespace {

// Set by the constructor and cleared by the destructor; GetInstance returns it.
ClientManager* g_manager = nullptr;

}  // namespace

ClientManager::ClientManager() : is_closing_(false) {
  g_manager = this;
}

ClientManager::~ClientManager() {
  g_manager = nullptr;
}

// static
ClientManager* ClientManager::GetInstance() {
  return g_manager;
}

void ClientManager::OnAfterCreated(scoped_refptr<CefBrowser> browser) {
  // Browsers are appended in creation order, and duplicates are not checked.
  browser_list_.push_back(browser);
}

void ClientManager::DoClose(scoped_refptr<CefBrowser> /*browser*/) {
  // With two browsers listed, closing one leaves is_closing_ false; only a close while one remains
  // sets it, and nothing resets it.
  if (browser_list_.size() == 1) {
    // The last listed browser is closing.
    is_closing_ = true;
  }
}

void ClientManager::OnBeforeClose(scoped_refptr<CefBrowser> browser) {
  for (auto it = browser_list_.begin(); it != browser_list_.end(); ++it) {
    if ((*it)->IsSame(browser)) {
      // Only the first matching entry is removed.
      browser_list_.erase(it);
      break;
    }
  }
  if (browser_list_.empty()) {
    // An empty list ends CefRunMessageLoop, which lets main go on to shut down.
    CefQuitMessageLoop();
  }
}

void ClientManager::CloseAllBrowsers(bool force_close) {
  for (const auto& browser : browser_list_) {
    // Only requests each close; entries are removed later, in OnBeforeClose.
    browser->GetHost()->CloseBrowser(force_close);
  }
}

bool ClientManager::IsClosing() const {
  return is_closing_;
}

}  // namespace shared

#ifndef CEF_RUNTIME_ENGINE_KEY_FILTERS_H_
#define CEF_RUNTIME_ENGINE_KEY_FILTERS_H_

#include <map>
#include <memory>

#include "runtime/engine/browser_impl.h"
#include "runtime/engine/run_token.h"
#include "runtime/keys/key_grabber.h"

namespace runtime::engine {

class BrowserRegistry;
class PageBridge;

// Keys for the clients' keyboard handlers: each browser with an app window
// and a keyboard handler gets a key grabber on its X window, whose keys are
// offered to OnPreKeyEvent on the UI thread before the page sees them. In
// Alloy style (with or without a keyboard handler), Chromium's own
// accelerators are kept from Chromium and handed to the page instead.
class KeyFilters {
 public:
  KeyFilters(std::weak_ptr<BrowserRegistry> registry,
             PageBridge& page_bridge,
             RunWatch run);
  ~KeyFilters();
  KeyFilters(const KeyFilters&) = delete;
  KeyFilters& operator=(const KeyFilters&) = delete;

  // UI thread.
  void Attach(CefRefPtr<BrowserImpl> browser, bool alloy);
  void Remove(int browser_id);
  void Clear();

 private:
  // Gives the page a key event that was kept from Chromium.
  void RedirectKey(int browser_id, const runtime::keys::RedirectedKey& key);

  std::weak_ptr<BrowserRegistry> registry_;
  PageBridge& page_bridge_;
  RunWatch run_;
  std::map<int, std::unique_ptr<runtime::keys::KeyGrabber>> grabbers_;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_KEY_FILTERS_H_

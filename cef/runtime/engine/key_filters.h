#ifndef CEF_RUNTIME_ENGINE_KEY_FILTERS_H_
#define CEF_RUNTIME_ENGINE_KEY_FILTERS_H_

#include <map>
#include <memory>

#include "runtime/engine/browser_impl.h"
#include "runtime/keys/key_grabber.h"

namespace runtime::engine {

class BrowserRegistry;

// Keys for the clients' keyboard handlers: each browser with an app window
// and a keyboard handler gets a key grabber on its X window, whose keys are
// offered to OnPreKeyEvent on the UI thread before the page sees them.
class KeyFilters {
 public:
  explicit KeyFilters(std::weak_ptr<BrowserRegistry> registry);
  ~KeyFilters();
  KeyFilters(const KeyFilters&) = delete;
  KeyFilters& operator=(const KeyFilters&) = delete;

  // UI thread.
  void Attach(CefRefPtr<BrowserImpl> browser);
  void Remove(int browser_id);
  void Clear();

 private:
  std::weak_ptr<BrowserRegistry> registry_;
  std::map<int, std::unique_ptr<runtime::keys::KeyGrabber>> grabbers_;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_KEY_FILTERS_H_

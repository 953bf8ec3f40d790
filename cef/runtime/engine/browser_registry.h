#ifndef CEF_RUNTIME_ENGINE_BROWSER_REGISTRY_H_
#define CEF_RUNTIME_ENGINE_BROWSER_REGISTRY_H_

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/engine/browser_impl.h"

namespace runtime::engine {

// Every browser that is being created or is open, by its id and by the
// DevTools names that lead to it: its page target, its sessions (the page's
// own and those of its out-of-process frames) and its frames. Lookups are
// safe from any thread; a browser leaves with every name at once.
class BrowserRegistry {
 public:
  using Factory = std::function<CefRefPtr<BrowserImpl>(int id)>;

  BrowserRegistry();
  ~BrowserRegistry();
  BrowserRegistry(const BrowserRegistry&) = delete;
  BrowserRegistry& operator=(const BrowserRegistry&) = delete;

  // Makes a browser with the next id (ids start at 1) and keeps it.
  CefRefPtr<BrowserImpl> Add(const Factory& make);
  // Drops the browser and every name that leads to it.
  void Remove(int id);
  // Drops everything and returns the browsers that were kept.
  std::vector<CefRefPtr<BrowserImpl>> TakeAll();

  // Names. A page target also names the page's main frame.
  void BindTarget(const std::string& target_id, int id);
  void BindSession(const std::string& session_id, int id);
  void BindFrame(const std::string& frame_id, int id);
  void UnbindSession(const std::string& session_id);
  void UnbindFrame(const std::string& frame_id);

  // Lookups; null when nothing is known by that name.
  CefRefPtr<BrowserImpl> Find(int id) const;
  CefRefPtr<BrowserImpl> ForTarget(const std::string& target_id) const;
  CefRefPtr<BrowserImpl> ForSession(const std::string& session_id) const;
  // A frame, or else a page target of that id.
  CefRefPtr<BrowserImpl> ForFrame(const std::string& frame_id) const;

  std::vector<CefRefPtr<BrowserImpl>> All() const;
  // Browsers in the open state.
  std::vector<CefRefPtr<BrowserImpl>> Open() const;

 private:
  using Names = std::map<std::string, int>;

  CefRefPtr<BrowserImpl> Lookup(const Names& names,
                                const std::string& name) const;

  mutable std::mutex mutex_;
  int next_id_ = 1;
  std::map<int, CefRefPtr<BrowserImpl>> browsers_;
  Names targets_;
  Names sessions_;
  Names frames_;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_BROWSER_REGISTRY_H_

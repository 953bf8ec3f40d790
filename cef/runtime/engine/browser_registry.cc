/*
 * Maps integer ids to browsers and keeps three name tables that map target, session and frame ids
 * to browser ids, all under one mutex. Names resolve through the id, so a name whose browser is
 * gone yields null. BindTarget also binds the target id as a frame id, because a page's main frame
 * uses its target id. Remove erases a browser and every name that points to it, and TakeAll
 * empties all tables and returns the browsers.
 */
#include "runtime/engine/browser_registry.h"

#include <iterator>

namespace runtime::engine {

namespace {

// erase returns the next iterator, so the loop neither skips nor reuses a removed entry.
void EraseNamesOf(std::map<std::string, int>& names, int id) {
  for (auto it = names.begin(); it != names.end();) {
    it = it->second == id ? names.erase(it) : std::next(it);
  }
}

}  // namespace

BrowserRegistry::BrowserRegistry() = default;

BrowserRegistry::~BrowserRegistry() = default;

// The factory runs under the registry lock, so it must not call back into the registry (std::mutex
// is not recursive). The counter advances even when the factory returns null, so ids are not
// reused. For example, a null result for 3 leaves the next browser with 4.
CefRefPtr<BrowserImpl> BrowserRegistry::Add(const Factory& make) {
  std::lock_guard<std::mutex> lock(mutex_);
  CefRefPtr<BrowserImpl> browser = make(next_id_++);
  if (browser) {
    // Stored under the browser's own identifier, not the id handed to the factory.
    browsers_[browser->GetIdentifier()] = browser;
  }
  return browser;
}

void BrowserRegistry::Remove(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  browsers_.erase(id);
  EraseNamesOf(targets_, id);
  EraseNamesOf(sessions_, id);
  EraseNamesOf(frames_, id);
}

std::vector<CefRefPtr<BrowserImpl>> BrowserRegistry::TakeAll() {
  std::vector<CefRefPtr<BrowserImpl>> browsers;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [id, browser] : browsers_) {
    browsers.push_back(browser);
  }
  browsers_.clear();
  targets_.clear();
  sessions_.clear();
  frames_.clear();
  return browsers;
}

void BrowserRegistry::BindTarget(const std::string& target_id, int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  targets_[target_id] = id;
  frames_[target_id] = id;
}

void BrowserRegistry::BindSession(const std::string& session_id, int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  sessions_[session_id] = id;
}

void BrowserRegistry::BindFrame(const std::string& frame_id, int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  frames_[frame_id] = id;
}

void BrowserRegistry::UnbindSession(const std::string& session_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  sessions_.erase(session_id);
}

void BrowserRegistry::UnbindFrame(const std::string& frame_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  frames_.erase(frame_id);
}

CefRefPtr<BrowserImpl> BrowserRegistry::Find(int id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = browsers_.find(id);
  return it == browsers_.end() ? nullptr : it->second;
}

CefRefPtr<BrowserImpl> BrowserRegistry::ForTarget(
    const std::string& target_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Lookup(targets_, target_id);
}

CefRefPtr<BrowserImpl> BrowserRegistry::ForSession(
    const std::string& session_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Lookup(sessions_, session_id);
}

CefRefPtr<BrowserImpl> BrowserRegistry::ForFrame(
    const std::string& frame_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Frame bindings come first; target ids are the fallback for a main frame never bound as a
  // frame.
  return frames_.count(frame_id) ? Lookup(frames_, frame_id)
                                 : Lookup(targets_, frame_id);
}

std::vector<CefRefPtr<BrowserImpl>> BrowserRegistry::All() const {
  std::vector<CefRefPtr<BrowserImpl>> result;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [id, browser] : browsers_) {
    result.push_back(browser);
  }
  return result;
}

std::vector<CefRefPtr<BrowserImpl>> BrowserRegistry::Open() const {
  std::vector<CefRefPtr<BrowserImpl>> result;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [id, browser] : browsers_) {
    // Takes each browser's mutex while holding the registry's, so browser code must not call into
    // the registry under its own lock.
    if (browser->state() == BrowserImpl::State::kOpen) {
      result.push_back(browser);
    }
  }
  return result;
}

// Callers hold mutex_.
CefRefPtr<BrowserImpl> BrowserRegistry::Lookup(const Names& names,
                                               const std::string& name) const {
  auto it = names.find(name);
  if (it == names.end()) {
    return nullptr;
  }
  auto browser = browsers_.find(it->second);
  return browser == browsers_.end() ? nullptr : browser->second;
}

}  // namespace runtime::engine

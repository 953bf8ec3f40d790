/*
 * Keeps one registered copy of each DevTools session's new-document script, talking to sessions
 * only through the injected Add and Remove callbacks. Set sends a registration tagged with a
 * per-session generation and counts it as on its way. Added, reached through the reply callback,
 * keeps the id only when its generation is still the newest and otherwise removes the stale copy.
 * TellSettled calls the WhenSettled waiters once every session they named has nothing on its way,
 * as replies arrive or sessions are forgotten.
 */
#include "runtime/engine/session_scripts.h"

#include <memory>
#include <utility>

namespace runtime::engine {

SessionScripts::SessionScripts(Add add, Remove remove)
    : add_(std::move(add)), remove_(std::move(remove)) {}

SessionScripts::~SessionScripts() {
  *alive_ = false;
}

void SessionScripts::Set(const std::string& session_id,
                         const std::string& source) {
  Script& script = scripts_[session_id];
  // A generation above zero tells an entry whose text was already sent apart from one that
  // operator[] has just made, so a first Set with an empty source is still sent.
  if (script.generation > 0 && script.source == source) {
    return;
  }
  script.source = source;
  if (!script.id.empty()) {
    remove_(session_id, script.id);
    script.id.clear();
  }
  const uint64_t generation = ++script.generation;
  ++script.on_the_way;
  add_(session_id, source,
       [this, alive = std::weak_ptr<bool>(alive_), session_id,
        generation](std::optional<std::string> id) {
         if (alive.lock()) {
           Added(session_id, generation, std::move(id));
         }
       });
}

std::string SessionScripts::Source(const std::string& session_id) const {
  auto it = scripts_.find(session_id);
  return it == scripts_.end() ? std::string() : it->second.source;
}

void SessionScripts::Forget(const std::string& session_id) {
  auto it = scripts_.find(session_id);
  if (it == scripts_.end()) {
    return;
  }
  const bool held = it->second.on_the_way > 0;
  scripts_.erase(it);
  if (held) {
    TellSettled();
  }
}

void SessionScripts::WhenSettled(std::set<std::string> sessions,
                                 std::function<void()> done) {
  if (Settled(sessions)) {
    done();
    return;
  }
  waiting_.push_back({std::move(sessions), std::move(done)});
}

bool SessionScripts::Settled(const std::set<std::string>& sessions) const {
  for (const auto& session_id : sessions) {
    auto it = scripts_.find(session_id);
    if (it != scripts_.end() && it->second.on_the_way > 0) {
      return false;
    }
  }
  return true;
}

void SessionScripts::TellSettled() {
  std::vector<std::function<void()>> settled;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (Settled(it->sessions)) {
      settled.push_back(std::move(it->done));
      it = waiting_.erase(it);
    } else {
      ++it;
    }
  }
  // Waiters are collected first and called afterwards, so a done callback that calls WhenSettled
  // or Set cannot disturb the loop over waiting_.
  for (auto& done : settled) {
    done();
  }
}

void SessionScripts::Added(const std::string& session_id,
                           uint64_t generation,
                           std::optional<std::string> id) {
  // A reply for a forgotten session has nobody waiting for it.
  auto it = scripts_.find(session_id);
  if (it == scripts_.end()) {
    return;
  }
  Script& script = it->second;
  if (id) {
    if (generation == script.generation) {
      script.id = std::move(*id);
    } else {
      // A newer text was sent after this one: this copy would run first.
      remove_(session_id, *id);
    }
  }
  if (--script.on_the_way == 0) {
    TellSettled();
  }
}

}  // namespace runtime::engine

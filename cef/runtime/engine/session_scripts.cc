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
  if (script.generation > 0 && script.source == source) {
    return;
  }
  script.source = source;
  if (!script.id.empty()) {
    remove_(session_id, script.id);
    script.id.clear();
  }
  const uint64_t generation = ++script.generation;
  ++on_the_way_[session_id];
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
  scripts_.erase(session_id);
  if (on_the_way_.erase(session_id) > 0) {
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
    if (on_the_way_.count(session_id) > 0) {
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
  for (auto& done : settled) {
    done();
  }
}

void SessionScripts::Added(const std::string& session_id,
                           uint64_t generation,
                           std::optional<std::string> id) {
  auto it = scripts_.find(session_id);
  if (id && it != scripts_.end()) {
    if (generation == it->second.generation) {
      it->second.id = std::move(*id);
    } else {
      // A newer text was sent after this one: this copy would run first.
      remove_(session_id, *id);
    }
  }
  // A reply for a forgotten session has nobody waiting for it.
  auto count = on_the_way_.find(session_id);
  if (count == on_the_way_.end() || --count->second > 0) {
    return;
  }
  on_the_way_.erase(count);
  TellSettled();
}

}  // namespace runtime::engine

#ifndef CEF_RUNTIME_ENGINE_SESSION_SCRIPTS_H_
#define CEF_RUNTIME_ENGINE_SESSION_SCRIPTS_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace runtime::engine {

// The script that each DevTools session runs in every new document
// (Page.addScriptToEvaluateOnNewDocument), kept registered exactly once.
// Chromium runs every registered copy, oldest first, and of the bridge
// script only the first copy takes effect; so a text that was replaced
// while its registration was on its way is removed as soon as its id
// arrives, and a navigation waits (WhenSettled) until no registration is on
// its way in the sessions of its page. UI thread.
class SessionScripts {
 public:
  // Registers `source` in the session; `added` gets its id, or nothing when
  // it failed.
  using Add = std::function<void(
      const std::string& session_id,
      const std::string& source,
      std::function<void(std::optional<std::string> id)> added)>;
  using Remove =
      std::function<void(const std::string& session_id, const std::string& id)>;

  SessionScripts(Add add, Remove remove);
  ~SessionScripts();

  SessionScripts(const SessionScripts&) = delete;
  SessionScripts& operator=(const SessionScripts&) = delete;

  // Makes `source` the session's script in place of the one before; nothing
  // is sent when it is that one already.
  void Set(const std::string& session_id, const std::string& source);
  // The session's newest text; empty when it has none.
  std::string Source(const std::string& session_id) const;
  // The session is gone with its target: nothing is removed there, and
  // nobody waits for it any more.
  void Forget(const std::string& session_id);
  // Calls `done` once no registration is on its way in any of `sessions`:
  // at once when none is.
  void WhenSettled(std::set<std::string> sessions, std::function<void()> done);

 private:
  struct Script {
    std::string source;
    std::string id;           // of the registered copy of `source`
    uint64_t generation = 0;  // of the newest registration sent
    int on_the_way = 0;       // registrations without their reply yet
  };

  struct Waiting {
    std::set<std::string> sessions;
    std::function<void()> done;
  };

  void Added(const std::string& session_id,
             uint64_t generation,
             std::optional<std::string> id);
  bool Settled(const std::set<std::string>& sessions) const;
  // Calls the waiters whose sessions have settled.
  void TellSettled();

  Add add_;
  Remove remove_;
  std::map<std::string, Script> scripts_;
  std::vector<Waiting> waiting_;
  // Tells replies that come after the destructor to do nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_SESSION_SCRIPTS_H_

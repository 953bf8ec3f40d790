#ifndef CEF_RUNTIME_ENGINE_FOREIGN_TARGETS_H_
#define CEF_RUNTIME_ENGINE_FOREIGN_TARGETS_H_

#include <string>
#include <vector>

namespace runtime::engine {

// Page targets that no browser of the program stands for: tabs and windows
// that Chromium's own interface opened (a middle click on a link, a link in
// one of its dialogs...). They are closed as soon as they are known to be
// foreign. A target that Target.createTarget makes for the runtime is
// reported before the command's reply names it, so unclaimed targets are
// held while a creation is on its way, and judged when none is.
// UI thread only.
class ForeignTargets {
 public:
  ForeignTargets() = default;
  ForeignTargets(const ForeignTargets&) = delete;
  ForeignTargets& operator=(const ForeignTargets&) = delete;

  // A Target.createTarget of the runtime was sent.
  void CreationStarted();
  // Its reply came, naming `target_id` (empty when it failed). Returns the
  // held targets that are now known to be foreign.
  std::vector<std::string> CreationFinished(const std::string& target_id);
  // A page target that no browser claims. Returns the targets to close:
  // this one, unless a creation is on its way.
  std::vector<std::string> Unclaimed(const std::string& target_id);
  // The target went away.
  void Destroyed(const std::string& target_id);

 private:
  int pending_creations_ = 0;
  std::vector<std::string> held_;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_FOREIGN_TARGETS_H_

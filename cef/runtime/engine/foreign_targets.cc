/*
 * Counts the runtime's Target.createTarget commands still waiting for a reply, and holds unclaimed
 * targets meanwhile. CreationFinished drops the created target from the held list and, only once
 * no creation is pending, hands back the whole list to be closed.
 */
#include "runtime/engine/foreign_targets.h"

#include <algorithm>
#include <utility>

namespace runtime::engine {

void ForeignTargets::CreationStarted() {
  ++pending_creations_;
}

std::vector<std::string> ForeignTargets::CreationFinished(
    const std::string& target_id) {
  if (pending_creations_ > 0) {
    --pending_creations_;
  }
  std::erase(held_, target_id);
  if (pending_creations_ > 0) {
    return {};
  }
  return std::exchange(held_, {});
}

std::vector<std::string> ForeignTargets::Unclaimed(
    const std::string& target_id) {
  if (target_id.empty()) {
    return {};
  }
  if (pending_creations_ > 0) {
    if (std::find(held_.begin(), held_.end(), target_id) == held_.end()) {
      held_.push_back(target_id);
    }
    return {};
  }
  return {target_id};
}

void ForeignTargets::Destroyed(const std::string& target_id) {
  std::erase(held_, target_id);
}

}  // namespace runtime::engine

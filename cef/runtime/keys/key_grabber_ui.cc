// KeyGrabber::OnUIThread: the filter that asks CEF's UI thread.

#include <memory>
#include <utility>

#include "runtime/keys/key_grabber.h"
#include "runtime/wrapper/function_task.h"

namespace runtime::keys {

// static
KeyGrabber::Filter KeyGrabber::OnUIThread(
    std::function<Verdict(const GrabbedKey& key)> decide) {
  auto shared_decide =
      std::make_shared<std::function<Verdict(const GrabbedKey&)>>(
          std::move(decide));
  return [shared_decide](const GrabbedKey& key, Answer answer) {
    const bool posted = PostFunction(TID_UI, [shared_decide, key, answer] {
      answer((*shared_decide)(key));
    });
    if (!posted) {
      // No UI thread (shutting down): let the key through.
      answer(Verdict::kLetThrough);
    }
  };
}

}  // namespace runtime::keys

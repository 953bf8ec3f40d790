// KeyGrabber::OnUIThread: the filter that asks CEF's UI thread.

#include <memory>
#include <utility>

#include "runtime/keys/key_grabber.h"
#include "runtime/wrapper/function_task.h"

namespace runtime::keys {

// static
KeyGrabber::Filter KeyGrabber::OnUIThread(
    std::function<bool(const GrabbedKey& key)> decide) {
  auto shared_decide = std::make_shared<std::function<bool(const GrabbedKey&)>>(
      std::move(decide));
  return [shared_decide](const GrabbedKey& key, Answer answer) {
    const bool posted = PostFunction(TID_UI, [shared_decide, key, answer] {
      answer((*shared_decide)(key));
    });
    if (!posted) {
      answer(false);  // no UI thread (shutting down): let the key through
    }
  };
}

}  // namespace runtime::keys

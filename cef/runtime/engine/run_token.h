#ifndef CEF_RUNTIME_ENGINE_RUN_TOKEN_H_
#define CEF_RUNTIME_ENGINE_RUN_TOKEN_H_

#include <memory>

namespace runtime::engine {

// Tells whether the engine still runs. Replies and delayed checks posted by
// the engine's parts, and browsers and windows that the application holds
// past CefShutdown, keep a RunWatch (or a weak reference made by Tie) and
// do nothing once the run has ended. In the manner of Chromium's
// WeakPtrFactory: the engine holds the only strong reference.
class RunWatch {
 public:
  RunWatch() = default;
  explicit RunWatch(std::weak_ptr<const void> token)
      : token_(std::move(token)) {}

  bool running() const { return !token_.expired(); }

 private:
  std::weak_ptr<const void> token_;
};

class RunToken {
 public:
  RunToken() : token_(std::make_shared<const char>('\0')) {}
  RunToken(const RunToken&) = delete;
  RunToken& operator=(const RunToken&) = delete;

  bool running() const { return token_ != nullptr; }
  RunWatch Watch() const { return RunWatch(token_); }

  // A weak reference to `object` that empties when the run ends.
  template <typename T>
  std::weak_ptr<T> Tie(T* object) const {
    return token_ ? std::shared_ptr<T>(token_, object) : std::weak_ptr<T>();
  }

  // Ends the run for every watch and tie. UI thread.
  void End() { token_.reset(); }

 private:
  std::shared_ptr<const void> token_;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_RUN_TOKEN_H_

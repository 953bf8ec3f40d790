// base::OnceCallback<R(Args...)> (run at most once, move-only) and
// base::RepeatingCallback<R(Args...)> (copyable, run any number of times).
// They are made with base::BindOnce / base::BindRepeating (cef_bind.h).

#ifndef CEF_INCLUDE_BASE_CEF_CALLBACK_H_
#define CEF_INCLUDE_BASE_CEF_CALLBACK_H_

#include <cstddef>
#include <memory>
#include <utility>

#include "include/base/cef_callback_forward.h"

namespace base {
namespace internal {

// The type-erased body of a callback: a functor with its bound arguments.
template <typename R, typename... Args>
class CallbackBody {
 public:
  virtual ~CallbackBody() = default;
  // Runs with the bound arguments moved out (OnceCallback).
  virtual R RunOnce(Args&&... args) = 0;
  // Runs with the bound arguments passed as lvalues (RepeatingCallback).
  virtual R RunRepeating(Args&&... args) = 0;
  // Whether the callback was bound to a receiver that no longer exists.
  virtual bool IsCancelled() const { return false; }
};

}  // namespace internal

template <typename R, typename... Args>
class RepeatingCallback<R(Args...)> {
 public:
  using ResultType = R;
  using RunType = R(Args...);

  RepeatingCallback() = default;
  RepeatingCallback(std::nullptr_t) {}
  explicit RepeatingCallback(
      std::shared_ptr<internal::CallbackBody<R, Args...>> body)
      : body_(std::move(body)) {}

  bool is_null() const { return !body_; }
  explicit operator bool() const { return !is_null(); }
  bool IsCancelled() const { return body_ && body_->IsCancelled(); }
  void Reset() { body_.reset(); }

  bool operator==(const RepeatingCallback& other) const {
    return body_ == other.body_;
  }
  bool operator!=(const RepeatingCallback& other) const {
    return !operator==(other);
  }

  R Run(Args... args) const& {
    // Keep the body alive even if running it resets this callback.
    std::shared_ptr<internal::CallbackBody<R, Args...>> body = body_;
    return body->RunRepeating(std::forward<Args>(args)...);
  }

  R Run(Args... args) && {
    std::shared_ptr<internal::CallbackBody<R, Args...>> body = std::move(body_);
    return body->RunRepeating(std::forward<Args>(args)...);
  }

  const std::shared_ptr<internal::CallbackBody<R, Args...>>& body() const {
    return body_;
  }

 private:
  std::shared_ptr<internal::CallbackBody<R, Args...>> body_;
};

template <typename R, typename... Args>
class OnceCallback<R(Args...)> {
 public:
  using ResultType = R;
  using RunType = R(Args...);

  OnceCallback() = default;
  OnceCallback(std::nullptr_t) {}
  explicit OnceCallback(
      std::shared_ptr<internal::CallbackBody<R, Args...>> body)
      : body_(std::move(body)) {}

  OnceCallback(const OnceCallback&) = delete;
  OnceCallback& operator=(const OnceCallback&) = delete;
  OnceCallback(OnceCallback&&) noexcept = default;
  OnceCallback& operator=(OnceCallback&&) noexcept = default;

  // A repeating callback may stand where a once callback is expected.
  OnceCallback(RepeatingCallback<R(Args...)> other)
      : body_(other.body()), repeating_(true) {}
  OnceCallback& operator=(RepeatingCallback<R(Args...)> other) {
    body_ = other.body();
    repeating_ = true;
    return *this;
  }

  bool is_null() const { return !body_; }
  explicit operator bool() const { return !is_null(); }
  bool IsCancelled() const { return body_ && body_->IsCancelled(); }
  void Reset() { body_.reset(); }

  // Runs the callback and leaves it null.
  R Run(Args... args) && {
    std::shared_ptr<internal::CallbackBody<R, Args...>> body = std::move(body_);
    if (repeating_) {
      return body->RunRepeating(std::forward<Args>(args)...);
    }
    return body->RunOnce(std::forward<Args>(args)...);
  }

  // A once callback must be moved to be run: std::move(cb).Run(...).
  R Run(Args... args) const& = delete;

 private:
  std::shared_ptr<internal::CallbackBody<R, Args...>> body_;
  bool repeating_ = false;
};

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_CALLBACK_H_

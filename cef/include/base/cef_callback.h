// base::OnceCallback<R(Args...)> (run at most once, move-only) and
// base::RepeatingCallback<R(Args...)> (copyable, run any number of times).
// They are made with base::BindOnce / base::BindRepeating (cef_bind.h).

#ifndef CEF_INCLUDE_BASE_CEF_CALLBACK_H_
#define CEF_INCLUDE_BASE_CEF_CALLBACK_H_

#include <cstddef>
#include <memory>
#include <type_traits>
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

// A body that runs a plain functor (used to chain callbacks with Then).
template <typename F, typename R, typename... Args>
class FunctorBody : public CallbackBody<R, Args...> {
 public:
  explicit FunctorBody(F f) : f_(std::move(f)) {}
  R RunOnce(Args&&... args) override { return f_(std::forward<Args>(args)...); }
  R RunRepeating(Args&&... args) override {
    return f_(std::forward<Args>(args)...);
  }

 private:
  F f_;
};

// Runs `first` with `args`, then `then` with what `first` returned.
template <typename R, typename First, typename Then, typename... Args>
auto RunChained(First&& first, Then&& then, Args&&... args) {
  if constexpr (std::is_void_v<R>) {
    std::forward<First>(first).Run(std::forward<Args>(args)...);
    return std::forward<Then>(then).Run();
  } else {
    return std::forward<Then>(then).Run(
        std::forward<First>(first).Run(std::forward<Args>(args)...));
  }
}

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

  // A callback that runs this one, then `then` with its result.
  template <typename ThenR, typename... ThenArgs>
  RepeatingCallback<ThenR(Args...)> Then(
      RepeatingCallback<ThenR(ThenArgs...)> then) const& {
    auto f = [first = *this, then = std::move(then)](Args... args) -> ThenR {
      return internal::RunChained<R>(first, then, std::forward<Args>(args)...);
    };
    return RepeatingCallback<ThenR(Args...)>(
        std::make_shared<internal::FunctorBody<decltype(f), ThenR, Args...>>(
            std::move(f)));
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

  // A callback that runs this one, then `then` with its result.
  template <typename ThenR, typename... ThenArgs>
  OnceCallback<ThenR(Args...)> Then(OnceCallback<ThenR(ThenArgs...)> then) && {
    auto first = std::make_shared<OnceCallback>(std::move(*this));
    auto second =
        std::make_shared<OnceCallback<ThenR(ThenArgs...)>>(std::move(then));
    auto f = [first, second](Args... args) -> ThenR {
      return internal::RunChained<R>(std::move(*first), std::move(*second),
                                     std::forward<Args>(args)...);
    };
    return OnceCallback<ThenR(Args...)>(
        std::make_shared<internal::FunctorBody<decltype(f), ThenR, Args...>>(
            std::move(f)));
  }
  template <typename ThenR, typename... ThenArgs>
  OnceCallback<ThenR(Args...)> Then(
      RepeatingCallback<ThenR(ThenArgs...)> then) && {
    return std::move(*this).Then(
        OnceCallback<ThenR(ThenArgs...)>(std::move(then)));
  }

 private:
  std::shared_ptr<internal::CallbackBody<R, Args...>> body_;
  bool repeating_ = false;
};

}  // namespace base

// As in CEF, callbacks come with the functions that make them.
#include "include/base/cef_bind.h"

#endif  // CEF_INCLUDE_BASE_CEF_CALLBACK_H_

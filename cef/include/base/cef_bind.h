// base::BindOnce / base::BindRepeating: bind a function, a method (receiver
// as raw pointer, scoped_refptr, base::Unretained or base::WeakPtr) or a
// lambda to leading arguments, giving a OnceCallback / RepeatingCallback
// that takes the remaining ones. Bound arguments are stored by value.
// base::Unretained(p) binds a raw pointer without keeping the object alive,
// base::Owned(p) deletes the object with the callback, base::RetainedRef(p)
// keeps a reference and passes a raw pointer.

#ifndef CEF_INCLUDE_BASE_CEF_BIND_H_
#define CEF_INCLUDE_BASE_CEF_BIND_H_

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "include/base/cef_callback.h"
#include "include/base/cef_scoped_refptr.h"
#include "include/base/cef_weak_ptr.h"

namespace base {

// BindOnce and BindRepeating pass the functor and argument types to BindTypes. BindTypes reads the
// full signature from FunctorTraits, drops one leading parameter for each bound argument, and
// names the BindState that stores the decayed functor and the bound values. The state lives in a
// shared_ptr inside the returned callback. Running the callback calls RunOnce or RunRepeating,
// which pass a once tag to Invoke; each stored argument then goes through BoundArgUnwrapper, and a
// WeakPtr receiver that tests false makes the call return early.
template <typename T>
class UnretainedWrapper {
 public:
  explicit UnretainedWrapper(T* o) : ptr_(o) {}
  T* get() const { return ptr_; }

 private:
  T* ptr_;
};

// Holding the object in a shared_ptr keeps the wrapper copyable, so it passes the BindRepeating
// copy check; the object is deleted when the last wrapper holding it is destroyed.
template <typename T>
class OwnedWrapper {
 public:
  explicit OwnedWrapper(T* o) : ptr_(o) {}
  // Takes over the unique_ptr's object; the shared_ptr then deletes it.
  explicit OwnedWrapper(std::unique_ptr<T>&& o) : ptr_(std::move(o)) {}
  T* get() const { return ptr_.get(); }

 private:
  std::shared_ptr<T> ptr_;
};

// Keeps a scoped_refptr so the object stays referenced while the bound state exists, yet the
// functor receives a plain T*.
template <typename T>
class RetainedRefWrapper {
 public:
  explicit RetainedRefWrapper(T* o) : ptr_(o) {}
  explicit RetainedRefWrapper(scoped_refptr<T> o) : ptr_(std::move(o)) {}
  T* get() const { return ptr_.get(); }

 private:
  scoped_refptr<T> ptr_;
};

template <typename T>
UnretainedWrapper<T> Unretained(T* o) {
  return UnretainedWrapper<T>(o);
}

template <typename T>
OwnedWrapper<T> Owned(T* o) {
  return OwnedWrapper<T>(o);
}

template <typename T>
OwnedWrapper<T> Owned(std::unique_ptr<T>&& o) {
  return OwnedWrapper<T>(std::move(o));
}

// Binds a functor whose result is dropped: the callback returns void.
template <typename T>
class IgnoreResultHelper {
 public:
  explicit IgnoreResultHelper(T functor) : functor_(std::move(functor)) {}

  // For a callback functor, Run is called on a moved functor_, which a OnceCallback needs because
  // its Run is rvalue-only. Any other functor, member pointers included, goes through std::invoke.
  // Either way the result is discarded.
  template <typename... A>
  void operator()(A&&... args) {
    if constexpr (requires {
                    std::move(functor_).Run(std::forward<A>(args)...);
                  }) {
      std::move(functor_).Run(std::forward<A>(args)...);
    } else {
      std::invoke(functor_, std::forward<A>(args)...);
    }
  }

 private:
  T functor_;
};

template <typename T>
IgnoreResultHelper<T> IgnoreResult(T functor) {
  return IgnoreResultHelper<T>(std::move(functor));
}

template <typename T>
RetainedRefWrapper<T> RetainedRef(T* o) {
  return RetainedRefWrapper<T>(o);
}

template <typename T>
RetainedRefWrapper<T> RetainedRef(scoped_refptr<T> o) {
  return RetainedRefWrapper<T>(std::move(o));
}

namespace internal {

template <typename... T>
struct TypeList {};

// Removes the first N types, so DropTypeListItem<2, TypeList<int, char, bool>>::Type is
// TypeList<bool>. An N larger than the list matches no definition and fails to compile, which
// rejects binding too many arguments.
template <size_t N, typename List>
struct DropTypeListItem;
template <typename... T>
struct DropTypeListItem<0, TypeList<T...>> {
  using Type = TypeList<T...>;
};
// The N > 0 constraint keeps this from competing with the N == 0 case when the list is not empty.
template <size_t N, typename H, typename... T>
requires(N > 0) struct DropTypeListItem<N, TypeList<H, T...>> {
  using Type = typename DropTypeListItem<N - 1, TypeList<T...>>::Type;
};

template <typename R, typename List>
struct MakeFunctionType;
template <typename R, typename... A>
struct MakeFunctionType<R, TypeList<A...>> {
  using Type = R(A...);
};

template <typename Sig>
struct ExtractArgs;
template <typename R, typename... A>
struct ExtractArgs<R(A...)> {
  using ReturnType = R;
  using ArgList = TypeList<A...>;
};

// Strips the class and any const or noexcept from a call operator's member pointer, leaving a
// plain signature; a lambda's operator() is const unless the lambda is mutable.
template <typename M>
struct CallOperatorType;
template <typename R, typename C, typename... A>
struct CallOperatorType<R (C::*)(A...)> {
  using Type = R(A...);
};
template <typename R, typename C, typename... A>
struct CallOperatorType<R (C::*)(A...) const> {
  using Type = R(A...);
};
template <typename R, typename C, typename... A>
struct CallOperatorType<R (C::*)(A...) noexcept> {
  using Type = R(A...);
};
template <typename R, typename C, typename... A>
struct CallOperatorType<R (C::*)(A...) const noexcept> {
  using Type = R(A...);
};

template <typename F, typename = void>
struct FunctorTraits;

// RunType is the whole signature the callable takes, including the receiver for methods.
template <typename R, typename... A>
struct FunctorTraits<R (*)(A...)> {
  using RunType = R(A...);
  static constexpr bool is_method = false;
};
template <typename R, typename... A>
struct FunctorTraits<R (*)(A...) noexcept> {
  using RunType = R(A...);
  static constexpr bool is_method = false;
};
// A method's receiver becomes a leading pointer parameter, so int (Foo::*)(char) const gives
// int(const Foo*, char); a bound receiver is therefore the first bound argument.
template <typename R, typename C, typename... A>
struct FunctorTraits<R (C::*)(A...)> {
  using RunType = R(C*, A...);
  static constexpr bool is_method = true;
};
template <typename R, typename C, typename... A>
struct FunctorTraits<R (C::*)(A...) const> {
  using RunType = R(const C*, A...);
  static constexpr bool is_method = true;
};
template <typename R, typename C, typename... A>
struct FunctorTraits<R (C::*)(A...) noexcept> {
  using RunType = R(C*, A...);
  static constexpr bool is_method = true;
};
template <typename R, typename C, typename... A>
struct FunctorTraits<R (C::*)(A...) const noexcept> {
  using RunType = R(const C*, A...);
  static constexpr bool is_method = true;
};
// Matches any class with one non-template operator(), such as a non-generic lambda. A generic
// lambda or an overloaded operator() makes &F::operator() ill-formed, and then this specialization
// does not apply.
template <typename F>
struct FunctorTraits<F, std::void_t<decltype(&F::operator())>> {
  using RunType = typename CallOperatorType<decltype(&F::operator())>::Type;
  static constexpr bool is_method = false;
};
// Takes the same parameters as the wrapped functor with a void result; is_method is passed through
// so a WeakPtr receiver still cancels the call.
template <typename T>
struct FunctorTraits<IgnoreResultHelper<T>, void> {
  using RunType = typename MakeFunctionType<
      void,
      typename ExtractArgs<typename FunctorTraits<T>::RunType>::ArgList>::Type;
  static constexpr bool is_method = FunctorTraits<T>::is_method;
};
template <typename Sig>
struct FunctorTraits<OnceCallback<Sig>> {
  using RunType = Sig;
  static constexpr bool is_method = false;
};
template <typename Sig>
struct FunctorTraits<RepeatingCallback<Sig>> {
  using RunType = Sig;
  static constexpr bool is_method = false;
};

// How a stored bound argument is passed on.
template <typename T>
struct BoundArgUnwrapper {
  // With a once tag the stored value is moved out, so a move-only argument such as a unique_ptr
  // can reach a by-value parameter. With a repeating tag it is passed as an lvalue, so the stored
  // copy is still there for the next run.
  static T&& Unwrap(T& t, std::true_type /*once*/) { return std::move(t); }
  static T& Unwrap(T& t, std::false_type /*once*/) { return t; }
};
// The wrappers and reference_wrapper ignore the tag: each run yields the same raw pointer or
// reference, and the wrapper keeps its hold on the object.
template <typename T>
struct BoundArgUnwrapper<UnretainedWrapper<T>> {
  template <typename Once>
  static T* Unwrap(UnretainedWrapper<T>& t, Once) {
    return t.get();
  }
};
template <typename T>
struct BoundArgUnwrapper<OwnedWrapper<T>> {
  template <typename Once>
  static T* Unwrap(OwnedWrapper<T>& t, Once) {
    return t.get();
  }
};
template <typename T>
struct BoundArgUnwrapper<RetainedRefWrapper<T>> {
  template <typename Once>
  static T* Unwrap(RetainedRefWrapper<T>& t, Once) {
    return t.get();
  }
};
template <typename T>
struct BoundArgUnwrapper<std::reference_wrapper<T>> {
  template <typename Once>
  static T& Unwrap(std::reference_wrapper<T>& t, Once) {
    return t.get();
  }
};
// Yields the WeakPtr's pointer. Only a receiver WeakPtr is tested before the call, so a WeakPtr
// bound in another position is passed on unchecked.
template <typename T>
struct BoundArgUnwrapper<WeakPtr<T>> {
  template <typename Once>
  static T* Unwrap(WeakPtr<T>& t, Once) {
    return t.get();
  }
};

template <typename T>
struct IsWeakPtr : std::false_type {};
template <typename T>
struct IsWeakPtr<WeakPtr<T>> : std::true_type {};

template <typename T>
struct IsOnceCallback : std::false_type {};
template <typename Sig>
struct IsOnceCallback<OnceCallback<Sig>> : std::true_type {};

template <typename T>
struct IsRepeatingCallback : std::false_type {};
template <typename Sig>
struct IsRepeatingCallback<RepeatingCallback<Sig>> : std::true_type {};

// Gives void for an empty pack, so kWeakReceiver is false when nothing is bound.
template <typename... T>
struct FirstType {
  using Type = void;
};
template <typename H, typename... T>
struct FirstType<H, T...> {
  using Type = H;
};

template <typename F, typename R, typename UnboundList, typename... Bound>
class BindState;

// Unbound are the parameters Run still takes; Bound are the decayed types stored in bound_.
template <typename F, typename R, typename... Unbound, typename... Bound>
class BindState<F, R, TypeList<Unbound...>, Bound...>
    : public CallbackBody<R, Unbound...> {
 public:
  // Forwarding moves rvalue arguments into the tuple and copies lvalues.
  template <typename Functor, typename... BoundArgs>
  explicit BindState(Functor&& f, BoundArgs&&... bound)
      : functor_(std::forward<Functor>(f)),
        bound_(std::forward<BoundArgs>(bound)...) {}

  R RunOnce(Unbound&&... args) override {
    return Invoke(std::true_type(), std::index_sequence_for<Bound...>(),
                  std::forward<Unbound>(args)...);
  }

  R RunRepeating(Unbound&&... args) override {
    return Invoke(std::false_type(), std::index_sequence_for<Bound...>(),
                  std::forward<Unbound>(args)...);
  }

  // Only a WeakPtr receiver can cancel; the test uses the WeakPtr's bool conversion.
  bool IsCancelled() const override {
    if constexpr (kWeakReceiver) {
      return !std::get<0>(bound_);
    } else {
      return false;
    }
  }

 private:
  // Both conditions are needed: a WeakPtr bound as the first argument of a lambda or plain
  // function is an ordinary argument and never cancels.
  static constexpr bool kWeakReceiver =
      FunctorTraits<F>::is_method &&
      IsWeakPtr<typename FirstType<Bound...>::Type>::value;

  // Whether the functor can take the bound arguments as |Once| passes them
  // (moved out for a once callback, as lvalues for a repeating one).
  template <typename Once>
  static constexpr bool CanInvoke() {
    // A stored OnceCallback is invocable only in once mode, and a stored RepeatingCallback always
    // is. For other functors the check uses the exact types the unwrappers produce; for example, a
    // bound unique_ptr comes out as an rvalue with the once tag but as an lvalue with the
    // repeating one.
    if constexpr (IsOnceCallback<F>::value) {
      return Once::value;
    } else if constexpr (IsRepeatingCallback<F>::value) {
      return true;
    } else {
      return std::is_invocable_v<F&,
                                 decltype(BoundArgUnwrapper<Bound>::Unwrap(
                                     std::declval<Bound&>(), Once()))...,
                                 Unbound&&...>;
    }
  }

  template <typename Once, size_t... I>
  R Invoke(Once once, std::index_sequence<I...>, Unbound&&... args) {
    // RunRepeating is virtual, so it is instantiated even for a state made by BindOnce. This
    // compile-time branch keeps such a state compiling when the repeating path could not call the
    // functor.
    if constexpr (!CanInvoke<Once>()) {
      // Only a callback made with BindRepeating runs repeatedly, and such a
      // callback cannot be made from move-only arguments.
      std::abort();
    } else {
      return InvokeChecked(once, std::index_sequence<I...>(),
                           std::forward<Unbound>(args)...);
    }
  }

  template <typename Once, size_t... I>
  R InvokeChecked(Once once, std::index_sequence<I...>, Unbound&&... args) {
    // A receiver that tests false skips the functor: a void callback just returns, and any other
    // returns a value-initialized R, such as 0 for int.
    if constexpr (kWeakReceiver) {
      if (!std::get<0>(bound_)) {
        if constexpr (std::is_void_v<R>) {
          return;
        } else {
          return R();
        }
      }
    }
    // Moving functor_ lets its rvalue-only Run be called and leaves the stored OnceCallback
    // consumed.
    if constexpr (IsOnceCallback<F>::value) {
      return std::move(functor_).Run(
          BoundArgUnwrapper<Bound>::Unwrap(std::get<I>(bound_), once)...,
          std::forward<Unbound>(args)...);
    } else if constexpr (IsRepeatingCallback<F>::value) {
      return functor_.Run(
          BoundArgUnwrapper<Bound>::Unwrap(std::get<I>(bound_), once)...,
          std::forward<Unbound>(args)...);
    } else {
      // std::invoke calls a member pointer on the receiver pointer that the unwrapper produced as
      // the first argument.
      return std::invoke(
          functor_,
          BoundArgUnwrapper<Bound>::Unwrap(std::get<I>(bound_), once)...,
          std::forward<Unbound>(args)...);
    }
  }

  F functor_;
  std::tuple<Bound...> bound_;
};

// For example, BindOnce(&Foo::Bar, weak, 1) with void Foo::Bar(int, std::string) has RunType
// void(Foo*, int, std::string). Dropping the two bound types leaves TypeList<std::string>, so the
// result is OnceCallback<void(std::string)> over BindState<F, void, TypeList<std::string>,
// WeakPtr<Foo>, int>.
template <typename Functor, typename... Args>
struct BindTypes {
  using F = std::decay_t<Functor>;
  using RunType = typename FunctorTraits<F>::RunType;
  using ReturnType = typename ExtractArgs<RunType>::ReturnType;
  using UnboundArgs =
      typename DropTypeListItem<sizeof...(Args),
                                typename ExtractArgs<RunType>::ArgList>::Type;
  using UnboundRunType =
      typename MakeFunctionType<ReturnType, UnboundArgs>::Type;
  using State = BindState<F, ReturnType, UnboundArgs, std::decay_t<Args>...>;
};

}  // namespace internal

template <typename Functor, typename... Args>
OnceCallback<typename internal::BindTypes<Functor, Args...>::UnboundRunType>
BindOnce(Functor&& functor, Args&&... args) {
  using Types = internal::BindTypes<Functor, Args...>;
  return OnceCallback<typename Types::UnboundRunType>(
      std::make_shared<typename Types::State>(std::forward<Functor>(functor),
                                              std::forward<Args>(args)...));
}

// Builds the same state type as BindOnce; the RepeatingCallback it returns always runs that state
// through RunRepeating.
template <typename Functor, typename... Args>
RepeatingCallback<
    typename internal::BindTypes<Functor, Args...>::UnboundRunType>
BindRepeating(Functor&& functor, Args&&... args) {
  // Checks every decayed bound type, and the fold is true when nothing is bound. A move-only type
  // stops compilation here with this message rather than deep inside BindState.
  static_assert((std::is_copy_constructible_v<std::decay_t<Args>> && ...),
                "BindRepeating needs copyable bound arguments; use BindOnce");
  using Types = internal::BindTypes<Functor, Args...>;
  return RepeatingCallback<typename Types::UnboundRunType>(
      std::make_shared<typename Types::State>(std::forward<Functor>(functor),
                                              std::forward<Args>(args)...));
}

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_BIND_H_

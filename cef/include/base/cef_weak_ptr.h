// base::WeakPtr<T> and base::WeakPtrFactory<T>: pointers that become null
// when the factory (normally a member of the object) is destroyed. A
// callback bound to a method through a WeakPtr does nothing once the
// pointer is null. Use a weak pointer on one sequence only.

#ifndef CEF_INCLUDE_BASE_CEF_WEAK_PTR_H_
#define CEF_INCLUDE_BASE_CEF_WEAK_PTR_H_

#include <atomic>
#include <cstddef>
#include <memory>

namespace base {

template <typename T>
class WeakPtr {
 public:
  WeakPtr() = default;
  WeakPtr(std::nullptr_t) {}
  WeakPtr(T* ptr, std::shared_ptr<std::atomic<bool>> valid)
      : ptr_(ptr), valid_(std::move(valid)) {}

  template <typename U>
  WeakPtr(const WeakPtr<U>& other) : ptr_(other.ptr_), valid_(other.valid_) {}

  T* get() const { return (valid_ && valid_->load()) ? ptr_ : nullptr; }
  T& operator*() const { return *get(); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

  void reset() {
    ptr_ = nullptr;
    valid_.reset();
  }

 private:
  template <typename U>
  friend class WeakPtr;

  T* ptr_ = nullptr;
  std::shared_ptr<std::atomic<bool>> valid_;
};

template <typename T>
class WeakPtrFactory {
 public:
  explicit WeakPtrFactory(T* ptr)
      : ptr_(ptr), valid_(std::make_shared<std::atomic<bool>>(true)) {}
  WeakPtrFactory(const WeakPtrFactory&) = delete;
  WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;
  ~WeakPtrFactory() { valid_->store(false); }

  WeakPtr<T> GetWeakPtr() const { return WeakPtr<T>(ptr_, valid_); }

  void InvalidateWeakPtrs() {
    valid_->store(false);
    valid_ = std::make_shared<std::atomic<bool>>(true);
  }

  bool HasWeakPtrs() const { return valid_.use_count() > 1; }

 private:
  T* ptr_;
  std::shared_ptr<std::atomic<bool>> valid_;
};

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_WEAK_PTR_H_

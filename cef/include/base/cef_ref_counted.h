// Base classes for reference-counted objects that are not CEF interfaces:
// base::RefCounted<T> (single thread) and base::RefCountedThreadSafe<T>.

#ifndef CEF_INCLUDE_BASE_CEF_REF_COUNTED_H_
#define CEF_INCLUDE_BASE_CEF_REF_COUNTED_H_

#include "include/base/cef_atomic_ref_count.h"
#include "include/base/cef_macros.h"
#include "include/base/cef_scoped_refptr.h"

namespace base {

namespace subtle {

// Holds a plain, non-atomic count, so a class built on it must take and drop every reference on
// one thread. AddRef and Release are protected, so only RefCounted<T> exposes them to callers.
// Copying is deleted because a copy would start with a count that belongs to another object.
class RefCountedBase {
 public:
  RefCountedBase(const RefCountedBase&) = delete;
  RefCountedBase& operator=(const RefCountedBase&) = delete;

  // True only when the count is exactly 1, for example after a single AddRef on a new object.
  bool HasOneRef() const { return ref_count_ == 1; }
  bool HasAtLeastOneRef() const { return ref_count_ >= 1; }

 protected:
  RefCountedBase() = default;
  ~RefCountedBase() = default;

  void AddRef() const { ++ref_count_; }

  // Returns true when the object should delete itself.
  bool Release() const { return --ref_count_ == 0; }

 private:
  // Mutable so that the const AddRef and Release can change it. It starts at 0, so a new object
  // holds no reference until the first AddRef.
  mutable int ref_count_ = 0;
};

// Has the same contract as RefCountedBase, but the count is atomic, so references may be taken and
// dropped on any thread. Release reports true only for the call whose Decrement leaves the count
// at zero.
class RefCountedThreadSafeBase {
 public:
  RefCountedThreadSafeBase(const RefCountedThreadSafeBase&) = delete;
  RefCountedThreadSafeBase& operator=(const RefCountedThreadSafeBase&) = delete;

  bool HasOneRef() const { return ref_count_.IsOne(); }
  // True while the count is not zero.
  bool HasAtLeastOneRef() const { return !ref_count_.IsZero(); }

 protected:
  RefCountedThreadSafeBase() = default;
  ~RefCountedThreadSafeBase() = default;

  void AddRef() const { ref_count_.Increment(); }

  // Returns true when the object should delete itself.
  bool Release() const { return !ref_count_.Decrement(); }

 private:
  mutable AtomicRefCount ref_count_{0};
};

}  // namespace subtle

template <typename T>
struct DefaultRefCountedTraits {
  static void Destruct(const T* x) {
    RefCounted<T, DefaultRefCountedTraits>::DeleteInternal(x);
  }
};

// A base class for reference-counted classes used on one thread only.
template <class T, typename Traits = DefaultRefCountedTraits<T>>
class RefCounted : public subtle::RefCountedBase {
 public:
  RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  void AddRef() const { subtle::RefCountedBase::AddRef(); }

  // Defers to the base Release. With two references, the first call takes the count from 2 to 1
  // and does nothing; the second takes it to 0 and hands the object, as const T*, to
  // Traits::Destruct. The object must not be used after that call.
  void Release() const {
    if (subtle::RefCountedBase::Release()) {
      Traits::Destruct(static_cast<const T*>(this));
    }
  }

 protected:
  // The destructor is protected, so code outside the hierarchy cannot delete the object directly;
  // destruction goes through Release.
  ~RefCounted() = default;

 private:
  // The friend declaration lets the default traits call the private DeleteInternal. A custom
  // Traits type must therefore supply its own Destruct.
  friend struct DefaultRefCountedTraits<T>;
  template <typename U>
  static void DeleteInternal(const U* x) {
    // Deletes through the derived pointer type, so T's destructor runs even though the base
    // destructors are not virtual.
    delete x;
  }
};

// The forward declaration is needed because DefaultRefCountedThreadSafeTraits names
// RefCountedThreadSafe before its definition.
template <class T, typename Traits>
class RefCountedThreadSafe;

template <typename T>
struct DefaultRefCountedThreadSafeTraits {
  static void Destruct(const T* x) {
    RefCountedThreadSafe<T, DefaultRefCountedThreadSafeTraits>::DeleteInternal(
        x);
  }
};

// A base class for reference-counted classes whose references may be taken
// and dropped on any thread.
template <class T, typename Traits = DefaultRefCountedThreadSafeTraits<T>>
class RefCountedThreadSafe : public subtle::RefCountedThreadSafeBase {
 public:
  RefCountedThreadSafe() = default;
  RefCountedThreadSafe(const RefCountedThreadSafe&) = delete;
  RefCountedThreadSafe& operator=(const RefCountedThreadSafe&) = delete;

  void AddRef() const { subtle::RefCountedThreadSafeBase::AddRef(); }

  // Because the decrement is atomic, only the thread that drops the last reference calls Destruct.
  void Release() const {
    if (subtle::RefCountedThreadSafeBase::Release()) {
      Traits::Destruct(static_cast<const T*>(this));
    }
  }

 protected:
  ~RefCountedThreadSafe() = default;

 private:
  friend struct DefaultRefCountedThreadSafeTraits<T>;
  template <typename U>
  static void DeleteInternal(const U* x) {
    delete x;
  }
};

// A thread-safe holder of one value.
template <typename T>
class RefCountedData
    : public base::RefCountedThreadSafe<base::RefCountedData<T>> {
 public:
  // data() value-initialises the member, so a scalar T starts at zero.
  RefCountedData() : data() {}
  RefCountedData(const T& in_value) : data(in_value) {}
  RefCountedData(T&& in_value) : data(std::move(in_value)) {}

  // Only the reference count is atomic; this class does not guard reads and writes of data.
  T data;

 private:
  friend class base::RefCountedThreadSafe<base::RefCountedData<T>>;
  // The destructor is private, so instances must live on the heap and end through Release. The
  // friend declaration lets DeleteInternal, reached through the default traits, run it.
  ~RefCountedData() = default;
};

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_REF_COUNTED_H_

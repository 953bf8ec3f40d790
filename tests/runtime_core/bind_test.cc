// base::BindOnce / base::BindRepeating and the callback types.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "include/base/cef_bind.h"
#include "include/base/cef_callback.h"
#include "include/base/cef_ref_counted.h"
#include "include/base/cef_weak_ptr.h"

namespace {

int Add(int a, int b) {
  return a + b;
}

// It is ref-counted so that scoped_refptr and RetainedRef receivers can hold a reference. The
// destructor is private and reachable only through RefCountedThreadSafe, so instances must come
// from new and be released by dropping references, never deleted directly.
class Counter : public base::RefCountedThreadSafe<Counter> {
 public:
  void Add(int n) { total += n; }
  int Get() const { return total; }
  int total = 0;

 private:
  friend class base::RefCountedThreadSafe<Counter>;
  ~Counter() = default;
};

// It is not ref-counted. Its WeakPtrFactory hands out weak pointers that become invalid when the
// object is destroyed, which lets the weak-receiver test watch the call being cancelled.
class Plain {
 public:
  void Set(const std::string& value) { value_ = value; }
  const std::string& value() const { return value_; }
  base::WeakPtr<Plain> GetWeakPtr() { return factory_.GetWeakPtr(); }

 private:
  std::string value_;
  // Declared last so it is destroyed first, which invalidates outstanding weak pointers before
  // value_ is torn down.
  base::WeakPtrFactory<Plain> factory_{this};
};

TEST(BindTest, BindsFunctionsWithLeadingArguments) {
  base::OnceCallback<int(int)> add_two = base::BindOnce(&Add, 2);
  EXPECT_EQ(std::move(add_two).Run(3), 5);
  // Running a OnceCallback through an rvalue consumes it, so the callback is null afterwards; a
  // RepeatingCallback can run any number of times with the same bound arguments.
  EXPECT_TRUE(add_two.is_null());

  base::RepeatingCallback<int()> five = base::BindRepeating(&Add, 2, 3);
  EXPECT_EQ(five.Run(), 5);
  EXPECT_EQ(five.Run(), 5);
}

TEST(BindTest, BindsMethodsThroughEveryReceiverKind) {
  scoped_refptr<Counter> counter = new Counter();
  base::BindOnce(&Counter::Add, counter, 1).Run();
  base::BindOnce(&Counter::Add, counter.get(), 2).Run();
  base::BindOnce(&Counter::Add, base::Unretained(counter.get()), 3).Run();
  base::BindOnce(&Counter::Add, base::RetainedRef(counter), 4).Run();
  // Each of the four receiver kinds adds its own amount: 1 + 2 + 3 + 4 = 10.
  EXPECT_EQ(counter->Get(), 10);
  EXPECT_EQ(base::BindOnce(&Counter::Get, counter).Run(), 10);

  // A bound scoped_refptr keeps the object alive.
  base::OnceClosure keep = base::BindOnce(&Counter::Add, counter, 1);
  // The bound closure holds its own reference, so the count stays above one until Reset drops that
  // reference.
  EXPECT_FALSE(counter->HasOneRef());
  keep.Reset();
  EXPECT_TRUE(counter->HasOneRef());
}

TEST(BindTest, WeakReceiverCancelsTheCall) {
  auto plain = std::make_unique<Plain>();
  base::OnceClosure live =
      base::BindOnce(&Plain::Set, plain->GetWeakPtr(), std::string("a"));
  base::RepeatingClosure dead =
      base::BindRepeating(&Plain::Set, plain->GetWeakPtr(), std::string("b"));
  std::move(live).Run();
  EXPECT_EQ(plain->value(), "a");
  EXPECT_FALSE(dead.IsCancelled());
  // Destroying the object invalidates its weak pointers. The repeating closure then reports itself
  // cancelled, and its Run skips the method.
  plain.reset();
  EXPECT_TRUE(dead.IsCancelled());
  dead.Run();  // Does nothing.
}

TEST(BindTest, LambdasAndMoveOnlyArguments) {
  auto owned = std::make_unique<int>(7);
  base::OnceCallback<int(int)> take = base::BindOnce(
      [](std::unique_ptr<int> value, int extra) { return *value + extra; },
      std::move(owned));
  // The move-only unique_ptr is moved into the bound state and handed to the lambda on Run: 7 + 1
  // = 8.
  EXPECT_EQ(std::move(take).Run(1), 8);

  int calls = 0;
  base::RepeatingClosure count = base::BindRepeating([&calls] { ++calls; });
  // The conversion leaves count usable, and both callbacks share the lambda's capture of calls.
  // One run of each therefore gives 2.
  base::OnceClosure once = count;  // A repeating callback converts.
  count.Run();
  std::move(once).Run();
  EXPECT_EQ(calls, 2);

  base::OnceCallback<void(int)> outer =
      base::BindOnce([](int* out, int v) { *out = v; }, &calls);
  // Binding an existing OnceCallback moves it into the new one and fixes its remaining argument,
  // so the result takes no arguments and writes 42 into calls.
  base::OnceClosure bound = base::BindOnce(std::move(outer), 42);
  std::move(bound).Run();
  EXPECT_EQ(calls, 42);
}

TEST(BindTest, OwnedDeletesWithTheCallback) {
  struct Flag {
    explicit Flag(bool* deleted) : deleted(deleted) {}
    ~Flag() { *deleted = true; }
    void Touch() {}
    bool* deleted;
  };
  bool deleted = false;
  {
    base::OnceClosure closure =
        base::BindOnce(&Flag::Touch, base::Owned(new Flag(&deleted)));
    EXPECT_FALSE(deleted);
  }
  EXPECT_TRUE(deleted);
}

}  // namespace

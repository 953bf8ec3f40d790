// Thread assertions and helpers for CEF programs.

#ifndef CEF_INCLUDE_WRAPPER_CEF_HELPERS_H_
#define CEF_INCLUDE_WRAPPER_CEF_HELPERS_H_

#include <cstring>
#include <string>
#include <vector>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/cef_task.h"

// Each macro is a DCHECK, so it checks the thread only in builds where DCHECKs are enabled.
#define CEF_REQUIRE_UI_THREAD() DCHECK(CefCurrentlyOn(TID_UI))
#define CEF_REQUIRE_IO_THREAD() DCHECK(CefCurrentlyOn(TID_IO))
#define CEF_REQUIRE_FILE_BACKGROUND_THREAD() \
  DCHECK(CefCurrentlyOn(TID_FILE_BACKGROUND))
#define CEF_REQUIRE_FILE_USER_VISIBLE_THREAD() \
  DCHECK(CefCurrentlyOn(TID_FILE_USER_VISIBLE))
#define CEF_REQUIRE_FILE_USER_BLOCKING_THREAD() \
  DCHECK(CefCurrentlyOn(TID_FILE_USER_BLOCKING))
#define CEF_REQUIRE_RENDERER_THREAD() DCHECK(CefCurrentlyOn(TID_RENDERER))

// Deletes an object on the named thread: use as the Traits argument of
// base::RefCountedThreadSafe.
template <CefThreadId thread>
struct CefDeleteOnThread {
  // Deletes in place when already on |thread|; otherwise posts Delete there, with base::Unretained
  // because the object has no references left to hold.
  template <typename T>
  static void Destruct(const T* x) {
    if (CefCurrentlyOn(thread)) {
      delete x;
    } else {
      CefPostTask(thread, base::BindOnce(&CefDeleteOnThread<thread>::Delete<T>,
                                         base::Unretained(x)));
    }
  }

 private:
  template <typename T>
  static void Delete(const T* x) {
    delete x;
  }
};

struct CefDeleteOnUIThread : public CefDeleteOnThread<TID_UI> {};
struct CefDeleteOnIOThread : public CefDeleteOnThread<TID_IO> {};
struct CefDeleteOnFileBackgroundThread
    : public CefDeleteOnThread<TID_FILE_BACKGROUND> {};
struct CefDeleteOnRendererThread : public CefDeleteOnThread<TID_RENDERER> {};

// Holds a copy of argc/argv.
class CefScopedArgArray {
 public:
  // Builds values_ completely before taking data() pointers, since push_back may move the strings;
  // array_ ends with nullptr, so argc 2 gives three entries, the last one null.
  CefScopedArgArray(int argc, char* argv[]) {
    values_.reserve(static_cast<size_t>(argc));
    array_.reserve(static_cast<size_t>(argc) + 1);
    for (int i = 0; i < argc; ++i) {
      values_.push_back(argv[i]);
    }
    for (std::string& value : values_) {
      array_.push_back(value.data());
    }
    array_.push_back(nullptr);
  }
  // Copying is removed because array_ points into this object's own values_.
  CefScopedArgArray(const CefScopedArgArray&) = delete;
  CefScopedArgArray& operator=(const CefScopedArgArray&) = delete;

  // Valid only while this object lives; the char pointers can be passed where a mutable argv is
  // expected.
  char** array() { return array_.data(); }

 private:
  std::vector<std::string> values_;
  std::vector<char*> array_;
};

#endif  // CEF_INCLUDE_WRAPPER_CEF_HELPERS_H_

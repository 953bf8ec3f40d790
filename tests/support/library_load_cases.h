// Rows of a table test of libraries loaded on first use: the real library
// loads; a missing library or one without the expected functions is refused
// with its name and the loader's reason, and does not stay loaded.

#ifndef TESTS_SUPPORT_LIBRARY_LOAD_CASES_H_
#define TESTS_SUPPORT_LIBRARY_LOAD_CASES_H_

#include <dlfcn.h>

#include <string>

#include <gtest/gtest.h>

namespace test_support {

struct LoadCase {
  // Loads `file` through one loader; true when it gave a complete table.
  bool (*load)(const char* file, std::string* error);
  const char* file;
  const char* reason;  // null: loads
};

inline void ExpectLoadCase(const LoadCase& c) {
  SCOPED_TRACE(c.file);
  std::string error;
  const bool loaded = c.load(c.file, &error);
  if (!c.reason) {
    EXPECT_TRUE(loaded) << error;
    EXPECT_TRUE(error.empty());
    return;
  }
  EXPECT_FALSE(loaded);
  EXPECT_EQ(error.rfind(std::string(c.file) + " cannot be loaded: ", 0), 0u)
      << error;
  EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  EXPECT_EQ(dlopen(c.file, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

}  // namespace test_support

#endif  // TESTS_SUPPORT_LIBRARY_LOAD_CASES_H_

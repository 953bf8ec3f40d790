// A temporary folder for one test, removed with everything in it afterwards.

#ifndef TESTS_ENVIRONMENT_TEMP_DIR_H_
#define TESTS_ENVIRONMENT_TEMP_DIR_H_

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace environment_test {

// Owns one fresh folder made by mkdtemp in the constructor; path_ stays empty when that fails, and
// then valid() is false and the destructor does nothing.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; with TMPDIR=/var/tmp the pattern is
    // /var/tmp/kiosk-environment-test.XXXXXX.
    std::string pattern = std::string(base && *base ? base : "/tmp") +
                          "/kiosk-environment-test.XXXXXX";
    // mkdtemp replaces the six X characters in place in pattern's buffer, so pattern then holds
    // the real name.
    if (mkdtemp(pattern.data())) {
      path_ = pattern;
    }
  }
  TempDir(const TempDir&) = delete;
  // A copy would remove the same folder a second time.
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    if (path_.empty()) {
      return;
    }
    // Give back permissions a test took away, so that everything goes.
    std::error_code error;
    // Each entry gets owner rwx before increment() descends into it, so a folder a test made
    // unreadable can still be entered; the error_code overloads keep the destructor from throwing,
    // and the first error ends the loop.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied,
             error);
         !error && it != std::filesystem::recursive_directory_iterator();
         it.increment(error)) {
      std::filesystem::permissions(it->path(),
                                   std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
    }
    // Failures here are ignored.
    std::filesystem::remove_all(path_, error);
  }

  bool valid() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path,
                      const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file yields an empty string.
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

}  // namespace environment_test

#endif  // TESTS_ENVIRONMENT_TEMP_DIR_H_

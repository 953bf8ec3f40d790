// A temporary folder for one test, removed with everything in it afterwards,
// and whole-file reading and writing for the files tests put there.

#ifndef TESTS_SUPPORT_TEMP_DIR_H_
#define TESTS_SUPPORT_TEMP_DIR_H_

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace testing_support {

class TempDir {
 public:
  // A fresh folder below the system's temporary folder ($TMPDIR or /tmp)
  // whose name starts with |prefix|.
  explicit TempDir(const std::string& prefix = "kiosk-test") {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) {
      base = "/tmp";
    }
    std::string pattern = (base / (prefix + ".XXXXXX")).string();
    if (mkdtemp(pattern.data())) {
      path_ = pattern;
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    if (path_.empty()) {
      return;
    }
    // Give back permissions a test took away, so that everything goes.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied,
             error);
         !error && it != std::filesystem::recursive_directory_iterator();
         it.increment(error)) {
      if (it->is_symlink(error)) {
        continue;  // the permissions would be the target's
      }
      std::filesystem::permissions(it->path(),
                                   std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
    }
    std::filesystem::remove_all(path_, error);
  }

  bool valid() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

// Replaces the file's contents with |contents|.
inline void WriteFile(const std::filesystem::path& path,
                      const std::string& contents) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

}  // namespace testing_support

#endif  // TESTS_SUPPORT_TEMP_DIR_H_

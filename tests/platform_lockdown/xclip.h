// xclip as another client of the display: it copies text into a selection
// and keeps serving it until another client takes the selection.

#ifndef TESTS_PLATFORM_LOCKDOWN_XCLIP_H_
#define TESTS_PLATFORM_LOCKDOWN_XCLIP_H_

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform_lockdown/child_runner.h"
#include "platform_lockdown/x_test_support.h"

namespace platform_test {

// What a paste of |selection| gives now.
inline std::string PasteWithXclip(const std::filesystem::path& dir,
                                  const std::string& selection) {
  return Run({"xclip", "-selection", selection, "-o"}, {}, dir).out;
}

// Puts |text| into |selection| and waits until a paste gives it back.
inline ::testing::AssertionResult CopyWithXclip(
    const std::filesystem::path& dir,
    const std::string& selection,
    const std::string& text) {
  using namespace std::chrono_literals;
  const auto file = dir / (selection + ".txt");
  WriteExecutable(file, text);
  const auto copied =
      Run({"xclip", "-selection", selection, "-i", file.string()}, {}, dir);
  if (!copied.ExitedWith(0)) {
    return ::testing::AssertionFailure() << "xclip -i failed: " << copied.err;
  }
  if (!WaitUntil([&] { return PasteWithXclip(dir, selection) == text; }, 10s)) {
    return ::testing::AssertionFailure()
           << selection << " never gave back the copied text";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace platform_test

#endif  // TESTS_PLATFORM_LOCKDOWN_XCLIP_H_

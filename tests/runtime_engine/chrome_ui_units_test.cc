// Unit tests of the engine's parts that keep Chromium's own interface away:
// the denied content settings of the profile, the judgement of page targets
// that no browser claims, and the file dialog modes.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "runtime/engine/file_dialogs.h"
#include "runtime/engine/foreign_targets.h"
#include "runtime/engine/profile_permissions.h"
#include "runtime/engine/profile_prefs.h"

namespace runtime::engine {
namespace {

using nlohmann::json;
using Targets = std::vector<std::string>;

// The input holds a denied setting (geolocation) and one that is not denied (cookies), each with a
// default and a site exception, plus an unrelated browser preference.
TEST(ProfilePermissionsTest, BlocksEveryDeniedSettingAndDropsItsExceptions) {
  json before = {
      {"browser", {{"window_placement", {{"left", 1}}}}},
      {"profile",
       {{"default_content_setting_values",
         {{"geolocation", 1}, {"cookies", 1}}},
        {"content_settings",
         {{"exceptions",
           {{"geolocation", {{"https://a.test:443,*", {{"setting", 1}}}}},
            {"cookies", {{"https://a.test:443,*", {{"setting", 1}}}}}}}}}}}};
  // WithPermissionsDenied returns a new value, and afterwards the default of every name in
  // DeniedContentSettings must be 2.
  const json after = WithPermissionsDenied(before);
  const json& defaults = after["profile"]["default_content_setting_values"];
  for (const std::string& name : DeniedContentSettings()) {
    // value with a fallback of 0 makes a missing default fail the check instead of throwing.
    EXPECT_EQ(defaults.value(name, 0), 2) << name;
  }
  const json& exceptions = after["profile"]["content_settings"]["exceptions"];
  // A denied setting's exceptions are dropped, so no site keeps a setting of its own for it.
  EXPECT_FALSE(exceptions.contains("geolocation"));
  // Other settings and preferences stay.
  EXPECT_EQ(defaults["cookies"], 1);
  EXPECT_TRUE(exceptions.contains("cookies"));
  EXPECT_EQ(after["browser"], before["browser"]);
}

TEST(ProfilePermissionsTest, DeniesTheDeviceChoosersAndPrompts) {
  const auto& denied = DeniedContentSettings();
  // Names the list must contain; the order and any further entries are not checked.
  for (const char* name :
       {"serial_guard", "usb_guard", "hid_guard", "bluetooth_guard",
        "geolocation", "notifications", "clipboard"}) {
    EXPECT_NE(std::find(denied.begin(), denied.end(), name), denied.end())
        << name;
  }
}

TEST(ProfilePermissionsTest, ReplacesMisshapenPreferences) {
  // Null, a number, an array, and preferences whose profile, defaults or exceptions have the wrong
  // type must each come out with a proper object path holding serial_guard 2.
  for (const json& odd :
       {json(), json(5), json::array({1}), json({{"profile", 3}}),
        json({{"profile", {{"default_content_setting_values", "x"}}}}),
        json({{"profile", {{"content_settings", {{"exceptions", 1}}}}}})}) {
    const json after = WithPermissionsDenied(odd);
    EXPECT_EQ(
        after["profile"]["default_content_setting_values"]["serial_guard"], 2)
        << odd.dump();
  }
}

class ProfileFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so temp then names the new folder; a null return means
    // no folder was made, and the test stops.
    char temp[] = "/tmp/profile-permissions-XXXXXX";
    ASSERT_NE(mkdtemp(temp), nullptr);
    folder_ = temp;
  }
  // Removes the folder and everything the test wrote in it after each test.
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path file() const {
    // WriteProfilePreferences is given folder_, and the file is looked for at Default/Preferences
    // under it.
    return folder_ / "Default" / "Preferences";
  }
  void Write(const std::string& text) {
    std::filesystem::create_directories(folder_ / "Default");
    std::ofstream(file()) << text;
  }
  json Read() const {
    std::ifstream in(file());
    std::stringstream text;
    text << in.rdbuf();
    // Parsing without exceptions turns a missing or broken file into a discarded value, so a
    // failed write shows up as a failed comparison rather than a throw.
    return json::parse(text.str(), nullptr, false);
  }

  std::filesystem::path folder_;
};

TEST_F(ProfileFileTest, WritesAMissingFileAndKeepsAnExistingOnesPreferences) {
  std::string error;
  // The first call runs with no Default folder at all, and the file must be created.
  ASSERT_TRUE(WriteProfilePreferences(folder_.string(), &error)) << error;
  EXPECT_EQ(Read()["profile"]["default_content_setting_values"]["usb_guard"],
            2);

  // An existing file's own preferences must survive the second write, while the denied settings
  // and the printing and download preferences are added.
  Write(R"({"intl":{"accept_languages":"de"}})");
  ASSERT_TRUE(WriteProfilePreferences(folder_.string(), &error)) << error;
  EXPECT_EQ(Read()["intl"]["accept_languages"], "de");
  EXPECT_EQ(Read()["profile"]["default_content_setting_values"]["usb_guard"],
            2);
  EXPECT_EQ(Read()["printing"]["enabled"], false);
  EXPECT_EQ(Read()["download"]["prompt_for_download"], false);
}

TEST_F(ProfileFileTest, ReplacesAFileThatIsNotJson) {
  Write("{not json");
  std::string error;
  ASSERT_TRUE(WriteProfilePreferences(folder_.string(), &error)) << error;
  EXPECT_EQ(Read()["profile"]["default_content_setting_values"]["hid_guard"],
            2);
  // No temporary file may be left next to the Preferences file.
  EXPECT_FALSE(
      std::filesystem::exists(folder_ / "Default" / "Preferences.runtime-tmp"));
}

TEST_F(ProfileFileTest, FailsCleanlyWhereTheFolderCannotBeWritten) {
  // "Default" is a file: the preferences cannot be written below it.
  std::ofstream(folder_ / "Default") << "x";
  std::string error;
  // Failure returns false and must leave a message in error.
  EXPECT_FALSE(WriteProfilePreferences(folder_.string(), &error));
  EXPECT_FALSE(error.empty());
}

TEST(ForeignTargetsTest, ClosesAnUnclaimedTargetAtOnceWithoutCreations) {
  ForeignTargets targets;
  // With no creation running, an unclaimed target is handed back at once to be closed, and an
  // empty id gives nothing.
  EXPECT_EQ(targets.Unclaimed("A"), Targets{"A"});
  EXPECT_EQ(targets.Unclaimed(""), Targets{});
}

TEST(ForeignTargetsTest, HoldsUnclaimedTargetsWhileACreationIsOnItsWay) {
  // Each case lists the targets reported while creations run, one reply per creation started, the
  // targets gone before the replies, and what the last reply hands back.
  struct Case {
    const char* name;
    Targets unclaimed;       // reported while the creations run
    Targets created;         // the creations' replies, in order
    Targets destroyed;       // gone before the replies
    Targets closed_at_last;  // what the last reply closes
  };
  const Case cases[] = {
      {"the created target itself", {"A"}, {"A"}, {}, {}},
      {"a stranger beside it", {"A", "B"}, {"A"}, {}, {"B"}},
      {"a failed creation", {"B"}, {""}, {}, {"B"}},
      {"two creations", {"A", "B", "C"}, {"B", "A"}, {}, {"C"}},
      {"a stranger that went away", {"A", "B"}, {"A"}, {"B"}, {}},
      {"a target reported twice", {"B", "B"}, {"A"}, {}, {"B"}},
  };
  // Trace of "two creations": two creations start and A, B and C are held. B's reply closes
  // nothing; A's reply, the last, closes C, the only one not created.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForeignTargets targets;
    for (size_t i = 0; i < c.created.size(); ++i) {
      targets.CreationStarted();
    }
    for (const auto& id : c.unclaimed) {
      EXPECT_EQ(targets.Unclaimed(id), Targets{});
    }
    for (const auto& id : c.destroyed) {
      targets.Destroyed(id);
    }
    Targets closed;
    for (size_t i = 0; i < c.created.size(); ++i) {
      // Only the last reply releases held targets, and earlier replies must return nothing.
      closed = targets.CreationFinished(c.created[i]);
      if (i + 1 < c.created.size()) {
        EXPECT_EQ(closed, Targets{}) << "reply " << i;
      }
    }
    EXPECT_EQ(closed, c.closed_at_last);
    // Afterwards a stranger goes at once.
    EXPECT_EQ(targets.Unclaimed("Z"), Targets{"Z"});
  }
}

TEST(ForeignTargetsTest, AReplyWithoutCreationDoesNotHoldLaterTargets) {
  ForeignTargets targets;
  // A reply with no creation started closes nothing and leaves no hold, so B afterwards goes at
  // once.
  EXPECT_EQ(targets.CreationFinished("A"), Targets{});
  EXPECT_EQ(targets.Unclaimed("B"), Targets{"B"});
}

TEST(FileDialogsTest, ModeOfChromiumsChooser) {
  // Chromium's chooser names map to CEF's dialog modes, and an empty name falls back to opening a
  // single file.
  EXPECT_EQ(FileDialogModeFor("selectSingle"), FILE_DIALOG_OPEN);
  EXPECT_EQ(FileDialogModeFor("selectMultiple"), FILE_DIALOG_OPEN_MULTIPLE);
  EXPECT_EQ(FileDialogModeFor(""), FILE_DIALOG_OPEN);
}

}  // namespace
}  // namespace runtime::engine

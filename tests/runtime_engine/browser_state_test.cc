// Unit tests of the engine's bookkeeping of browsers, fed with DevTools
// events as Chromium sends them: the registry of browsers by id, target,
// session and frame, and the load tracker that turns page events into the
// client's load and title callbacks.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "gtest/gtest.h"
#include "include/cef_client.h"
#include "include/cef_display_handler.h"
#include "include/cef_load_handler.h"
#include "runtime/engine/browser_registry.h"
#include "runtime/engine/load_tracker.h"
#include "runtime/engine/run_token.h"

namespace runtime::engine {
namespace {

using nlohmann::json;

// The page target's id; the fixture also gives the main frame this id, so expected load-end lines
// read "end TARGET ...".
constexpr char kTarget[] = "TARGET";
constexpr char kSession[] = "SESSION";

// Builds a bare BrowserImpl with the id that the registry hands to Add's factory. Client and url
// default to none, so a browser made this way has no callbacks to call and no first URL.
CefRefPtr<BrowserImpl> MakeBrowser(int id,
                                   CefRefPtr<CefClient> client = nullptr,
                                   const std::string& url = "") {
  return new BrowserImpl(id, client, url, false, nullptr);
}

// ------------------------------------------------------------ the registry

TEST(BrowserRegistryTest, GivesIdsInOrderAndFindsBrowsersByEveryName) {
  // A fresh registry: the tests expect its first Add to get id 1, and the name bindings below rely
  // on that.
  BrowserRegistry registry;
  // Add calls the factory with the next id and keeps what it returns, so the factory never picks
  // the id itself.
  auto first = registry.Add([](int id) { return MakeBrowser(id); });
  auto second = registry.Add([](int id) { return MakeBrowser(id); });
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->GetIdentifier(), 1);
  EXPECT_EQ(second->GetIdentifier(), 2);

  // One browser may hold several names of each kind: browser 1 gets a target and two sessions, and
  // browser 2 gets only a frame.
  registry.BindTarget("T1", 1);
  registry.BindSession("S1", 1);
  registry.BindSession("S1-frame", 1);
  registry.BindFrame("F2", 2);

  EXPECT_EQ(registry.Find(2), second);
  EXPECT_EQ(registry.ForTarget("T1"), first);
  EXPECT_EQ(registry.ForSession("S1"), first);
  EXPECT_EQ(registry.ForSession("S1-frame"), first);
  EXPECT_EQ(registry.ForFrame("F2"), second);
  // A page target names its main frame too.
  EXPECT_EQ(registry.ForFrame("T1"), first);
  // Unknown ids and names give null. Each kind of name is looked up on its own: a frame name is
  // not found as a target, and an empty session name matches nothing.
  EXPECT_EQ(registry.Find(3), nullptr);
  EXPECT_EQ(registry.ForTarget("F2"), nullptr);
  EXPECT_EQ(registry.ForSession(""), nullptr);
}

TEST(BrowserRegistryTest, ABrowserLeavesWithEveryNameAndOthersStay) {
  BrowserRegistry registry;
  registry.Add([](int id) { return MakeBrowser(id); });
  auto other = registry.Add([](int id) { return MakeBrowser(id); });
  registry.BindTarget("T1", 1);
  registry.BindSession("S1", 1);
  registry.BindFrame("F1", 1);
  registry.BindTarget("T2", 2);

  // Removing browser 1 must drop every name bound to it, including its target in its role as the
  // main frame's name, while browser 2's target still resolves.
  registry.Remove(1);
  EXPECT_EQ(registry.Find(1), nullptr);
  EXPECT_EQ(registry.ForTarget("T1"), nullptr);
  EXPECT_EQ(registry.ForSession("S1"), nullptr);
  EXPECT_EQ(registry.ForFrame("F1"), nullptr);
  EXPECT_EQ(registry.ForFrame("T1"), nullptr);
  EXPECT_EQ(registry.ForTarget("T2"), other);

  // Names that were dropped one by one.
  registry.BindSession("S2", 2);
  registry.BindFrame("F2", 2);
  // Unbinding works one name at a time and leaves the browser itself registered.
  registry.UnbindSession("S2");
  registry.UnbindFrame("F2");
  EXPECT_EQ(registry.ForSession("S2"), nullptr);
  EXPECT_EQ(registry.ForFrame("F2"), nullptr);

  // Ids are not given twice.
  EXPECT_EQ(
      registry.Add([](int id) { return MakeBrowser(id); })->GetIdentifier(), 3);
}

TEST(BrowserRegistryTest, ListsOpenBrowsersAndEmptiesOnTakeAll) {
  BrowserRegistry registry;
  for (int i = 0; i < 3; ++i) {
    registry.Add([](int id) { return MakeBrowser(id); });
  }
  // New browsers are not open: only browser 2, switched to kOpen here, is listed by Open, while
  // All still lists all three.
  registry.Find(2)->set_state(BrowserImpl::State::kOpen);
  registry.BindTarget("T2", 2);

  auto open = registry.Open();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]->GetIdentifier(), 2);
  EXPECT_EQ(registry.All().size(), 3u);

  // TakeAll hands every browser back and empties the registry, names included, so the target bound
  // earlier no longer resolves.
  EXPECT_EQ(registry.TakeAll().size(), 3u);
  EXPECT_TRUE(registry.All().empty());
  EXPECT_EQ(registry.ForTarget("T2"), nullptr);
}

// Three readers look names up while the main thread rebinds them 20000 times. "F" may be bound or
// not at any moment but must never resolve to another browser; "T" is never touched and must
// resolve every time.
TEST(BrowserRegistryTest, LookupsFromOtherThreadsWhileNamesChange) {
  BrowserRegistry registry;
  auto browser = registry.Add([](int id) { return MakeBrowser(id); });
  registry.BindTarget("T", 1);
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&] {
      while (!stop) {
        auto found = registry.ForFrame("F");
        if (found && found != browser) {
          ++wrong;
        }
        if (registry.ForTarget("T") != browser) {
          ++wrong;
        }
      }
    });
  }
  // Each pass binds and unbinds "F" and binds one of seven session names, "S0" to "S6", so the
  // session map keeps changing without growing past seven entries.
  for (int i = 0; i < 20000; ++i) {
    registry.BindFrame("F", 1);
    registry.BindSession("S" + std::to_string(i % 7), 1);
    registry.UnbindFrame("F");
  }
  stop = true;
  for (auto& reader : readers) {
    reader.join();
  }
  EXPECT_EQ(wrong, 0);
}

// ---------------------------------------------------------- load tracking

// A client that writes down the load and title callbacks it gets.
class RecordingClient : public CefClient,
                        public CefLoadHandler,
                        public CefDisplayHandler {
 public:
  // Both handler getters return the client itself, so one object receives every load and title
  // callback.
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }

  void OnLoadEnd(CefRefPtr<CefBrowser> /*browser*/,
                 CefRefPtr<CefFrame> frame,
                 int status) override {
    // Each callback is written as one string, here "end <frame id> <status>", so a test can
    // compare the whole sequence against one vector.
    calls.push_back("end " + frame->GetIdentifier().ToString() + " " +
                    std::to_string(status));
  }
  void OnLoadError(CefRefPtr<CefBrowser> /*browser*/,
                   CefRefPtr<CefFrame> frame,
                   ErrorCode code,
                   const CefString& text,
                   const CefString& url) override {
    calls.push_back("error " + frame->GetIdentifier().ToString() + " " +
                    std::to_string(code) + " " + text.ToString() + " " +
                    url.ToString());
  }
  void OnTitleChange(CefRefPtr<CefBrowser> /*browser*/,
                     const CefString& title) override {
    calls.push_back("title " + title.ToString());
  }

  std::vector<std::string> calls;

  IMPLEMENT_REFCOUNTING(RecordingClient);
};

// One open browser on page target kTarget, its first navigation asked for.
class LoadTrackerTest : public ::testing::Test {
 protected:
  // Order matters: the browser is registered and bound to kTarget, gets its target and session,
  // then a main frame whose id is the target id, is set open, and only then does the tracker start
  // its first navigation.
  void SetUp() override {
    client_ = new RecordingClient();
    browser_ = registry_.Add([this](int id) {
      // The URL makes the first navigation one to wait for: until it commits, page events are not
      // passed on to the client. Compare the browser without a URL below.
      return MakeBrowser(id, client_, "https://exam.test/");
    });
    registry_.BindTarget(kTarget, browser_->GetIdentifier());
    browser_->SetTarget(kTarget, kSession);
    browser_->GetOrCreateFrame(kTarget, "");
    browser_->set_state(BrowserImpl::State::kOpen);
    tracker_.StartFirstNavigation(browser_);
  }

  void Event(const std::string& method, const json& params) {
    tracker_.OnSessionEvent(browser_, method, params);
  }
  // A commit is a start of navigation followed by frameNavigated of the main frame with the same
  // loader id.
  void Commit(const std::string& loader = "L1") {
    Event("Page.frameStartedNavigating",
          {{"frameId", kTarget}, {"loaderId", loader}});
    Event("Page.frameNavigated", {{"frame",
                                   {{"id", kTarget},
                                    {"loaderId", loader},
                                    {"url", "https://exam.test/"}}}});
  }
  void Title(const std::string& title) {
    // Titles reach the tracker through a Runtime binding call named __cefRuntimeTitle whose
    // payload is the title.
    Event("Runtime.bindingCalled",
          {{"name", "__cefRuntimeTitle"}, {"payload", title}});
  }
  void Document(const std::string& request,
                const std::string& frame,
                const std::string& url) {
    // A Document request ties its request id to a frame and a URL; a later loadingFailed for that
    // id is reported with this URL.
    Event("Network.requestWillBeSent", {{"requestId", request},
                                        {"type", "Document"},
                                        {"frameId", frame},
                                        {"request", {{"url", url}}}});
  }
  void Stopped(const std::string& frame) {
    // A frame that stops loading gets its load end, if one is due.
    Event("Page.frameStoppedLoading", {{"frameId", frame}});
  }
  std::vector<std::string>& calls() { return client_->calls; }

  // run_ and registry_ are declared before tracker_ because members are built in declaration order
  // and tracker_'s initializer uses both.
  RunToken run_;
  BrowserRegistry registry_;
  LoadTracker tracker_{registry_, run_.Watch()};
  CefRefPtr<RecordingClient> client_;
  CefRefPtr<BrowserImpl> browser_;
};

TEST_F(LoadTrackerTest, ThePlaceholderPageIsNotToldOnlyOurNavigationIs) {
  // Before the commit, the placeholder page's title and stop are dropped.
  Title("data:text/html,");
  Stopped(kTarget);
  // Another loader committing is not our navigation either.
  Event("Page.frameStartedNavigating",
        {{"frameId", kTarget}, {"loaderId", "L1"}});
  // frameNavigated with loader "X" does not match the loader "L1" that started, so nothing commits
  // yet.
  Event("Page.frameNavigated",
        {{"frame", {{"id", kTarget}, {"loaderId", "X"}}}});
  Title("Early");
  EXPECT_TRUE(calls().empty());

  // Only this frameNavigated, with loader "L1" again, commits. From here on titles and stops are
  // told, and the main frame takes the frame's URL.
  Event(
      "Page.frameNavigated",
      {{"frame",
        {{"id", kTarget}, {"loaderId", "L1"}, {"url", "https://exam.test/"}}}});
  Title("Exam");
  Title("Exam");  // unchanged: not told again
  Stopped(kTarget);
  Title("Exam 2");
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         "title Exam", std::string("end ") + kTarget + " 200",
                         "title Exam 2"}));
  EXPECT_EQ(browser_->GetMainFrame()->GetURL().ToString(),
            "https://exam.test/");
}

TEST_F(LoadTrackerTest, ABrowserWithoutURLCountsAsCommittedAtOnce) {
  // A browser made without a URL: its navigation counts as committed at once, so its very first
  // stop is told.
  auto blank =
      registry_.Add([this](int id) { return MakeBrowser(id, client_); });
  blank->SetTarget("BLANK", "S-BLANK");
  blank->GetOrCreateFrame("BLANK", "");
  blank->set_state(BrowserImpl::State::kOpen);
  tracker_.StartFirstNavigation(blank);
  tracker_.OnSessionEvent(blank, "Page.frameStoppedLoading",
                          {{"frameId", "BLANK"}});
  EXPECT_EQ(calls(), std::vector<std::string>{"end BLANK 200"});
}

TEST_F(LoadTrackerTest, LoadEndCarriesTheDocumentsHttpStatusPerFrame) {
  Commit();
  // SUB becomes a frame of the page, and its Document response sets the status of its load end to
  // 404.
  Event("Page.frameAttached", {{"frameId", "SUB"}, {"parentFrameId", kTarget}});
  Event("Network.responseReceived", {{"type", "Document"},
                                     {"frameId", "SUB"},
                                     {"response", {{"status", 404}}}});
  // A Script response does not count, so the main frame keeps 200 even though a script got 500.
  Event("Network.responseReceived", {{"type", "Script"},
                                     {"frameId", kTarget},
                                     {"response", {{"status", 500}}}});
  Stopped("SUB");
  Stopped(kTarget);
  // A stop for a frame the browser does not know is told nothing.
  Stopped("UNKNOWN");
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"end SUB 404",
                                      std::string("end ") + kTarget + " 200"}));
}

struct LoadErrorCase {
  const char* name;
  json failure;  // fields of Network.loadingFailed beyond the request id
  const char* expected;
};

class LoadErrorTest : public LoadTrackerTest,
                      public ::testing::WithParamInterface<LoadErrorCase> {};

TEST_P(LoadErrorTest, AFailedDocumentIsToldOnceAndItsFrameGetsNoLoadEnd) {
  Commit();
  Document("R1", kTarget, "https://gone.test/");
  json failed = GetParam().failure;
  // Each row gives only the error fields; the request id and type are filled in here so the
  // failure matches the Document request R1.
  failed["requestId"] = "R1";
  failed["type"] = "Document";
  Event("Network.loadingFailed", failed);
  Event("Network.loadingFailed", failed);  // told once
  // After its error, the failed frame's stop brings no load end.
  Stopped(kTarget);
  EXPECT_EQ(calls(), std::vector<std::string>{GetParam().expected});

  // The next load of the frame is told again.
  calls().clear();
  // A new frameStartedLoading clears the failure, so the next stop is told as a normal load end
  // with 200.
  Event("Page.frameStartedLoading", {{"frameId", kTarget}});
  Stopped(kTarget);
  EXPECT_EQ(calls(),
            std::vector<std::string>{std::string("end ") + kTarget + " 200"});
}

// The rows map error text to a code. A known text gets its own code, as ERR_NAME_NOT_RESOLVED gets
// -105; canceled gives -3 whatever the text; missing or unknown text gives -2, with
// net::ERR_ABORTED filled in when no text came. The lambda names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Table,
    LoadErrorTest,
    ::testing::Values(
        LoadErrorCase{"NameNotResolved",
                      {{"errorText", "net::ERR_NAME_NOT_RESOLVED"}},
                      "error TARGET -105 net::ERR_NAME_NOT_RESOLVED "
                      "https://gone.test/"},
        LoadErrorCase{
            "Canceled",
            {{"errorText", "net::ERR_BLOCKED_BY_CLIENT"}, {"canceled", true}},
            "error TARGET -3 net::ERR_BLOCKED_BY_CLIENT "
            "https://gone.test/"},
        LoadErrorCase{"NoText", json::object(),
                      "error TARGET -2 net::ERR_ABORTED https://gone.test/"},
        LoadErrorCase{"UnknownText",
                      {{"errorText", "net::ERR_SOMETHING_NEW"}},
                      "error TARGET -2 net::ERR_SOMETHING_NEW "
                      "https://gone.test/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadTrackerTest, OnlyDocumentFailuresOfKnownRequestsAreErrors) {
  Commit();
  Document("R1", kTarget, "https://ok.test/");
  // Once loadingFinished has arrived for R1, a later failure of R1 is not an error.
  Event("Network.loadingFinished", {{"requestId", "R1"}});
  Event("Network.loadingFailed", {{"requestId", "R1"},
                                  {"type", "Document"},
                                  {"errorText", "net::ERR_FAILED"}});
  // R9 was never sent as a Document, so its failure is ignored.
  Event("Network.loadingFailed", {{"requestId", "R9"},
                                  {"type", "Document"},
                                  {"errorText", "net::ERR_FAILED"}});
  Event("Network.requestWillBeSent",
        {{"requestId", "R2"},
         {"type", "Image"},
         {"frameId", kTarget},
         {"request", {{"url", "https://i.test/"}}}});
  // R2 is an Image request, and its failure does not touch the page's load.
  Event("Network.loadingFailed", {{"requestId", "R2"},
                                  {"type", "Image"},
                                  {"errorText", "net::ERR_FAILED"}});
  EXPECT_TRUE(calls().empty());
}

TEST_F(LoadTrackerTest, FramesFollowTheirPageAndLeaveUnlessSwapped) {
  Commit();
  // frameAttached binds SUB to the browser in the registry, so a lookup by frame finds it before
  // it navigates.
  Event("Page.frameAttached", {{"frameId", "SUB"}, {"parentFrameId", kTarget}});
  // frameNavigated of a sub-frame sets its URL with the fragment appended, its name and its
  // parent.
  Event("Page.frameNavigated", {{"frame",
                                 {{"id", "SUB"},
                                  {"parentId", kTarget},
                                  {"name", "quiz"},
                                  {"url", "https://sub.test/a"},
                                  {"urlFragment", "#q1"}}}});
  // A navigation within the document changes only the main frame's URL and is no commit.
  Event("Page.navigatedWithinDocument",
        {{"frameId", kTarget}, {"url", "https://exam.test/#part2"}});
  EXPECT_EQ(registry_.ForFrame("SUB"), browser_);
  auto sub = browser_->FindFrame("SUB");
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->GetURL().ToString(), "https://sub.test/a#q1");
  EXPECT_EQ(sub->GetName().ToString(), "quiz");
  EXPECT_EQ(sub->GetParent()->GetIdentifier().ToString(), kTarget);
  EXPECT_EQ(browser_->GetMainFrame()->GetURL().ToString(),
            "https://exam.test/#part2");

  // Moving to another process keeps the frame.
  Event("Page.frameDetached", {{"frameId", "SUB"}, {"reason", "swap"}});
  EXPECT_TRUE(browser_->FindFrame("SUB"));
  EXPECT_EQ(registry_.ForFrame("SUB"), browser_);

  // Any detach reason other than swap drops the frame from the browser and its name from the
  // registry.
  Event("Page.frameDetached", {{"frameId", "SUB"}, {"reason", "remove"}});
  EXPECT_FALSE(browser_->FindFrame("SUB"));
  EXPECT_EQ(registry_.ForFrame("SUB"), nullptr);
}

TEST_F(LoadTrackerTest, AClosedOrClosingBrowserIsToldNothing) {
  Commit();
  // From kClosing on, the browser's titles, stops and failures are all dropped, even though it is
  // still registered.
  browser_->set_state(BrowserImpl::State::kClosing);
  Title("Late");
  Stopped(kTarget);
  Document("R1", kTarget, "https://gone.test/");
  Event("Network.loadingFailed", {{"requestId", "R1"},
                                  {"type", "Document"},
                                  {"errorText", "net::ERR_FAILED"}});
  EXPECT_TRUE(calls().empty());
}

TEST_F(LoadTrackerTest, AForgottenBrowserStartsOverAsUncommitted) {
  Commit();
  Title("Exam");
  // After Forget the browser counts as uncommitted again, so neither the repeated title nor the
  // stop is told; only the title from before remains.
  tracker_.Forget(browser_->GetIdentifier());
  Title("Exam");
  Stopped(kTarget);
  EXPECT_EQ(calls(), std::vector<std::string>{"title Exam"});
}

}  // namespace
}  // namespace runtime::engine

// The message router, both sides wired together through fake frames: page
// calls of cefQuery / cefQueryCancel go through the renderer side, process
// messages, the browser side and its handlers, and back.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "include/cef_values.h"
#include "runtime/wrapper/message_router_internal.h"
#include "tests/runtime_router/router_fakes.h"

namespace runtime::wrapper::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Callback = CefMessageRouterBrowserSide::Callback;

// A handler that logs what it is offered and claims what `claim` says.
class RecordingHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  // offered points at a log shared by several handlers and is not owned; the log must outlive the
  // handler.
  RecordingHandler(std::string name, std::vector<std::string>* offered)
      : name_(std::move(name)), offered_(offered) {}

  // The handler's name goes into the shared log before the claim decision. So the log shows every
  // handler offered the query, in order, including those that refused. Arguments are recorded the
  // same way for later checks.
  bool OnQuery(CefRefPtr<CefBrowser> browser,
               CefRefPtr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               bool persistent,
               CefRefPtr<Callback> callback) override {
    offered_->push_back(name_);
    last_browser_ = browser;
    last_frame_ = frame;
    last_request_ = request.ToString();
    last_persistent_ = persistent;
    // A handler without claim_ refuses every query, which lets the router offer it to the next
    // handler.
    if (!claim_ || !claim_(request.ToString())) {
      return false;
    }
    query_id_ = query_id;
    callback_ = callback;
    // answer_ runs while the router is still inside OnQuery, covering handlers that reply before
    // they return true.
    if (answer_) {
      answer_(callback);
    }
    return true;
  }

  // Records each cancelled query id so tests can check that exactly one cancellation came in.
  void OnQueryCanceled(CefRefPtr<CefBrowser> /*browser*/,
                       CefRefPtr<CefFrame> /*frame*/,
                       int64_t query_id) override {
    canceled_.push_back(query_id);
  }

  // Decides, per request string, whether this handler claims the query.
  std::function<bool(const std::string&)> claim_;
  std::function<void(CefRefPtr<Callback>)> answer_;  // inside OnQuery
  // The callback of the latest claimed query; tests keep it to answer later or from other threads.
  CefRefPtr<Callback> callback_;
  // Id of the latest claimed query, compared with the ids that OnQueryCanceled receives.
  int64_t query_id_ = 0;
  std::vector<int64_t> canceled_;
  CefRefPtr<CefBrowser> last_browser_;
  CefRefPtr<CefFrame> last_frame_;
  std::string last_request_;
  bool last_persistent_ = false;

 private:
  const std::string name_;
  std::vector<std::string>* offered_;
};

// One page: a browser, a frame and its JavaScript context.
struct Page {
  CefRefPtr<FakeBrowser> browser;
  CefRefPtr<FakeFrame> frame;
  CefRefPtr<FakeV8Context> context;
};

// What the page's onSuccess / onFailure received.
struct PageQuery {
  // The id returned by cefQuery, as passed to cefQueryCancel.
  int id = 0;
  CefRefPtr<FakeV8Value> on_success;
  CefRefPtr<FakeV8Value> on_failure;

  // Reads the first argument of each onSuccess call as a string, in call order; at() throws if a
  // call has no arguments.
  std::vector<std::string> successes() const {
    std::vector<std::string> result;
    for (const auto& call : on_success->calls()) {
      result.push_back(call.arguments.at(0)->GetStringValue().ToString());
    }
    return result;
  }
  // Pairs each onFailure call's error code with its message, in call order.
  std::vector<std::pair<int, std::string>> failures() const {
    std::vector<std::pair<int, std::string>> result;
    for (const auto& call : on_failure->calls()) {
      result.emplace_back(call.arguments.at(0)->GetIntValue(),
                          call.arguments.at(1)->GetStringValue().ToString());
    }
    return result;
  }
};

// Connects both router sides in one process. Frame sends and UI posts land in three queues under
// mutex_, and Flush delivers them. The test thread acts as the UI thread and as the renderer
// thread.
class MessageRouterTest : public ::testing::Test {
 protected:
  // Hands the renderer router fake values and whatever context CallPageFunction has made current.
  class FakeV8 : public V8Api {
   public:
    explicit FakeV8(MessageRouterTest* test) : test_(test) {}
    CefRefPtr<CefV8Context> GetCurrentContext() override {
      // Non-null only while CallPageFunction is executing a page function.
      return test_->current_context_;
    }
    CefRefPtr<CefV8Value> CreateFunction(
        const CefString& name,
        CefRefPtr<CefV8Handler> handler) override {
      return FakeV8Value::NativeFunction(name, handler);
    }
    CefRefPtr<CefV8Value> CreateString(const CefString& value) override {
      return FakeV8Value::String(value.ToString());
    }
    CefRefPtr<CefV8Value> CreateInt(int32_t value) override {
      return FakeV8Value::Int(value);
    }
    CefRefPtr<CefV8Value> CreateBool(bool value) override {
      return FakeV8Value::Bool(value);
    }

   private:
    MessageRouterTest* test_;
  };

  // One queued process message, together with the frame it was sent through.
  struct Envelope {
    CefRefPtr<FakeFrame> frame;
    CefRefPtr<CefProcessMessage> message;
  };

  // The UI thread is the thread that builds the fixture. The browser router's poster queues the
  // task and returns true, so a post is never refused. The task waits until Flush runs it on this
  // thread.
  MessageRouterTest() : ui_thread_(std::this_thread::get_id()) {
    CefMessageRouterConfig config;
    browser_router_ = CreateBrowserSideRouter(
        config, {[this] { return std::this_thread::get_id() == ui_thread_; },
                 [this](std::function<void()> task) {
                   std::lock_guard<std::mutex> lock(mutex_);
                   ui_tasks_.push_back(std::move(task));
                   return true;
                 }});
    renderer_router_ =
        CreateRendererSideRouter(config, std::make_unique<FakeV8>(this));
  }

  // All frames with the same browser id share one FakeBrowser, so per-browser counts and cancels
  // can be tested across frames. Each frame's send callback queues the message by target process.
  // For renderer-bound messages it also records the sending thread. OnContextCreated installs the
  // page functions on the new context.
  Page NewPage(int browser_id, const std::string& frame_id, bool main) {
    Page page;
    page.browser = browsers_.count(browser_id)
                       ? browsers_[browser_id]
                       : (browsers_[browser_id] = new FakeBrowser(browser_id));
    page.frame = new FakeFrame(
        page.browser, frame_id, main,
        [this](FakeFrame* frame, CefProcessId target,
               CefRefPtr<CefProcessMessage> message) {
          std::lock_guard<std::mutex> lock(mutex_);
          if (target == PID_BROWSER) {
            to_browser_.push_back({frame, message});
          } else {
            to_renderer_.push_back({frame, message});
            renderer_sender_threads_.push_back(std::this_thread::get_id());
          }
        });
    page.context = new FakeV8Context(page.browser, page.frame);
    renderer_router_->OnContextCreated(page.browser, page.frame, page.context);
    return page;
  }

  // Calls a page function installed on the context's global object.
  CefRefPtr<CefV8Value> CallPageFunction(const Page& page,
                                         const std::string& name,
                                         const CefV8ValueList& arguments,
                                         std::string* exception = nullptr) {
    CefRefPtr<CefV8Value> function =
        page.context->global()->GetValue(CefString(name));
    EXPECT_TRUE(function->IsFunction()) << name << " is not installed";
    // The router reads the current context through FakeV8 during Execute, so the page's context is
    // made current only for the call.
    current_context_ = page.context;
    CefRefPtr<CefV8Value> retval;
    CefString thrown;
    function->GetFunctionHandler()->Execute(name, nullptr, arguments, retval,
                                            thrown);
    current_context_ = nullptr;
    // When the caller does not ask for the exception text, any thrown exception fails the test.
    if (exception) {
      *exception = thrown.ToString();
    } else {
      EXPECT_TRUE(thrown.empty()) << thrown.ToString();
    }
    return retval;
  }

  // Builds the argument object that cefQuery expects and keeps the two page callbacks so their
  // calls can be read later. An id of 0 stands for a call that returned nothing.
  PageQuery Query(const Page& page,
                  const std::string& request,
                  bool persistent = false) {
    PageQuery query;
    query.on_success = FakeV8Value::PageFunction();
    query.on_failure = FakeV8Value::PageFunction();
    CefRefPtr<FakeV8Value> argument = FakeV8Value::Object();
    argument->Set("request", FakeV8Value::String(request));
    argument->Set("persistent", FakeV8Value::Bool(persistent));
    argument->Set("onSuccess", query.on_success);
    argument->Set("onFailure", query.on_failure);
    CefRefPtr<CefV8Value> id = CallPageFunction(page, "cefQuery", {argument});
    EXPECT_TRUE(id && id->IsInt());
    query.id = id ? id->GetIntValue() : 0;
    return query;
  }

  // True only if cefQueryCancel returned a true boolean, meaning a pending query with that id was
  // found.
  bool CancelQuery(const Page& page, int id) {
    CefRefPtr<CefV8Value> result =
        CallPageFunction(page, "cefQueryCancel", {FakeV8Value::Int(id)});
    return result && result->GetBoolValue();
  }

  // Delivers every queued process message and UI task until all is quiet,
  // on this (the UI and renderer) thread.
  void Flush() {
    // The queues are swapped out under the lock and delivered without it, because delivery
    // enqueues more work through callbacks that lock mutex_. Each round delivers
    // renderer-to-browser messages, then UI tasks, then browser-to-renderer messages. It stops
    // only when a round finds all three queues empty.
    for (;;) {
      std::vector<Envelope> to_browser;
      std::vector<std::function<void()>> ui_tasks;
      std::vector<Envelope> to_renderer;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        to_browser.swap(to_browser_);
        ui_tasks.swap(ui_tasks_);
        to_renderer.swap(to_renderer_);
      }
      if (to_browser.empty() && ui_tasks.empty() && to_renderer.empty()) {
        return;
      }
      for (auto& envelope : to_browser) {
        // Every queued message comes from the routers themselves, so each one must be accepted.
        EXPECT_TRUE(browser_router_->OnProcessMessageReceived(
            envelope.frame->GetBrowser(), envelope.frame, PID_RENDERER,
            envelope.message));
      }
      for (auto& task : ui_tasks) {
        task();
      }
      for (auto& envelope : to_renderer) {
        EXPECT_TRUE(renderer_router_->OnProcessMessageReceived(
            envelope.frame->GetBrowser(), envelope.frame, PID_BROWSER,
            envelope.message));
      }
    }
  }

  // Lets a test see that work was posted but has not run yet.
  bool HasUITasks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !ui_tasks_.empty();
  }

  const std::thread::id ui_thread_;
  std::mutex mutex_;
  std::vector<Envelope> to_browser_;
  std::vector<Envelope> to_renderer_;
  std::vector<std::function<void()>> ui_tasks_;
  // Threads that sent browser-to-renderer messages, in send order, used to show that replies leave
  // from the UI thread.
  std::vector<std::thread::id> renderer_sender_threads_;
  // Keyed by browser id so NewPage reuses the same browser for every frame of that id.
  std::map<int, CefRefPtr<FakeBrowser>> browsers_;
  CefRefPtr<CefV8Context> current_context_;
  CefRefPtr<CefMessageRouterBrowserSide> browser_router_;
  CefRefPtr<CefMessageRouterRendererSide> renderer_router_;
  std::vector<std::string> offered_;
};

// Both page functions must be read-only, hidden from enumeration and impossible to delete.
TEST_F(MessageRouterTest, InstallsBothPageFunctionsReadOnly) {
  Page page = NewPage(1, "main", true);
  for (const char* name : {"cefQuery", "cefQueryCancel"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(
        page.context->global()->GetValue(CefString(name))->IsFunction());
    EXPECT_EQ(page.context->global()->attribute(name),
              V8_PROPERTY_ATTRIBUTE_READONLY | V8_PROPERTY_ATTRIBUTE_DONTENUM |
                  V8_PROPERTY_ATTRIBUTE_DONTDELETE);
  }
}

// AddHandler with true puts c ahead of a and b, and the duplicate add of a is refused. The query
// goes to c, then a, then b; b claims it, so d is never asked. GetPendingCount filters by browser
// and handler, and nullptr for both counts every pending query.
TEST_F(MessageRouterTest, OffersQueriesInRegistrationOrderUntilClaimed) {
  RecordingHandler a("a", &offered_);
  RecordingHandler b("b", &offered_);
  RecordingHandler c("c", &offered_);
  RecordingHandler d("d", &offered_);
  EXPECT_TRUE(browser_router_->AddHandler(&a, false));
  EXPECT_TRUE(browser_router_->AddHandler(&b, false));
  EXPECT_TRUE(browser_router_->AddHandler(&c, true));  // goes first
  EXPECT_TRUE(browser_router_->AddHandler(&d, false));
  EXPECT_FALSE(browser_router_->AddHandler(&a, false));  // already there
  b.claim_ = [](const std::string& request) { return request == "ping"; };

  Page page = NewPage(7, "main", true);
  Query(page, "ping", /*persistent=*/true);
  Flush();

  EXPECT_THAT(offered_, ElementsAre("c", "a", "b"));
  EXPECT_EQ(b.last_request_, "ping");
  EXPECT_TRUE(b.last_persistent_);
  EXPECT_EQ(b.last_browser_->GetIdentifier(), 7);
  EXPECT_EQ(b.last_frame_->GetIdentifier().ToString(), "main");
  EXPECT_EQ(browser_router_->GetPendingCount(page.browser, &b), 1);
  EXPECT_EQ(browser_router_->GetPendingCount(page.browser, &a), 0);
  EXPECT_EQ(browser_router_->GetPendingCount(nullptr, nullptr), 1);
}

// If no handler claims a query, the page receives code -1 with the canceled message and nothing
// stays pending.
TEST_F(MessageRouterTest, UnclaimedQueryFailsWithCanceled) {
  RecordingHandler a("a", &offered_);
  browser_router_->AddHandler(&a, false);
  Page page = NewPage(1, "main", true);
  PageQuery query = Query(page, "nobody.knows");
  Flush();
  EXPECT_THAT(offered_, ElementsAre("a"));
  EXPECT_THAT(query.successes(), IsEmpty());
  EXPECT_THAT(query.failures(),
              ElementsAre(std::pair(-1, "The query has been canceled")));
  EXPECT_EQ(browser_router_->GetPendingCount(nullptr, nullptr), 0);
}

// Each query is answered from inside OnQuery. Both sides must then have nothing pending, because a
// non-persistent query ends with its first answer.
TEST_F(MessageRouterTest, DeliversSuccessAndFailureToThePage) {
  RecordingHandler a("a", &offered_);
  a.claim_ = [](const std::string&) { return true; };
  browser_router_->AddHandler(&a, false);
  Page page = NewPage(1, "main", true);

  // Answered inside OnQuery, as most handlers do.
  a.answer_ = [](CefRefPtr<Callback> callback) { callback->Success("pong"); };
  PageQuery ok = Query(page, "ping");
  Flush();
  a.answer_ = [](CefRefPtr<Callback> callback) {
    callback->Failure(1101, "Unable to parse parameter: {");
  };
  PageQuery failed = Query(page, "bad:{");
  Flush();

  EXPECT_THAT(ok.successes(), ElementsAre("pong"));
  EXPECT_THAT(ok.failures(), IsEmpty());
  EXPECT_THAT(failed.failures(),
              ElementsAre(std::pair(1101, "Unable to parse parameter: {")));
  EXPECT_THAT(failed.successes(), IsEmpty());
  // The page callbacks run in the page's own context.
  ASSERT_EQ(ok.on_success->calls().size(), 1u);
  // The page callback must run in the page's own context, not in whichever context happens to be
  // current.
  EXPECT_EQ(ok.on_success->calls()[0].context.get(), page.context.get());
  EXPECT_EQ(browser_router_->GetPendingCount(nullptr, nullptr), 0);
  EXPECT_EQ(renderer_router_->GetPendingCount(nullptr, nullptr), 0);
}

// After its first answer, a non-persistent query ignores later calls. A persistent query accepts
// any number of successes until its first failure, which ends it.
TEST_F(MessageRouterTest, AnswersEachQueryOnceUnlessPersistent) {
  RecordingHandler a("a", &offered_);
  a.claim_ = [](const std::string&) { return true; };
  browser_router_->AddHandler(&a, false);
  Page page = NewPage(1, "main", true);

  PageQuery once = Query(page, "once");
  Flush();
  CefRefPtr<Callback> once_callback = a.callback_;
  PageQuery persistent = Query(page, "events", /*persistent=*/true);
  Flush();
  CefRefPtr<Callback> persistent_callback = a.callback_;

  once_callback->Success("1");
  once_callback->Success("2");  // ignored: the query is over
  once_callback->Failure(5, "late");
  persistent_callback->Success("a");
  persistent_callback->Success("b");
  Flush();
  // After two successes the persistent query is still pending on both sides, so neither side has
  // ended it yet.
  EXPECT_EQ(browser_router_->GetPendingCount(page.browser, &a), 1);
  EXPECT_EQ(renderer_router_->GetPendingCount(page.browser, page.context), 1);
  persistent_callback->Failure(9, "done");
  persistent_callback->Success("c");  // ignored: failed already
  Flush();

  EXPECT_THAT(once.successes(), ElementsAre("1"));
  EXPECT_THAT(once.failures(), IsEmpty());
  EXPECT_THAT(persistent.successes(), ElementsAre("a", "b"));
  EXPECT_THAT(persistent.failures(), ElementsAre(std::pair(9, "done")));
  EXPECT_EQ(browser_router_->GetPendingCount(nullptr, nullptr), 0);
  EXPECT_EQ(renderer_router_->GetPendingCount(nullptr, nullptr), 0);
}

// Answers given on other threads are posted through the UI poster. Nothing reaches the page until
// those tasks run, and the messages to the renderer are sent from the UI thread.
TEST_F(MessageRouterTest, AnswersFromOtherThreadsArePostedToTheUIThread) {
  RecordingHandler a("a", &offered_);
  a.claim_ = [](const std::string&) { return true; };
  browser_router_->AddHandler(&a, false);
  Page page = NewPage(1, "main", true);
  PageQuery success = Query(page, "io");
  Flush();
  CefRefPtr<Callback> success_callback = a.callback_;
  PageQuery failure = Query(page, "file");
  Flush();
  CefRefPtr<Callback> failure_callback = a.callback_;

  std::thread io([&] { success_callback->Success("from io"); });
  std::thread file([&] { failure_callback->Failure(4002, "from file"); });
  io.join();
  file.join();
  // Nothing reaches the page until the UI thread runs its tasks.
  EXPECT_TRUE(HasUITasks());
  EXPECT_THAT(success.successes(), IsEmpty());
  // Clears the record of earlier sends so that only the two answers delivered by this Flush are
  // counted.
  renderer_sender_threads_.clear();
  Flush();

  EXPECT_THAT(success.successes(), ElementsAre("from io"));
  EXPECT_THAT(failure.failures(), ElementsAre(std::pair(4002, "from file")));
  ASSERT_EQ(renderer_sender_threads_.size(), 2u);
  for (std::thread::id sender : renderer_sender_threads_) {
    EXPECT_EQ(sender, ui_thread_);
  }
}

// How a pending query can end without an answer from its handler.
struct CancelCase {
  // Used as the gtest name suffix, so it must be unique and made only of letters, digits or
  // underscores.
  const char* name;
  // Ends the pending query in one particular way; it receives the routers and the query's parts so
  // each case uses only what it needs.
  std::function<void(MessageRouterTest*,
                     CefMessageRouterBrowserSide*,
                     CefMessageRouterRendererSide*,
                     const Page& page,
                     const PageQuery& query,
                     RecordingHandler* handler)>
      cancel;
  // What the page hears: nothing, or -1 "The query has been canceled".
  bool page_gets_canceled_failure;
};

// cancel receives a MessageRouterTest*, whose CancelQuery is protected. The public Cancel here
// gives the lambda a way to reach it.
class MessageRouterCancelTest
    : public MessageRouterTest,
      public ::testing::WithParamInterface<CancelCase> {
 public:
  bool Cancel(const Page& page, int id) { return CancelQuery(page, id); }
};

// A persistent query is used so that it stays pending until the case's cancel path ends it.
TEST_P(MessageRouterCancelTest, EndsThePendingQuery) {
  RecordingHandler handler("handler", &offered_);
  handler.claim_ = [](const std::string&) { return true; };
  browser_router_->AddHandler(&handler, false);
  Page page = NewPage(3, "main", true);
  PageQuery query = Query(page, "wait", /*persistent=*/true);
  Flush();
  CefRefPtr<Callback> callback = handler.callback_;
  ASSERT_EQ(browser_router_->GetPendingCount(page.browser, nullptr), 1);

  GetParam().cancel(this, browser_router_.get(), renderer_router_.get(), page,
                    query, &handler);
  Flush();

  // The handler hears exactly one cancellation, carrying the id it claimed, whichever path ended
  // the query.
  EXPECT_THAT(handler.canceled_, ElementsAre(handler.query_id_));
  EXPECT_EQ(browser_router_->GetPendingCount(nullptr, nullptr), 0);
  // In these cases, only the browser-side paths (removing the handler and CancelPending) also send
  // the page the -1 failure. The other paths end the query silently for the page.
  if (GetParam().page_gets_canceled_failure) {
    EXPECT_THAT(query.failures(),
                ElementsAre(std::pair(-1, "The query has been canceled")));
  } else {
    EXPECT_THAT(query.failures(), IsEmpty());
  }

  // A late answer goes nowhere.
  callback->Success("late");
  callback->Failure(1, "late");
  Flush();
  EXPECT_THAT(query.successes(), IsEmpty());
  EXPECT_EQ(handler.canceled_.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Paths,
    MessageRouterCancelTest,
    ::testing::Values(
        CancelCase{"PageCancels",
                   [](MessageRouterTest* test,
                      CefMessageRouterBrowserSide*,
                      CefMessageRouterRendererSide*,
                      const Page& page,
                      const PageQuery& query,
                      RecordingHandler*) {
                     // The cast is valid because this fixture really is a MessageRouterCancelTest.
                     auto* self = static_cast<MessageRouterCancelTest*>(test);
                     EXPECT_TRUE(self->Cancel(page, query.id));
                     // The second cancel finds no pending query with that id, so it returns false.
                     EXPECT_FALSE(self->Cancel(page, query.id));
                   },
                   false},
        CancelCase{"MainFrameNavigates",
                   [](MessageRouterTest*,
                      CefMessageRouterBrowserSide* router,
                      CefMessageRouterRendererSide*,
                      const Page& page,
                      const PageQuery&,
                      RecordingHandler*) {
                     // A main-frame navigation ends the browser's queries.
                     router->OnBeforeBrowse(page.browser, page.frame);
                   },
                   false},
        CancelCase{"ContextReleased",
                   [](MessageRouterTest*,
                      CefMessageRouterBrowserSide*,
                      CefMessageRouterRendererSide* renderer,
                      const Page& page,
                      const PageQuery&,
                      RecordingHandler*) {
                     // Releasing the context ends the queries that were started from it.
                     renderer->OnContextReleased(page.browser, page.frame,
                                                 page.context);
                   },
                   false},
        CancelCase{"RendererDies",
                   [](MessageRouterTest*,
                      CefMessageRouterBrowserSide* router,
                      CefMessageRouterRendererSide*,
                      const Page& page,
                      const PageQuery&,
                      RecordingHandler*) {
                     router->OnRenderProcessTerminated(page.browser);
                   },
                   false},
        CancelCase{
            "BrowserCloses",
            [](MessageRouterTest*,
               CefMessageRouterBrowserSide* router,
               CefMessageRouterRendererSide*,
               const Page& page,
               const PageQuery&,
               RecordingHandler*) { router->OnBeforeClose(page.browser); },
            false},
        CancelCase{"HandlerRemoved",
                   [](MessageRouterTest*,
                      CefMessageRouterBrowserSide* router,
                      CefMessageRouterRendererSide*,
                      const Page&,
                      const PageQuery&,
                      RecordingHandler* handler) {
                     EXPECT_TRUE(router->RemoveHandler(handler));
                     // Removing a handler that is already gone returns false.
                     EXPECT_FALSE(router->RemoveHandler(handler));
                   },
                   true},
        CancelCase{"CancelPending",
                   [](MessageRouterTest*,
                      CefMessageRouterBrowserSide* router,
                      CefMessageRouterRendererSide*,
                      const Page& page,
                      const PageQuery&,
                      RecordingHandler* handler) {
                     router->CancelPending(page.browser, handler);
                   },
                   true}),
    [](const ::testing::TestParamInfo<CancelCase>& info) {
      return std::string(info.param.name);
    });

// Four queries: one in the main frame, two in a child frame of the same browser, and one in
// another browser. Each event should end only the queries it concerns, which the counts trace as
// 4, 4, 3, then 1 and 1, then 0 and 1. The three cancellations are the cancelled child query, the
// child query ended by the context release, and the main-frame query.
TEST_F(MessageRouterTest, CancelsOnlyWhatTheEventConcerns) {
  RecordingHandler handler("handler", &offered_);
  handler.claim_ = [](const std::string&) { return true; };
  browser_router_->AddHandler(&handler, false);
  Page main = NewPage(1, "main", true);
  Page child = NewPage(1, "child", false);
  Page other = NewPage(2, "main", true);
  Query(main, "main");
  Query(child, "child");
  Query(other, "other");
  PageQuery second_in_child = Query(child, "child 2");
  Flush();
  ASSERT_EQ(browser_router_->GetPendingCount(nullptr, nullptr), 4);

  // A sub-frame navigation cancels nothing.
  browser_router_->OnBeforeBrowse(child.browser, child.frame);
  EXPECT_EQ(browser_router_->GetPendingCount(nullptr, nullptr), 4);

  // Cancelling one query leaves the others of its context alone.
  EXPECT_TRUE(CancelQuery(child, second_in_child.id));
  Flush();
  EXPECT_EQ(browser_router_->GetPendingCount(nullptr, nullptr), 3);

  // Releasing the child's context ends only the child's query.
  renderer_router_->OnContextReleased(child.browser, child.frame,
                                      child.context);
  Flush();
  EXPECT_EQ(browser_router_->GetPendingCount(main.browser, nullptr), 1);
  EXPECT_EQ(browser_router_->GetPendingCount(other.browser, nullptr), 1);

  // A main-frame navigation ends every query of that browser only.
  browser_router_->OnBeforeBrowse(main.browser, main.frame);
  EXPECT_EQ(browser_router_->GetPendingCount(main.browser, nullptr), 0);
  EXPECT_EQ(browser_router_->GetPendingCount(other.browser, nullptr), 1);
  EXPECT_EQ(handler.canceled_.size(), 3u);
}

// Each malformed call must throw its exact message into the page and must not start a query.
TEST_F(MessageRouterTest, RefusesMalformedPageCalls) {
  Page page = NewPage(1, "main", true);
  struct Call {
    const char* function;
    CefV8ValueList arguments;
    const char* exception;
  };
  // Sets a valid string request first, so only the key given here is wrong. When the key is
  // "request" itself, the later Set has to replace the string for the type error to occur.
  auto object_with = [](const char* key, CefRefPtr<CefV8Value> value) {
    CefRefPtr<FakeV8Value> object = FakeV8Value::Object();
    object->Set("request", FakeV8Value::String("x"));
    object->Set(key, value);
    return object;
  };
  CefRefPtr<FakeV8Value> no_request = FakeV8Value::Object();
  const Call calls[] = {
      {"cefQuery", {}, "Invalid arguments; expecting a single object"},
      {"cefQuery",
       {FakeV8Value::String("x")},
       "Invalid arguments; expecting a single object"},
      {"cefQuery",
       {no_request},
       "Invalid arguments; object member 'request' is required and must have "
       "type string"},
      {"cefQuery",
       {object_with("request", FakeV8Value::Int(5))},
       "Invalid arguments; object member 'request' is required and must have "
       "type string"},
      {"cefQuery",
       {object_with("onSuccess", FakeV8Value::String("f"))},
       "Invalid arguments; object member 'onSuccess' must have type function"},
      {"cefQuery",
       {object_with("onFailure", FakeV8Value::Int(1))},
       "Invalid arguments; object member 'onFailure' must have type function"},
      {"cefQuery",
       {object_with("persistent", FakeV8Value::String("yes"))},
       "Invalid arguments; object member 'persistent' must have type boolean"},
      {"cefQueryCancel", {}, "Invalid arguments; expecting a single integer"},
      {"cefQueryCancel",
       {FakeV8Value::String("1")},
       "Invalid arguments; expecting a single integer"},
  };
  for (const Call& call : calls) {
    std::string exception;
    CallPageFunction(page, call.function, call.arguments, &exception);
    EXPECT_EQ(exception, call.exception);
  }
  Flush();
  EXPECT_EQ(browser_router_->GetPendingCount(nullptr, nullptr), 0);

  // A query without callbacks is fine; so is cancelling an unknown id.
  CefRefPtr<FakeV8Value> bare = FakeV8Value::Object();
  bare->Set("request", FakeV8Value::String("fire and forget"));
  // A query needs neither onSuccess nor onFailure, and it still returns an integer id.
  CefRefPtr<CefV8Value> id = CallPageFunction(page, "cefQuery", {bare});
  EXPECT_TRUE(id->IsInt());
  // An id that was never issued cannot be cancelled, so the call returns false without an
  // exception.
  EXPECT_FALSE(CancelQuery(page, 12345));
  Flush();
}

// A message with another name is not the router's, and both sides return false for it. A message
// with the router's own name is always taken (true), even with malformed arguments, and changes
// nothing.
TEST_F(MessageRouterTest, IgnoresForeignAndMalformedMessages) {
  Page page = NewPage(1, "main", true);
  CefRefPtr<CefProcessMessage> foreign =
      CefProcessMessage::Create("logTestMonitorEvent");
  EXPECT_FALSE(browser_router_->OnProcessMessageReceived(
      page.browser, page.frame, PID_RENDERER, foreign));
  EXPECT_FALSE(renderer_router_->OnProcessMessageReceived(
      page.browser, page.frame, PID_BROWSER, foreign));

  // The router's own names with arguments of the wrong shape: taken, and
  // nothing happens.
  for (const char* name : {"cefQueryMsg", "cefQueryCancelMsg"}) {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
    message->GetArgumentList()->SetString(0, "not a number");
    EXPECT_TRUE(browser_router_->OnProcessMessageReceived(
        page.browser, page.frame, PID_RENDERER, message));
  }
  CefRefPtr<CefProcessMessage> answer =
      CefProcessMessage::Create("cefQueryMsg");
  // An answer for query 1, which does not exist on the renderer side, is taken and then ignored.
  answer->GetArgumentList()->SetInt(0, 1);
  EXPECT_TRUE(renderer_router_->OnProcessMessageReceived(
      page.browser, page.frame, PID_BROWSER, answer));
  Flush();
  EXPECT_EQ(browser_router_->GetPendingCount(nullptr, nullptr), 0);
}

// The defaults name the two page functions, and an empty query function name makes both Create
// calls return null.
TEST(MessageRouterConfigTest, DefaultsAndValidation) {
  CefMessageRouterConfig config;
  EXPECT_EQ(config.js_query_function.ToString(), "cefQuery");
  EXPECT_EQ(config.js_cancel_function.ToString(), "cefQueryCancel");
  config.js_query_function = "";
  EXPECT_EQ(CefMessageRouterBrowserSide::Create(config), nullptr);
  EXPECT_EQ(CefMessageRouterRendererSide::Create(config), nullptr);
}

}  // namespace
}  // namespace runtime::wrapper::testing

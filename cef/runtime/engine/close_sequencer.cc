/*
 * Carries a browser through closing on the UI thread. CloseBrowser, reposted to the UI thread when
 * called elsewhere, moves an open browser to kClosing and lets the client's DoClose keep it open
 * unless forced. Otherwise it asks Chromium to close the page target and arms a 5-second fallback
 * that finishes the close if the browser is still kClosing. FinishClose runs the rest in a fixed
 * order: optional DoClose, unregister, OnBeforeClose, OnBrowserDestroyed, release, Destroy, then
 * the window's OnBrowserClosed. A close asked for during creation is only recorded, and
 * TakeRequestedClose takes it once.
 */
#include "runtime/engine/close_sequencer.h"

#include "include/base/cef_logging.h"
#include "include/cef_life_span_handler.h"
#include "runtime/engine/task_util.h"
#include "runtime/engine/views_impl.h"

namespace runtime::engine {

namespace {

// Delay after Target.closeTarget before the close is finished here anyway.
constexpr int kCloseFallbackMs = 5000;

// Null when the browser has no client or the client has no life-span handler.
CefRefPtr<CefLifeSpanHandler> LifeSpan(CefRefPtr<BrowserImpl> browser) {
  auto client = browser->client();
  return client ? client->GetLifeSpanHandler() : nullptr;
}

}  // namespace

CloseSequencer::CloseSequencer(std::shared_ptr<DevToolsClient> devtools,
                               RunWatch run,
                               Delegate delegate)
    : devtools_(std::move(devtools)),
      run_(std::move(run)),
      delegate_(std::move(delegate)) {}

CloseSequencer::~CloseSequencer() = default;

bool CloseSequencer::TakeRequestedClose(int browser_id) {
  // erase returns how many ids it removed, so a second call for the same id gives false.
  return close_requested_.erase(browser_id) > 0;
}

void CloseSequencer::CloseBrowser(CefRefPtr<BrowserImpl> browser, bool force) {
  if (!CefCurrentlyOn(TID_UI)) {
    // The watch is copied into the task, which checks it before calling back into this.
    RunWatch run = run_;
    PostUi([this, run, browser, force] {
      if (run.running()) {
        CloseBrowser(browser, force);
      }
    });
    return;
  }
  switch (browser->state()) {
    case BrowserImpl::State::kCreating:
      // Only recorded; no client callback runs while the browser is being created.
      close_requested_.insert(browser->GetIdentifier());
      return;
    case BrowserImpl::State::kClosing:
    case BrowserImpl::State::kClosed:
      return;
    case BrowserImpl::State::kOpen:
      break;
  }
  browser->set_state(BrowserImpl::State::kClosing);
  bool handled = false;
  if (auto life_span = LifeSpan(browser)) {
    handled = life_span->DoClose(browser.get());
  }
  // With force, the close goes on even when DoClose returned true; without it, the browser goes
  // back to kOpen.
  if (handled && !force) {
    // The client closes the window itself later.
    browser->set_state(BrowserImpl::State::kOpen);
    return;
  }
  // DoClose has already run, so FinishClose is told not to run it again.
  if (delegate_.chromium_gone()) {
    FinishClose(browser, false);
    return;
  }
  devtools_->Send("Target.closeTarget", {{"targetId", browser->target_id()}});
  PostOnDelayed(
      TID_UI,
      [this, browser] {
        // If the target closed in time the state is no longer kClosing, and the timer does
        // nothing.
        if (run_.running() &&
            browser->state() == BrowserImpl::State::kClosing) {
          LOG(WARNING) << "Chromium did not close browser "
                       << browser->GetIdentifier() << " in time";
          FinishClose(browser, false);
        }
      },
      kCloseFallbackMs);
}

void CloseSequencer::FinishClose(CefRefPtr<BrowserImpl> browser,
                                 bool run_do_close) {
  // A browser is finished at most once.
  if (browser->state() == BrowserImpl::State::kClosed) {
    return;
  }
  // True for kOpen and kClosing; a browser still in kCreating gets no client callback and is only
  // unregistered, released and destroyed.
  const bool was_created = browser->state() != BrowserImpl::State::kCreating;
  BrowserViewImpl* view = browser->view();
  // Counted references to the view and the window are taken before unregister, release and Destroy
  // run, so OnBrowserDestroyed and OnBrowserClosed still have them.
  CefRefPtr<BrowserViewImpl> view_ref = view;
  CefRefPtr<WindowImpl> window = view ? view->window() : nullptr;
  auto life_span = LifeSpan(browser);
  // For a close started by the page the window is asked and DoClose runs, but their answers do not
  // stop the close.
  if (was_created && run_do_close) {
    browser->set_state(BrowserImpl::State::kClosing);
    if (window) {
      window->AskCanClose();
    }
    if (life_span) {
      life_span->DoClose(browser.get());
    }
  }
  delegate_.unregister(browser);
  // Also drops any close request recorded during creation.
  close_requested_.erase(browser->GetIdentifier());
  if (was_created) {
    if (life_span) {
      life_span->OnBeforeClose(browser.get());
    }
    if (view_ref) {
      if (auto delegate = view_ref->delegate()) {
        delegate->OnBrowserDestroyed(view_ref, browser.get());
      }
    }
  }
  delegate_.release(browser);
  browser->Destroy();
  // The window hears of it last, after the browser is destroyed.
  if (window) {
    window->OnBrowserClosed();
  }
}

}  // namespace runtime::engine

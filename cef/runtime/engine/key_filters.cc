/*
 * Installs one key grabber per browser window and decides on the UI thread what each grabbed key
 * does. A key is swallowed when the client's OnPreKeyEvent takes it, redirected to the page when
 * it is one of Chromium's accelerators in Alloy style, and otherwise let through. Redirected keys
 * come back through a posted task to RedirectKey, which rebuilds a DOM keyboard event and
 * evaluates it in every frame. The grabbers are owned in a map keyed by browser id, so Remove and
 * Clear destroy them.
 */
#include "runtime/engine/key_filters.h"

#include "include/base/cef_logging.h"
#include "include/cef_keyboard_handler.h"
#include "runtime/engine/browser_registry.h"
#include "runtime/engine/page_bridge.h"
#include "runtime/engine/page_key_event.h"
#include "runtime/engine/task_util.h"
#include "runtime/keys/browser_accelerators.h"
#include "runtime/keys/dom_key_names.h"

namespace runtime::engine {

KeyFilters::KeyFilters(std::weak_ptr<BrowserRegistry> registry,
                       PageBridge& page_bridge,
                       RunWatch run)
    : registry_(std::move(registry)),
      page_bridge_(page_bridge),
      run_(std::move(run)) {}

KeyFilters::~KeyFilters() = default;

void KeyFilters::Attach(CefRefPtr<BrowserImpl> browser, bool alloy) {
  auto client = browser->client();
  // A browser without a client or without an X window gets no grabber.
  if (!client || !browser->x_window()) {
    return;
  }
  // Alloy style has no browser accelerators: their keys are kept from
  // Chromium at the grab and handed to the page by the runtime, so that they
  // act in no state of the page (loading, error page, crashed renderer).
  if (!alloy && !client->GetKeyboardHandler()) {
    return;
  }
  using Verdict = runtime::keys::KeyGrabber::Verdict;
  const int id = browser->GetIdentifier();
  runtime::keys::KeyGrabber::Options options;
  if (alloy) {
    options.extra_grabs = runtime::keys::KeyGrabsOfPlainAccelerators();
  }
  // The redirect is posted to the UI thread and checks the copied run watch before `this` is used,
  // so a task that runs after the run has ended does nothing.
  options.redirect = [this, run = run_,
                      id](const runtime::keys::RedirectedKey& key) {
    PostUi([this, run, id, key] {
      if (run.running()) {
        RedirectKey(id, key);
      }
    });
  };
  auto grabber = runtime::keys::KeyGrabber::Create(
      browser->x_window(),
      runtime::keys::KeyGrabber::OnUIThread(
          [registry = registry_, id,
           alloy](const runtime::keys::GrabbedKey& key) {
            // The browser is looked up by id for each key, so a key that arrives for a closed or
            // unregistered browser is let through.
            auto browsers = registry.lock();
            auto b = browsers ? browsers->Find(id) : nullptr;
            if (!b || b->state() != BrowserImpl::State::kOpen) {
              return Verdict::kLetThrough;
            }
            auto c = b->client();
            if (auto handler = c ? c->GetKeyboardHandler() : nullptr) {
              CefEventHandle native =
                  const_cast<CefEventHandle>(key.native.get());
              for (const auto& event : key.events) {
                // Each event of the grabbed key is offered in turn, and the first one the handler
                // takes swallows the whole key.
                bool is_keyboard_shortcut = false;
                if (handler->OnPreKeyEvent(b.get(), event, native,
                                           &is_keyboard_shortcut)) {
                  return Verdict::kSwallow;
                }
              }
            }
            // Only the first event of the key decides whether it is a browser accelerator, and
            // only in Alloy style.
            if (alloy && runtime::keys::IsBrowserAccelerator(key.events.front(),
                                                             key.keysym)) {
              return Verdict::kRedirect;
            }
            return Verdict::kLetThrough;
          }),
      options);
  // When the grabber cannot be made, the browser stays unfiltered and no entry is stored.
  if (!grabber) {
    LOG(ERROR) << "Keys of browser " << id << " cannot be filtered";
    return;
  }
  // A second Attach for the same id replaces the earlier grabber, which is destroyed.
  grabbers_[id] = std::move(grabber);
}

void KeyFilters::RedirectKey(int browser_id,
                             const runtime::keys::RedirectedKey& key) {
  auto browsers = registry_.lock();
  CefRefPtr<BrowserImpl> browser =
      browsers ? browsers->Find(browser_id) : nullptr;
  // A browser that closed while the task waited gets nothing.
  if (!browser || browser->state() != BrowserImpl::State::kOpen) {
    return;
  }
  // The event is rebuilt from the raw event, keysym and keycode that the grabber kept, then sent
  // to the page as a script.
  const runtime::keys::DomKeyboardEvent dom =
      runtime::keys::DomKeyboardEventOf(key.event, key.keysym, key.keycode);
  page_bridge_.EvaluateInEveryFrame(browser,
                                    PageKeyEventScript(key.event, dom));
}

void KeyFilters::Remove(int browser_id) {
  grabbers_.erase(browser_id);
}

void KeyFilters::Clear() {
  grabbers_.clear();
}

}  // namespace runtime::engine

#include "runtime/engine/key_filters.h"

#include "include/base/cef_logging.h"
#include "include/cef_keyboard_handler.h"
#include "runtime/engine/browser_registry.h"

namespace runtime::engine {

KeyFilters::KeyFilters(std::weak_ptr<BrowserRegistry> registry)
    : registry_(std::move(registry)) {}

KeyFilters::~KeyFilters() = default;

void KeyFilters::Attach(CefRefPtr<BrowserImpl> browser) {
  auto client = browser->client();
  if (!client || !client->GetKeyboardHandler() || !browser->x_window()) {
    return;
  }
  const int id = browser->GetIdentifier();
  auto grabber = runtime::keys::KeyGrabber::Create(
      browser->x_window(),
      runtime::keys::KeyGrabber::OnUIThread(
          [registry = registry_, id](const runtime::keys::GrabbedKey& key) {
            auto browsers = registry.lock();
            auto b = browsers ? browsers->Find(id) : nullptr;
            if (!b || b->state() != BrowserImpl::State::kOpen) {
              return false;
            }
            auto c = b->client();
            auto handler = c ? c->GetKeyboardHandler() : nullptr;
            if (!handler) {
              return false;
            }
            CefEventHandle native =
                const_cast<CefEventHandle>(key.native.get());
            for (const auto& event : key.events) {
              bool is_keyboard_shortcut = false;
              if (handler->OnPreKeyEvent(b.get(), event, native,
                                         &is_keyboard_shortcut)) {
                return true;
              }
            }
            return false;
          }));
  if (!grabber) {
    LOG(ERROR) << "Keys of browser " << id << " cannot be filtered";
    return;
  }
  grabbers_[id] = std::move(grabber);
}

void KeyFilters::Remove(int browser_id) {
  grabbers_.erase(browser_id);
}

void KeyFilters::Clear() {
  grabbers_.clear();
}

}  // namespace runtime::engine

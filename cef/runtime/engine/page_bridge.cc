#include "runtime/engine/page_bridge.h"

namespace runtime::engine {

PageBridge::PageBridge() = default;
PageBridge::~PageBridge() = default;

std::vector<PageBridge::Command> PageBridge::SessionCommands(
    CefRefPtr<BrowserImpl> /*browser*/) {
  return {};
}

bool PageBridge::OnSessionEvent(CefRefPtr<BrowserImpl> /*browser*/,
                                const std::string& /*session_id*/,
                                const std::string& /*method*/,
                                const nlohmann::json& /*params*/) {
  return false;
}

void PageBridge::OnBrowserClosed(CefRefPtr<BrowserImpl> /*browser*/) {}

}  // namespace runtime::engine

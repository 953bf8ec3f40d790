#ifndef CEF_RUNTIME_ENGINE_BROWSER_OWNER_H_
#define CEF_RUNTIME_ENGINE_BROWSER_OWNER_H_

#include <string>

#include "include/cef_process_message.h"
#include "runtime/engine/fetch_router.h"

namespace runtime::engine {

class BrowserImpl;

// What a browser, its host and its frames ask of the engine that runs them.
// Browsers hold it weakly: once the engine has stopped, their calls do
// nothing. UI thread unless noted.
class BrowserOwner {
 public:
  virtual ~BrowserOwner() = default;

  // Any thread.
  virtual CefRefPtr<BrowserImpl> FindBrowser(int id) = 0;

  virtual void CloseBrowser(CefRefPtr<BrowserImpl> browser, bool force) = 0;
  virtual void Focus(CefRefPtr<BrowserImpl> browser) = 0;
  virtual void SetZoomLevel(CefRefPtr<BrowserImpl> browser, double level) = 0;
  virtual void ShowDevTools(CefRefPtr<BrowserImpl> browser) = 0;
  // Windowless browsers: asks the render handler for the view size again.
  virtual void UpdateViewRect(CefRefPtr<BrowserImpl> browser) = 0;
  virtual bool IsFullscreen(CefRefPtr<BrowserImpl> browser) = 0;

  // Runs `source` in the main world of the frame; false when the frame has
  // no script context.
  virtual bool EvaluateInFrame(CefRefPtr<BrowserImpl> browser,
                               const std::string& frame_id,
                               const std::string& source) = 0;
  virtual void SendProcessMessage(CefRefPtr<BrowserImpl> browser,
                                  const std::string& frame_id,
                                  CefRefPtr<CefProcessMessage> message) = 0;
  // The next navigation request of the frame for `url` goes out as
  // CefFrame::LoadRequest asked.
  virtual void OverrideNextNavigation(
      const std::string& frame_id,
      const std::string& url,
      FetchRouter::RequestOverride request_override) = 0;
};

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_BROWSER_OWNER_H_

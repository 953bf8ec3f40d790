/*
 * Asks a client, once and without showing anything, what it does to the page context menu.
 * PageMenuParams describes a right click at 0,0 on plain page content, with the page and frame URL
 * both set to the main frame's URL and every other field empty, false or none.
 * ClientEmptiesContextMenu builds a model with Back, Forward, Reload, a separator, Print and View
 * page source, hands it and those parameters to OnBeforeContextMenu, and reports whether the
 * handler left the model empty.
 */
#include "runtime/engine/context_menu_probe.h"

#include "include/cef_client.h"
#include "include/cef_context_menu_handler.h"
#include "include/cef_menu_model.h"

namespace runtime::engine {

namespace {

// The parameters of a right click on a plain part of the page.
class PageMenuParams : public CefContextMenuParams {
 public:
  explicit PageMenuParams(const CefString& url) : url_(url) {}

  int GetXCoord() override { return 0; }
  int GetYCoord() override { return 0; }
  TypeFlags GetTypeFlags() override { return CM_TYPEFLAG_PAGE; }
  CefString GetLinkUrl() override { return CefString(); }
  CefString GetUnfilteredLinkUrl() override { return CefString(); }
  CefString GetSourceUrl() override { return CefString(); }
  bool HasImageContents() override { return false; }
  CefString GetTitleText() override { return CefString(); }
  CefString GetPageUrl() override { return url_; }
  CefString GetFrameUrl() override { return url_; }
  CefString GetFrameCharset() override { return CefString(); }
  MediaType GetMediaType() override { return CM_MEDIATYPE_NONE; }
  MediaStateFlags GetMediaStateFlags() override { return CM_MEDIAFLAG_NONE; }
  CefString GetSelectionText() override { return CefString(); }
  CefString GetMisspelledWord() override { return CefString(); }
  // No misspelled word, so the list is cleared and false returned.
  bool GetDictionarySuggestions(std::vector<CefString>& suggestions) override {
    suggestions.clear();
    return false;
  }
  bool IsEditable() override { return false; }
  bool IsSpellCheckEnabled() override { return false; }
  EditStateFlags GetEditStateFlags() override { return CM_EDITFLAG_NONE; }
  bool IsCustomMenu() override { return false; }

 private:
  CefString url_;
  IMPLEMENT_REFCOUNTING(PageMenuParams);
};

}  // namespace

bool ClientEmptiesContextMenu(CefRefPtr<CefBrowser> browser,
                              CefRefPtr<CefClient> client) {
  CefRefPtr<CefContextMenuHandler> handler =
      client ? client->GetContextMenuHandler() : nullptr;
  // Without a handler or a browser the answer is false, so the menu is kept.
  if (!handler || !browser) {
    return false;
  }
  // The model has no delegate; it only records what the handler does to it.
  CefRefPtr<CefMenuModel> model = CefMenuModel::CreateMenuModel(nullptr);
  if (!model) {
    return false;
  }
  model->AddItem(MENU_ID_BACK, "Back");
  model->AddItem(MENU_ID_FORWARD, "Forward");
  model->AddItem(MENU_ID_RELOAD, "Reload");
  model->AddSeparator();
  model->AddItem(MENU_ID_PRINT, "Print...");
  model->AddItem(MENU_ID_VIEW_SOURCE, "View page source");
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  // The URL is empty when the browser has no main frame.
  handler->OnBeforeContextMenu(
      browser, frame, new PageMenuParams(frame ? frame->GetURL() : ""), model);
  // Only a fully emptied model counts: a handler that calls Clear gives true, while one that
  // removes only Print leaves the rest and gives false.
  return model->GetCount() == 0;
}

}  // namespace runtime::engine

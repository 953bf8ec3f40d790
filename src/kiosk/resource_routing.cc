// Copyright 2026 The Tarnwell Kiosk Authors.

#include "src/kiosk/resource_routing.h"

#include "include/cef_parser.h"
#include "src/kiosk/common/kiosk_helper.h"
#include "src/kiosk/test_monitor_origin.h"
#include "src/shared/resource_util.h"

namespace kiosk {

namespace {

// Matched against the host alone, so any scheme or port with this host is served from the archive.
const char kTestAssetsHost[] = "testassets";
const char kTestMonitorShellPath[] = "/testmonitor_shell.html";
const char kErrorPageName[] = "error.html";

struct UrlParts {
  std::string origin;
  std::string host;
  std::string path;
};

UrlParts SplitUrl(const std::string& url) {
  CefURLParts parts;
  // A URL that does not parse leaves every part empty.
  CefParseURL(url, parts);
  // The parts are compared as whole strings against the origin constants, so they must match those
  // constants exactly.
  return {CefString(&parts.origin).ToString(),
          CefString(&parts.host).ToString(), CefString(&parts.path).ToString()};
}

}  // namespace

ResourceRoute RouteResourceRequest(const std::string& url) {
  const UrlParts parts = SplitUrl(url);
  // The order of the checks decides which source wins when a URL could match more than one rule.
  if (parts.origin == shared::kTestOrigin) {
    // The path keeps its leading "/", so "/index.html" is looked up as given.
    return {ResourceSource::kResourceFolder, parts.path};
  }
  if (parts.host == kTestAssetsHost) {
    return {ResourceSource::kTestAssets,
            parts.path.empty() ? std::string() : parts.path.substr(1)};
  }
  if (parts.origin == kTestMonitorOrigin) {
    // Every path of this origin, including any query, maps to the single shell page.
    return {ResourceSource::kTestMonitorShell, kTestMonitorShellPath};
  }
  // The default is kNetwork with an empty name, which is what an unparsed URL gets because its
  // parts are empty.
  return {};
}

scoped_refptr<CefResourceHandler> GetLocalResourceHandler(
    const std::string& url) {
  const ResourceRoute route = RouteResourceRequest(url);
  switch (route.source) {
    case ResourceSource::kResourceFolder:
    case ResourceSource::kTestMonitorShell:
      // Both sources are looked up in the resource folder by the route's path.
      return shared::GetResourceHandler(route.name);
    case ResourceSource::kTestAssets:
      return GetTestAssetHandler(route.name);
    case ResourceSource::kNetwork:
      break;
  }
  return nullptr;
}

std::string GetErrorPageURL() {
  // The file name is joined to the origin without a separator, so the result has the path
  // "/error.html" that ShouldShowErrorPage recognises only when kTestOrigin ends in "/".
  return std::string(shared::kTestOrigin) + kErrorPageName;
}

bool ShouldShowErrorPage(bool is_main_frame,
                         cef_errorcode_t error_code,
                         const std::string& failed_url) {
  // Sub-frame failures and aborted loads keep whatever CEF itself shows.
  if (!is_main_frame || error_code == ERR_ABORTED) {
    return false;
  }
  const UrlParts failed = SplitUrl(failed_url);
  // The check uses the origin and the path, and the path excludes any query, so "error.html?x" on
  // the kiosk origin still counts as the error page.
  const bool is_error_page = failed.origin == shared::kTestOrigin &&
                             failed.path == std::string("/") + kErrorPageName;
  return !is_error_page;
}

}  // namespace kiosk

// Copyright 2026 The Tarnwell Kiosk Authors.
// Which requests the kiosk answers itself, and the page shown in place of a
// failed load.

#ifndef SRC_KIOSK_RESOURCE_ROUTING_H_
#define SRC_KIOSK_RESOURCE_ROUTING_H_

#include <string>

#include "include/cef_resource_handler.h"
#include "include/internal/cef_types.h"

namespace kiosk {

// Where a request is answered from.
enum class ResourceSource {
  kNetwork,           // CEF loads the URL as usual.
  kResourceFolder,    // A file of the resource folder (kiosk web origin).
  kTestAssets,        // The test-asset archive.
  kTestMonitorShell,  // The test-monitor shell page.
};

struct ResourceRoute {
  ResourceSource source = ResourceSource::kNetwork;
  // The resource path (with its leading "/") for kResourceFolder and
  // kTestMonitorShell; the archive's file name for kTestAssets.
  std::string name;
};

// Decides by the URL alone. A URL that does not parse goes to the network.
ResourceRoute RouteResourceRequest(const std::string& url);

// A handler that answers |url| locally, or null to let CEF load it. A local
// source that lacks the file also gives null.
scoped_refptr<CefResourceHandler> GetLocalResourceHandler(
    const std::string& url);

// The error page: "error.html" on the kiosk web origin.
std::string GetErrorPageURL();

// Whether a failed load is to be replaced by the error page. Only main-frame
// loads are; not a load that was aborted (replaced or stopped by another
// navigation), and not the error page itself, so a missing error page
// cannot start a loop.
bool ShouldShowErrorPage(bool is_main_frame,
                         cef_errorcode_t error_code,
                         const std::string& failed_url);

}  // namespace kiosk

#endif  // SRC_KIOSK_RESOURCE_ROUTING_H_

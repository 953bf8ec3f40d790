// The Linux platform layer as the rest of the kiosk sees it: free functions
// of namespace kiosk that answer operating-system questions and act on the
// desktop, the X window and the clipboard. None of them calls back into the
// kiosk environment.

#ifndef SRC_KIOSK_COMMON_LINUX_KIOSK_H_
#define SRC_KIOSK_COMMON_LINUX_KIOSK_H_

#include <string>

#include <nlohmann/json.hpp>

#include "include/cef_app.h"
#include "include/cef_browser.h"

namespace kiosk {

// Operating-system answers and restart (os_answers.cc).

// The value of HOME, unchanged; the empty string when HOME is unset.
std::string GetAppDataBase();
// The folder of "config.ini": empty, so the working directory is used.
std::string GetConfigFileDirectory();
// True when any argument, argv[0] included, is exactly "--clearcache".
bool ShouldClearCache(const CefMainArgs& args);
// The page's accessibility-mode hook; does nothing on Linux.
void SetAccessibilityModeTesting(scoped_refptr<CefBrowser> browser,
                                 bool enabled);
// Restores the desktop key bindings, then replaces the process image with
// the kiosk's own executable, given "--clearcache" as its only argument when
// |clear_cache| is set and no argument otherwise. Returns only on failure.
void Restart(bool clear_cache);

// Desktop key-binding lockdown (kiosk.cc). All three do nothing in programs
// without the lockdown. InitializePlatform starts saving and switching off
// the GNOME key bindings; UninitializePlatform starts writing them back, at
// most once per process (the exit handler and SIGTERM, SIGINT and SIGHUP do
// it too). Both return at once: the work goes on on a thread of its own, and
// WaitForPlatform returns when it is done. The exit handler waits for it.
void InitializePlatform(const CefMainArgs& args);
void UninitializePlatform(scoped_refptr<CefBrowser> browser);
void WaitForPlatform();

// Window kiosk mode and key filter (window_kiosk_mode.cc).
void SetupWindowKioskMode(scoped_refptr<CefBrowser> browser);
void MaximizeWindow(scoped_refptr<CefBrowser> browser);
// True swallows the event before the page sees it.
bool HandlePreKeyEvent(scoped_refptr<CefBrowser> browser,
                       const CefKeyEvent& event);

// Clipboard clearing (clipboard.cc): CLIPBOARD and PRIMARY are taken over
// and served empty, on a private X connection, with bounded waits.
void AppClearPasteboard(scoped_refptr<CefBrowser> browser);

// Process list and network summary.
//
// GetProcessInfo is declared in every program but defined only where the
// build profile has kProcessListing on (KIOSK_PROFILE_PROCESS_LISTING in
// build_settings/build_profile.h). Callers reach it only through
// `if constexpr (BuildProfile::kProcessListing)`, so a program with the
// listing off neither calls nor contains it.
//
// The process names as a JSON array of strings, or null when no process
// could be read.
nlohmann::json GetProcessInfo();
// "Hostname: ..." followed by one "IP Address: ..." line per address.
std::string GetNetworkInfo();

}  // namespace kiosk

#endif  // SRC_KIOSK_COMMON_LINUX_KIOSK_H_

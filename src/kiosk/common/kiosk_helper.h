// The kiosk environment of the browser process: start-up and shut-down, the
// per-user folders, the configuration, the start URL, command-line switches,
// the process-wide browser references, the test-asset lookup and the
// challenge-response.

#ifndef SRC_KIOSK_COMMON_KIOSK_HELPER_H_
#define SRC_KIOSK_COMMON_KIOSK_HELPER_H_

#include <string>

#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "include/wrapper/cef_zip_archive.h"
#include "src/kiosk/common/config_file.h"

namespace kiosk {

// Process-wide state, made before main() in this order.
extern scoped_refptr<CefBrowser> g_testmonitor_browser;
extern scoped_refptr<CefBrowser> g_main_browser;
// Created empty; nothing is ever loaded into it.
extern scoped_refptr<CefZipArchive> g_test_assets;
extern ConfigFile configFile;

// Browser process start-up, before CEF is initialised: honours
// "--clearcache", creates the app-data folder, loads "config.ini", creates
// the storage folder, then starts the platform layer.
void Initialize(const CefMainArgs& args);
// Called with the main browser while it closes: starts restoring the
// platform (the process waits for it before it ends), drops both browser
// references and clears the clipboard.
void Uninitialize(scoped_refptr<CefBrowser> browser);

// HOME/Tarnwell/<data folder of the program>.
std::string GetAppDataDirectory();
// The app-data folder's "cache": CEF's cache path.
std::string GetChromeCacheDirectory();
// "config.ini", in the working directory.
std::string GetConfigFilePath();
// Reads the configuration file into configFile.
void LoadConfigFile();
// The key-value storage folder; empty before the configuration is loaded.
std::string GetLocalStorageDirectory();
std::string GetStartupURL();

void SetMainBrowser(scoped_refptr<CefBrowser> browser);
void SetTestMonitorBrowser(scoped_refptr<CefBrowser> browser);
// Null when no test-monitor browser is recorded.
scoped_refptr<CefBrowser> GetTestMonitorBrowser();

// Whether CEF's global command line has the switch |name| (without dashes).
bool HasSwitch(const std::string& name);
// Whether the browser process was started with "--start-maximized".
bool ShouldMaximizeWindow();

// A handler over the test-asset archive's file |name|, or null.
scoped_refptr<CefStreamResourceHandler> GetTestAssetHandler(
    const std::string& name);

// Answers a challenge: |challenge| (base64) is decrypted with the challenge
// key under |iv| (base64, at least 16 bytes), its bytes are summed modulo the
// challenge modulus, and the sum in decimal is encrypted with the answer key
// under the same IV. Returns the answer in base64, or the empty string when
// any step fails.
std::string ChallengeKiosk(std::string challenge, std::string iv);

}  // namespace kiosk

#endif  // SRC_KIOSK_COMMON_KIOSK_HELPER_H_

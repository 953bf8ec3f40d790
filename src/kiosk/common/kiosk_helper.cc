/*
 * Sets up and tears down the browser process's kiosk environment and answers page challenges.
 * Initialize may clear the cache, creates the app-data folder and loads configFile. Only then does
 * it create the storage folder, whose path comes from configFile, before starting the platform
 * layer. The path helpers build on GetAppDataDirectory. The browser setters and getters share the
 * process-wide globals that Uninitialize resets. ChallengeKiosk chains base64 decoding, the crypto
 * calls and a modular byte sum.
 */
#include "src/kiosk/common/kiosk_helper.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "build_settings/build_profile.h"
#include "include/base/cef_logging.h"
#include "include/cef_command_line.h"
#include "include/cef_parser.h"
#include "include/cef_values.h"
#include "src/kiosk/common/cipher.h"
#include "src/kiosk/common/linux/crypto_library.h"
#include "src/kiosk/common/linux/kiosk.h"
#include "src/shared/resource_util.h"

namespace kiosk {

scoped_refptr<CefBrowser> g_testmonitor_browser;
scoped_refptr<CefBrowser> g_main_browser;
scoped_refptr<CefZipArchive> g_test_assets = new CefZipArchive();
ConfigFile configFile;

namespace {

constexpr char kVendorFolderName[] = "Tarnwell";
constexpr std::chrono::seconds kClearCachePause{2};

// The bytes of a base64 text, or nothing when it is not valid base64.
std::optional<std::vector<unsigned char>> DecodeBase64(
    const std::string& text) {
  // CefBase64Decode gives null for text it cannot decode, which becomes nullopt here.
  CefRefPtr<CefBinaryValue> value = CefBase64Decode(text);
  if (!value) {
    return std::nullopt;
  }
  std::vector<unsigned char> bytes(value->GetSize());
  // The guard skips GetData for a zero-size value; an empty vector is still returned as a valid
  // result.
  if (!bytes.empty()) {
    value->GetData(bytes.data(), bytes.size(), 0);
  }
  return bytes;
}

}  // namespace

void Initialize(const CefMainArgs& args) {
  VLOG(0) << "VelmoraInitialize() was called";

  // Errors from the removal are only logged, and start-up goes on.
  if (ShouldClearCache(args)) {
    // sleep_for resumes after a signal until the whole pause has passed.
    std::this_thread::sleep_for(kClearCachePause);
    VLOG(0) << "Clear cache folder.";
    try {
      std::filesystem::remove_all(GetChromeCacheDirectory());
    } catch (const std::filesystem::filesystem_error& error) {
      VLOG(0) << "clear cache folder error:" << error.what();
    }
  } else {
    VLOG(0) << "not detect the --clearcache";
  }

  const std::string app_data_directory = GetAppDataDirectory();
  try {
    // create_directories makes missing parents and succeeds without error when the folder already
    // exists.
    std::filesystem::create_directories(app_data_directory);
    VLOG(0) << "create appdata folder: " << app_data_directory;
  } catch (const std::filesystem::filesystem_error& error) {
    VLOG(0) << "create appdata folder error:" << error.what();
  }

  // Must come before GetLocalStorageDirectory below, which reads the storage path from configFile.
  LoadConfigFile();

  const std::string storage_directory = GetLocalStorageDirectory();
  VLOG(0) << "create storage folder: " << storage_directory;
  try {
    std::filesystem::create_directories(storage_directory);
  } catch (const std::filesystem::filesystem_error& error) {
    // The system's text for the error, then the folder in single quotes.
    VLOG(0) << "create storage folder error:" << error.code().message() << " '"
            << storage_directory << "'";
  }

  InitializePlatform(args);
}

void Uninitialize(scoped_refptr<CefBrowser> browser) {
  // The browser stays referenced by this parameter, so AppClearPasteboard can still use it after
  // the globals are reset.
  UninitializePlatform(browser);
  g_testmonitor_browser = nullptr;
  g_main_browser = nullptr;
  // Compiled out entirely in build profiles where kClearClipboardOnExit is false.
  if constexpr (BuildProfile::kClearClipboardOnExit) {
    AppClearPasteboard(browser);
  }
}

std::string GetAppDataDirectory() {
  // With an app-data base of /home/u, the result is /home/u/<vendor folder>/<data folder>; the
  // cache path hangs below it.
  return (std::filesystem::path(GetAppDataBase()) / kVendorFolderName /
          BuildProfile::kDataFolderName)
      .string();
}

std::string GetChromeCacheDirectory() {
  return (std::filesystem::path(GetAppDataDirectory()) / "cache").string();
}

std::string GetConfigFilePath() {
  return (std::filesystem::path(GetConfigFileDirectory()) / "config.ini")
      .string();
}

void LoadConfigFile() {
  const std::string app_data_directory = GetAppDataDirectory();
  const std::string config_path = GetConfigFilePath();
  // Replaces the whole global, so a second call discards the values read before.
  configFile = ConfigFile(config_path, app_data_directory);
}

std::string GetLocalStorageDirectory() {
  return configFile.local_storage_directory();
}

std::string GetStartupURL() {
  return std::string(BuildProfile::kStartupURL);
}

void SetMainBrowser(scoped_refptr<CefBrowser> browser) {
  g_main_browser = std::move(browser);
}

void SetTestMonitorBrowser(scoped_refptr<CefBrowser> browser) {
  g_testmonitor_browser = std::move(browser);
}

scoped_refptr<CefBrowser> GetTestMonitorBrowser() {
  return g_testmonitor_browser;
}

bool HasSwitch(const std::string& name) {
  CefRefPtr<CefCommandLine> command_line =
      CefCommandLine::GetGlobalCommandLine();
  // The global command line can be null before CEF has set it up; then every switch reads as
  // absent.
  if (!command_line) {
    return false;
  }
  return command_line->HasSwitch(CefString(name));
}

bool ShouldMaximizeWindow() {
  return HasSwitch("start-maximized");
}

scoped_refptr<CefStreamResourceHandler> GetTestAssetHandler(
    const std::string& name) {
  if (name.empty()) {
    return nullptr;
  }
  CefRefPtr<CefZipArchive::File> file = g_test_assets->GetFile(name);
  if (!file) {
    return nullptr;
  }
  // The MIME type is chosen from the name, and the handler streams the archive file's contents.
  return new CefStreamResourceHandler(shared::GetMimeType(name),
                                      file->GetStreamReader());
}

std::string ChallengeKiosk(std::string challenge, std::string iv) {
  if (challenge.empty() || iv.empty()) {
    return std::string();
  }
  std::optional<std::vector<unsigned char>> challenge_bytes =
      DecodeBase64(challenge);
  if (!challenge_bytes) {
    return std::string();
  }
  std::optional<std::vector<unsigned char>> iv_bytes = DecodeBase64(iv);
  if (!iv_bytes) {
    return std::string();
  }

  unsigned char iv_block[16];
  // Only the first 16 bytes of the IV are used; a shorter one makes the whole challenge fail.
  if (iv_bytes->size() < sizeof(iv_block)) {
    return std::string();
  }
  std::memcpy(iv_block, iv_bytes->data(), sizeof(iv_block));

  // Without libcrypto there is no answer, as for a challenge that cannot be
  // read; kiosk::Crypto() has logged why.
  if (!kiosk::Crypto()) {
    return std::string();
  }

  std::array<unsigned char, 32> challenge_key =
      BuildProfile::kChallengeKeys.challenge_key;
  std::optional<std::vector<unsigned char>> plain =
      Kz_Decrypt(challenge_bytes->data(), challenge_key.data(), iv_block,
                 challenge_bytes->size());
  if (!plain) {
    return std::string();
  }

  // Each step adds in 64 bits before taking the modulo, so adding a byte of up to 255 cannot
  // overflow. Bytes 1, 2 and 3 give 6 whenever the modulus exceeds 6.
  std::uint32_t sum = 0;
  for (unsigned char byte : *plain) {
    sum = static_cast<std::uint32_t>((static_cast<std::uint64_t>(sum) + byte) %
                                     kiosk_settings::kChallengeModulus);
  }
  // A sum of 1234 becomes the four bytes "1234", and those bytes are what gets encrypted.
  std::string decimal = std::to_string(sum);

  std::array<unsigned char, 32> answer_key =
      BuildProfile::kChallengeKeys.answer_key;
  std::vector<unsigned char> answer =
      Kz_Encrypt(reinterpret_cast<unsigned char*>(decimal.data()),
                 answer_key.data(), iv_block, decimal.size());
  // The answer's bytes go back to the caller as base64 text.
  return CefBase64Encode(answer.data(), answer.size()).ToString();
}

}  // namespace kiosk

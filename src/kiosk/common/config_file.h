// The kiosk's optional configuration file, "config.ini":
//   [Paths]         CacheDir = base folder of the key-value storage folder
//   [AACWhitelist]  ApplicationIds = comma-separated application ids

#ifndef SRC_KIOSK_COMMON_CONFIG_FILE_H_
#define SRC_KIOSK_COMMON_CONFIG_FILE_H_

#include <string>
#include <vector>

class ConfigFile {
 public:
  // Empty storage folder and no application ids.
  ConfigFile();
  // Reads the file at |config_path|. The storage folder is CacheDir/storage,
  // or |app_data_directory|/storage when CacheDir is empty or the file is
  // missing. A file that exists but cannot be read is logged and ignored.
  ConfigFile(const std::string& config_path,
             const std::string& app_data_directory);
  ConfigFile(const ConfigFile&);
  ConfigFile(ConfigFile&&);
  ConfigFile& operator=(const ConfigFile&);
  ConfigFile& operator=(ConfigFile&&);
  ~ConfigFile();

  const std::string& local_storage_directory() const {
    return localStorageDirectory_;
  }

 private:
  friend class ConfigFileTestPeer;

  std::string localStorageDirectory_;
  // Read but not used by the kiosk.
  std::vector<std::string> aacApplicationIds_;
};

#endif  // SRC_KIOSK_COMMON_CONFIG_FILE_H_

// The page's "storage." commands: string values under string keys, one file
// per key in the storage folder.

#ifndef SRC_KIOSK_MESSAGE_HANDLERS_LOCAL_STORAGE_MESSAGE_HANDLER_H_
#define SRC_KIOSK_MESSAGE_HANDLERS_LOCAL_STORAGE_MESSAGE_HANDLER_H_

#include <sys/types.h>
#include <time.h>
#include <cstdint>

#include <string>
#include <vector>

#include "src/kiosk/common/json_message_handler.h"

// The folder is the store: a key is the name of an entry in it that is not a
// folder, its value the entry's bytes. Nothing is cached but the key list,
// which every command brings up to date first: the folder is listed again
// unless its change time shows that it has not changed since. A value is
// written to a temporary file in a folder of its own inside the storage folder,
// synced, and then renamed over the key's file, so a key always holds a whole
// value. What a write that never finished left there is removed by the first
// command.
class LocalStorageMessageHandler : public JsonMessageHandler {
 public:
  using JsonMessageHandler::OnQuery;

  LocalStorageMessageHandler();
  ~LocalStorageMessageHandler() override {}

  bool OnQuery(scoped_refptr<CefBrowser> browser,
               scoped_refptr<CefFrame> frame,
               int64_t query_id,
               const CefString& request,
               const std::string& message_name,
               const nlohmann::json& parameters,
               bool persistent,
               scoped_refptr<Callback> callback) override;

  // False for the six storage commands: keys and values never reach the log.
  bool DoLogParameters(const std::string& message_name) override;

  // Rebuilds the key list from the folder. Throws
  // std::filesystem::filesystem_error when the folder cannot be listed.
  void RepopulateKeys();
  // The path of |key|'s file; logs it.
  std::string GetCacheFilePath(std::string key);
  // Deletes |key|'s file (never a folder). True on success.
  bool RemoveKey(const std::string& key);

  bool OnPathNotPrepared(const std::string& message_name,
                         int error_number,
                         scoped_refptr<Callback> callback);
  bool OnErrorOpeningFile(const std::string& message_name,
                          const std::string& path,
                          scoped_refptr<Callback> callback);
  bool OnIndexOutOfBounds(const std::string& message_name,
                          unsigned long index,
                          scoped_refptr<Callback> callback);

 private:
  bool GetItem(const std::string& message_name,
               const nlohmann::json& parameters,
               scoped_refptr<Callback> callback);
  bool SetItem(const std::string& message_name,
               const nlohmann::json& parameters,
               scoped_refptr<Callback> callback);
  bool RemoveItem(const std::string& message_name,
                  const nlohmann::json& parameters,
                  scoped_refptr<Callback> callback);
  bool Clear(scoped_refptr<Callback> callback);
  bool Key(const std::string& message_name,
           const nlohmann::json& parameters,
           scoped_refptr<Callback> callback);

  // Reads the whole file; false when it cannot be opened or read to its end.
  bool ReadValue(const std::string& path, std::string& value);
  // Replaces the content of |path| with |value| as one step; false, leaving
  // the old content, when that fails.
  bool WriteValue(const std::string& path, const std::string& value);
  // RepopulateKeys after a change; a failure is only logged, since the
  // command has been answered and the next one lists the folder again.
  void RepopulateKeysAfterChange();

  const std::string storagePath_;
  std::vector<std::string> keys_;
  // The folder as it was when keys_ was listed, for as long as that listing
  // may be reused.
  struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    time_t change_seconds = 0;
    long change_nanoseconds = 0;
    bool reusable = false;
  };
  Listing listing_;
  bool write_folder_swept_ = false;
};

#endif  // SRC_KIOSK_MESSAGE_HANDLERS_LOCAL_STORAGE_MESSAGE_HANDLER_H_

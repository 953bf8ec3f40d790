#ifndef CEF_RUNTIME_CORE_ZIP_LIBRARY_H_
#define CEF_RUNTIME_CORE_ZIP_LIBRARY_H_

#include <zip.h>

#include <optional>
#include <string>

namespace runtime::core {

// The libzip functions the zip reader calls. The programs do not link
// libzip: it and the libraries it needs are loaded when the first archive
// is opened, so the processes that never open one (the renderer helpers) do
// not carry them.
struct ZipApi {
  decltype(&zip_discard) discard = nullptr;
  decltype(&zip_error_fini) error_fini = nullptr;
  decltype(&zip_error_init) error_init = nullptr;
  decltype(&zip_fclose) fclose = nullptr;
  decltype(&zip_fopen_index) fopen_index = nullptr;
  decltype(&zip_fopen_index_encrypted) fopen_index_encrypted = nullptr;
  decltype(&zip_fread) fread = nullptr;
  decltype(&zip_get_name) get_name = nullptr;
  decltype(&zip_get_num_entries) get_num_entries = nullptr;
  decltype(&zip_name_locate) name_locate = nullptr;
  decltype(&zip_open_from_source) open_from_source = nullptr;
  decltype(&zip_source_buffer_create) source_buffer_create = nullptr;
  decltype(&zip_source_free) source_free = nullptr;
  decltype(&zip_stat_index) stat_index = nullptr;
  decltype(&zip_stat_init) stat_init = nullptr;
};

// Loads `file` and resolves every function of ZipApi from it, as
// SharedLibrary::Load does.
std::optional<ZipApi> LoadZip(const char* file, std::string* error);

// The process's libzip ("libzip.so.4"), loaded by the first call from any
// thread. Null, with the reason logged once, when it cannot be loaded.
const ZipApi* Zip();

}  // namespace runtime::core

#endif  // CEF_RUNTIME_CORE_ZIP_LIBRARY_H_

/*
 * Fills a ZipApi table with libzip entry points taken from a shared library at run time rather
 * than at link time. ResolveZip is the single list of symbols; LoadZip applies it to a named file
 * for the caller to keep, while Zip applies it to the process's libzip through LoadOnce and hands
 * out the shared table. A table is usable only when every lookup in ResolveZip succeeded.
 */
#include "runtime/core/zip_library.h"

#include "runtime/core/shared_library.h"

namespace runtime::core {
namespace {

// The library's versioned file name, so a library with a different soname is never picked up.
constexpr char kLibzip[] = "libzip.so.4";

// The && chain stops at the first symbol the library lacks and returns false; the pointers after
// it stay at their nullptr defaults, so a partly filled table must not be used.
bool ResolveZip(SharedLibrary& library, ZipApi& api) {
  return library.Resolve("zip_discard", &api.discard) &&
         library.Resolve("zip_error_fini", &api.error_fini) &&
         library.Resolve("zip_error_init", &api.error_init) &&
         library.Resolve("zip_fclose", &api.fclose) &&
         library.Resolve("zip_fopen_index", &api.fopen_index) &&
         library.Resolve("zip_fopen_index_encrypted",
                         &api.fopen_index_encrypted) &&
         library.Resolve("zip_fread", &api.fread) &&
         library.Resolve("zip_get_name", &api.get_name) &&
         library.Resolve("zip_get_num_entries", &api.get_num_entries) &&
         library.Resolve("zip_name_locate", &api.name_locate) &&
         library.Resolve("zip_open_from_source", &api.open_from_source) &&
         library.Resolve("zip_source_buffer_create",
                         &api.source_buffer_create) &&
         library.Resolve("zip_source_free", &api.source_free) &&
         library.Resolve("zip_stat_index", &api.stat_index) &&
         library.Resolve("zip_stat_init", &api.stat_init);
}

}  // namespace

// Gives back a table owned by the caller, with the failure reason in |error|; nothing is cached
// between calls.
std::optional<ZipApi> LoadZip(const char* file, std::string* error) {
  return SharedLibrary::Load<ZipApi>(file, ResolveZip, error);
}

// Every caller shares one table; the text is the prefix of the logged reason when loading fails.
const ZipApi* Zip() {
  return LoadOnce<ZipApi>(kLibzip, ResolveZip,
                          "Zip archives cannot be opened: ");
}

}  // namespace runtime::core

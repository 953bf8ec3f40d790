#ifndef CEF_RUNTIME_ENGINE_TEMP_FOLDERS_H_
#define CEF_RUNTIME_ENGINE_TEMP_FOLDERS_H_

#include <string>

namespace runtime::engine {

// The cache folder of a program that set none: a folder of its own under
// `parent` ("cef-runtime-XXXXXX"), marked with its owner (this process), so
// that a later start can tell it from the folder of a program still running.
// Empty on failure.
std::string CreateTempCacheFolder(const std::string& parent = "/tmp");

// Removes the folders CreateTempCacheFolder made under `parent` whose owner
// is gone (a run that ended without cleaning up). Only real folders of this
// user; folders of running owners and young unmarked ones stay.
void RemoveStaleTempCacheFolders(const std::string& parent = "/tmp");

}  // namespace runtime::engine

#endif  // CEF_RUNTIME_ENGINE_TEMP_FOLDERS_H_

// Chromium's table of MIME types by file extension.

#ifndef CEF_RUNTIME_CORE_MIME_H_
#define CEF_RUNTIME_CORE_MIME_H_

#include <string>
#include <vector>

namespace runtime::core {

// The MIME type of |extension| (without the dot, any case); empty when it
// is not known.
std::string MimeTypeForExtension(const std::string& extension);

// The extensions of |mime_type| ("type/*" matches every subtype).
std::vector<std::string> ExtensionsForMimeType(const std::string& mime_type);

}  // namespace runtime::core

#endif  // CEF_RUNTIME_CORE_MIME_H_

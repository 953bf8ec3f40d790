// The version of the CEF API these headers declare, and of the Chromium
// release that API belongs to.

#ifndef CEF_INCLUDE_CEF_VERSION_H_
#define CEF_INCLUDE_CEF_VERSION_H_

#define CEF_VERSION "150.0.0+chromium-150.0.7871.213"
#define CEF_VERSION_MAJOR 150
#define CEF_VERSION_MINOR 0
#define CEF_VERSION_PATCH 0
#define CEF_COMMIT_NUMBER 0
#define CEF_COMMIT_HASH ""
#define COPYRIGHT_YEAR 2026

#define CHROME_VERSION_MAJOR 150
#define CHROME_VERSION_MINOR 0
#define CHROME_VERSION_BUILD 7871
#define CHROME_VERSION_PATCH 213

#define DO_MAKE_STRING(p) #p
#define MAKE_STRING(p) DO_MAKE_STRING(p)

#endif  // CEF_INCLUDE_CEF_VERSION_H_

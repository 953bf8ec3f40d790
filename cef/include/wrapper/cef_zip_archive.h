// The files of a zip archive held in memory. Thread safe.

#ifndef CEF_INCLUDE_WRAPPER_CEF_ZIP_ARCHIVE_H_
#define CEF_INCLUDE_WRAPPER_CEF_ZIP_ARCHIVE_H_

#include <map>
#include <memory>

#include "include/base/cef_lock.h"
#include "include/base/cef_ref_counted.h"
#include "include/cef_base.h"
#include "include/cef_stream.h"

// File names are kept in lower case; lookups ignore case.
class CefZipArchive : public base::RefCountedThreadSafe<CefZipArchive> {
 public:
  // One file of the archive.
  class File : public CefBaseRefCounted {
   public:
    virtual const unsigned char* GetData() const = 0;
    virtual size_t GetDataSize() const = 0;
    // A new reader over the file's bytes.
    virtual CefRefPtr<CefStreamReader> GetStreamReader() const = 0;
  };
  typedef std::map<CefString, CefRefPtr<File>> FileMap;

  CefZipArchive();
  CefZipArchive(const CefZipArchive&) = delete;
  CefZipArchive& operator=(const CefZipArchive&) = delete;

  // Loads the files of the zip data in |stream|; with |overwriteExisting| a
  // file of the same name replaces the one held. Returns the number of
  // files loaded.
  size_t Load(CefRefPtr<CefStreamReader> stream,
              const CefString& password,
              bool overwriteExisting);

  void Clear();
  size_t GetFileCount() const;
  bool HasFile(const CefString& fileName) const;
  // Null when there is no such file.
  CefRefPtr<File> GetFile(const CefString& fileName) const;
  bool RemoveFile(const CefString& fileName);
  size_t GetFiles(FileMap& map) const;

 private:
  friend class base::RefCountedThreadSafe<CefZipArchive>;

  ~CefZipArchive();

  FileMap contents_;
  mutable base::Lock lock_;
};

#endif  // CEF_INCLUDE_WRAPPER_CEF_ZIP_ARCHIVE_H_

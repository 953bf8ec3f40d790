// CefZipReader over libzip, and the CefZipArchive wrapper built on it.

#include <zip.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_zip_reader.h"
#include "include/wrapper/cef_zip_archive.h"
#include "runtime/core/zip_library.h"

namespace {

// Larger archives and files are refused rather than read into memory.
constexpr size_t kMaxArchiveSize = 512u * 1024 * 1024;
// Also checked against the bytes actually read, not only against the size the archive declares.
constexpr zip_uint64_t kMaxFileSize = 256u * 1024 * 1024;

// Unix seconds to microseconds since 1601-01-01.
int64_t ToBaseTime(time_t seconds) {
  // The number of seconds between 1601-01-01 and 1970-01-01. For example, Unix time 0 becomes
  // 11644473600 * 1000000 = 11644473600000000 microseconds.
  constexpr int64_t kEpochDelta = 11644473600LL;
  return (static_cast<int64_t>(seconds) + kEpochDelta) * 1000000;
}

// A cursor over the entries of an in-memory archive. |index_| is -1 before the first move and
// equals Count() once the cursor has run past the last entry; at most one entry is open at a time,
// in |file_|.
class ZipReaderImpl : public CefZipReader {
 public:
  ZipReaderImpl(const runtime::core::ZipApi& zip,
                std::vector<uint8_t> data,
                zip_t* archive)
      : zip_(zip), data_(std::move(data)), archive_(archive) {}
  ZipReaderImpl(const ZipReaderImpl&) = delete;
  ZipReaderImpl& operator=(const ZipReaderImpl&) = delete;

  // Sets the index to 0 even for an empty archive; Valid() then stays false, so every entry call
  // fails until an entry exists.
  bool MoveToFirstFile() override {
    CloseFile();
    index_ = 0;
    return archive_ && Count() > 0;
  }
  // At the last entry, the index is parked at Count(), so a second call also fails. For example,
  // with 3 entries and index 2, the index becomes 3 and the call returns false.
  bool MoveToNextFile() override {
    CloseFile();
    if (!archive_ || index_ < 0) {
      return false;
    }
    if (index_ + 1 >= Count()) {
      index_ = Count();
      return false;
    }
    ++index_;
    return true;
  }
  // libzip matches names exactly unless ZIP_FL_NOCASE is passed. When no entry matches, the cursor
  // keeps its previous index, although any open entry has already been closed.
  bool MoveToFile(const CefString& fileName, bool caseSensitive) override {
    CloseFile();
    if (!archive_) {
      return false;
    }
    const std::string name = fileName.ToString();
    const zip_int64_t found = zip_.name_locate(
        archive_, name.c_str(), caseSensitive ? 0 : ZIP_FL_NOCASE);
    if (found < 0) {
      return false;
    }
    index_ = found;
    return true;
  }
  // Safe to call repeatedly: after the first call |archive_| is null and the later calls do
  // nothing. Calling discard rather than close means nothing is ever written back to the archive.
  bool Close() override {
    CloseFile();
    if (archive_) {
      zip_.discard(archive_);
      archive_ = nullptr;
    }
    return true;
  }
  // ZIP_FL_ENC_GUESS lets libzip work out how the stored name is encoded. An empty string means
  // either that no entry is selected or that the name could not be read.
  CefString GetFileName() override {
    const char* name =
        Valid() ? zip_.get_name(archive_, Index(), ZIP_FL_ENC_GUESS) : nullptr;
    return name ? CefString(name) : CefString();
  }
  // Returns -1 both when no entry is selected and when the archive does not record a size for it.
  int64_t GetFileSize() override {
    zip_stat_t stat;
    if (!Stat(&stat) || !(stat.valid & ZIP_STAT_SIZE)) {
      return -1;
    }
    return static_cast<int64_t>(stat.size);
  }
  // Stays at zero when there is no entry or the archive records no time for it.
  CefBaseTime GetFileLastModified() override {
    zip_stat_t stat;
    cef_basetime_t time{};
    if (Stat(&stat) && (stat.valid & ZIP_STAT_MTIME)) {
      time.val = ToBaseTime(stat.mtime);
    }
    return time;
  }
  // An empty password opens the entry without decryption; any other password goes to the encrypted
  // open. Either way, the read position and the end flag start over for the new entry.
  bool OpenFile(const CefString& password) override {
    CloseFile();
    if (!Valid()) {
      return false;
    }
    const std::string secret = password.ToString();
    file_ = secret.empty() ? zip_.fopen_index(archive_, Index(), 0)
                           : zip_.fopen_index_encrypted(archive_, Index(), 0,
                                                        secret.c_str());
    offset_ = 0;
    eof_ = false;
    return file_ != nullptr;
  }
  // Returns false when no entry was open, which the other methods ignore when they call it first.
  bool CloseFile() override {
    if (!file_) {
      return false;
    }
    zip_.fclose(file_);
    file_ = nullptr;
    return true;
  }
  // A read of zero bytes into a non-empty buffer marks the end of the entry; a zero-length request
  // never does.
  int ReadFile(void* buffer, size_t bufferSize) override {
    if (!file_ || !buffer) {
      return -1;
    }
    const zip_int64_t got = zip_.fread(file_, buffer, bufferSize);
    if (got < 0) {
      return -1;
    }
    if (got == 0 && bufferSize > 0) {
      eof_ = true;
    }
    offset_ += got;
    return static_cast<int>(got);
  }
  // Counts the bytes delivered since OpenFile, not a position within the archive.
  int64_t Tell() override { return file_ ? offset_ : -1; }
  bool Eof() override { return !file_ || eof_; }

 private:
  // Closing here frees the open entry and the archive before |data_|, which the archive reads
  // from, is destroyed.
  ~ZipReaderImpl() override { Close(); }

  // Yields 0 when the archive has been closed, so every Valid() check then fails.
  zip_int64_t Count() const {
    return archive_ ? zip_.get_num_entries(archive_, 0) : 0;
  }
  bool Valid() const { return archive_ && index_ >= 0 && index_ < Count(); }
  zip_uint64_t Index() const { return static_cast<zip_uint64_t>(index_); }
  // Initializing first clears the validity mask, so callers that test stat.valid see no flags when
  // the lookup fails.
  bool Stat(zip_stat_t* stat) {
    zip_.stat_init(stat);
    return Valid() && zip_.stat_index(archive_, Index(), 0, stat) == 0;
  }

  // Held by reference, so the table passed in must outlive the reader.
  const runtime::core::ZipApi& zip_;
  // The archive reads from this buffer; it must outlive |archive_|.
  const std::vector<uint8_t> data_;
  // Null after Close.
  zip_t* archive_;
  zip_file_t* file_ = nullptr;
  zip_int64_t index_ = -1;
  int64_t offset_ = 0;
  bool eof_ = false;

  IMPLEMENT_REFCOUNTING(ZipReaderImpl);
};

// One extracted archive entry, whose bytes are held in memory by this object.
class ZipFile : public CefZipArchive::File {
 public:
  explicit ZipFile(std::vector<uint8_t> data) : data_(std::move(data)) {}
  ZipFile(const ZipFile&) = delete;
  ZipFile& operator=(const ZipFile&) = delete;

  const unsigned char* GetData() const override { return data_.data(); }
  size_t GetDataSize() const override { return data_.size(); }
  CefRefPtr<CefStreamReader> GetStreamReader() const override {
    return CefStreamReader::CreateForData(
        const_cast<unsigned char*>(data_.data()), data_.size());
  }

 private:
  ~ZipFile() override = default;

  const std::vector<uint8_t> data_;

  IMPLEMENT_REFCOUNTING(ZipFile);
};

// Widening first lets towlower act on whole characters rather than on single UTF-8 bytes; the
// result depends on the current C locale. For example, "Dir/Index.HTML" becomes "dir/index.html".
std::string ToLowerName(const CefString& name) {
  std::wstring wide = name.ToWString();
  std::transform(wide.begin(), wide.end(), wide.begin(),
                 [](wchar_t c) { return std::towlower(c); });
  return CefString(wide).ToString();
}

}  // namespace

// Reads the whole stream into memory in 64 KiB chunks, because libzip opens the archive from that
// buffer. An absent stream, no libzip, an empty stream, an oversize stream or an unreadable
// archive all yield null.
CefRefPtr<CefZipReader> CefZipReader::Create(
    CefRefPtr<CefStreamReader> stream) {
  if (!stream) {
    return nullptr;
  }
  const runtime::core::ZipApi* zip = runtime::core::Zip();
  if (!zip) {
    return nullptr;
  }
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  while (true) {
    const size_t got = stream->Read(chunk, 1, sizeof(chunk));
    if (got == 0) {
      break;
    }
    // Checked before the bytes are appended, so the buffer never grows past the limit.
    if (data.size() + got > kMaxArchiveSize) {
      LOG(WARNING) << "A zip archive larger than " << kMaxArchiveSize
                   << " bytes was refused";
      return nullptr;
    }
    data.insert(data.end(), chunk, chunk + got);
  }
  if (data.empty()) {
    return nullptr;
  }
  zip_error_t error;
  zip->error_init(&error);
  zip_source_t* source =
      zip->source_buffer_create(data.data(), data.size(), 0, &error);
  if (!source) {
    zip->error_fini(&error);
    return nullptr;
  }
  // Once the archive is open it owns |source|, so the source is freed here only when opening
  // fails.
  zip_t* archive = zip->open_from_source(source, ZIP_RDONLY, &error);
  zip->error_fini(&error);
  if (!archive) {
    zip->source_free(source);
    return nullptr;
  }
  return new ZipReaderImpl(*zip, std::move(data), archive);
}

CefZipArchive::CefZipArchive() = default;

CefZipArchive::~CefZipArchive() = default;

// Returns the number of entries stored by this call. An entry is skipped when it is a folder, has
// no recorded size, is over the size limit, is already present while |overwriteExisting| is false,
// cannot be opened (for example with a wrong password), or fails during reading. Each `continue`
// goes on to MoveToNextFile in the loop condition.
size_t CefZipArchive::Load(CefRefPtr<CefStreamReader> stream,
                           const CefString& password,
                           bool overwriteExisting) {
  CefRefPtr<CefZipReader> reader = CefZipReader::Create(stream);
  if (!reader || !reader->MoveToFirstFile()) {
    return 0;
  }
  // The lock is held through all the reading, so other archive calls wait until loading has
  // finished.
  base::AutoLock lock(lock_);
  size_t count = 0;
  do {
    const int64_t size = reader->GetFileSize();
    const CefString name = reader->GetFileName();
    const std::string key = ToLowerName(name);
    if (size < 0 || key.empty() || key.back() == '/') {
      // Folders carry no data.
      continue;
    }
    // Measured against the declared size first, before any of the entry's bytes are read.
    if (static_cast<zip_uint64_t>(size) > kMaxFileSize) {
      LOG(WARNING) << "Skipped the zip entry " << name.ToString()
                   << ": it is too large";
      continue;
    }
    if (!overwriteExisting && contents_.count(key)) {
      continue;
    }
    if (!reader->OpenFile(password)) {
      continue;
    }
    std::vector<uint8_t> data;
    // The declared size is only a hint for the reservation; the loop below relies on the actual
    // bytes returned.
    data.reserve(static_cast<size_t>(size));
    uint8_t chunk[65536];
    bool ok = true;
    while (true) {
      const int got = reader->ReadFile(chunk, sizeof(chunk));
      if (got < 0) {
        ok = false;
        break;
      }
      if (got == 0) {
        break;
      }
      // A second guard, for entries that return more bytes than they declare.
      if (data.size() + static_cast<size_t>(got) > kMaxFileSize) {
        ok = false;
        break;
      }
      data.insert(data.end(), chunk, chunk + got);
    }
    reader->CloseFile();
    if (!ok) {
      continue;
    }
    // Replaces any earlier entry that had the same lowercased name.
    contents_[key] = new ZipFile(std::move(data));
    ++count;
  } while (reader->MoveToNextFile());
  return count;
}

void CefZipArchive::Clear() {
  base::AutoLock lock(lock_);
  contents_.clear();
}

// The number of stored entries, counted under the lock.
size_t CefZipArchive::GetFileCount() const {
  base::AutoLock lock(lock_);
  return contents_.size();
}

// Names are looked up case-insensitively because the stored keys are lowercased.
bool CefZipArchive::HasFile(const CefString& fileName) const {
  base::AutoLock lock(lock_);
  return contents_.count(ToLowerName(fileName)) > 0;
}

CefRefPtr<CefZipArchive::File> CefZipArchive::GetFile(
    const CefString& fileName) const {
  base::AutoLock lock(lock_);
  auto it = contents_.find(ToLowerName(fileName));
  return it == contents_.end() ? nullptr : it->second;
}

bool CefZipArchive::RemoveFile(const CefString& fileName) {
  base::AutoLock lock(lock_);
  return contents_.erase(ToLowerName(fileName)) > 0;
}

// Replaces whatever |map| held with a copy of the table taken under the lock; the File objects
// inside it are shared, not duplicated.
size_t CefZipArchive::GetFiles(FileMap& map) const {
  base::AutoLock lock(lock_);
  map = contents_;
  return contents_.size();
}

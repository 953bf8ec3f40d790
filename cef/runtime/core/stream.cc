// CefStreamReader and CefStreamWriter over files, memory and handlers.

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "include/cef_stream.h"

namespace {

// A FILE that is closed on destruction and used under one lock, shared by the
// file reader and the file writer.
class LockedFile {
 public:
  // Takes over |file| and closes it in the destructor without a null check, so callers hand in
  // only a FILE that opened successfully, as both CreateForFile functions do.
  explicit LockedFile(FILE* file) : file_(file) {}
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile() { std::fclose(file_); }

  // Runs |fn| on the FILE while holding the lock and returns whatever |fn| returns, so a read,
  // write, seek or tell from another thread cannot interleave with it.
  template <typename Fn>
  auto With(Fn fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    return fn(file_);
  }
  // Returns fseeko's result: 0 on success, -1 on failure.
  int Seek(int64_t offset, int whence) {
    return With([&](FILE* file) {
      return fseeko(file, static_cast<off_t>(offset), whence);
    });
  }
  int64_t Tell() {
    return With([](FILE* file) { return static_cast<int64_t>(ftello(file)); });
  }

 private:
  std::mutex mutex_;
  FILE* const file_;
};

class FileReader : public CefStreamReader {
 public:
  explicit FileReader(FILE* file) : file_(file) {}
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // A null |ptr| reads nothing and returns 0; otherwise the result is the number of whole items
  // fread read, not bytes.
  size_t Read(void* ptr, size_t size, size_t n) override {
    return file_.With(
        [&](FILE* file) { return ptr ? std::fread(ptr, size, n, file) : 0; });
  }
  int Seek(int64_t offset, int whence) override {
    return file_.Seek(offset, whence);
  }
  int64_t Tell() override { return file_.Tell(); }
  int Eof() override {
    return file_.With([](FILE* file) { return std::feof(file); });
  }
  bool MayBlock() override { return true; }

 private:
  ~FileReader() override = default;

  LockedFile file_;

  IMPLEMENT_REFCOUNTING(FileReader);
};

// Reads from its own copy of the bytes. |offset_| stays within 0..size because Seek refuses
// targets outside that range and Read never advances past the end; every method takes |mutex_|.
class BytesReader : public CefStreamReader {
 public:
  explicit BytesReader(std::vector<uint8_t> data) : data_(std::move(data)) {}
  BytesReader(const BytesReader&) = delete;
  BytesReader& operator=(const BytesReader&) = delete;

  size_t Read(void* ptr, size_t size, size_t n) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // A zero item size returns 0 before the division below could divide by zero.
    if (!ptr || size == 0) {
      return 0;
    }
    // Only whole items are read. With 10 bytes left and size 4, available is 2, so 8 bytes are
    // copied and the offset moves by 8. The last 2 bytes can then only be read with a smaller item
    // size.
    const size_t available = (data_.size() - offset_) / size;
    const size_t count = std::min(n, available);
    std::memcpy(ptr, data_.data() + offset_, count * size);
    offset_ += count * size;
    return count;
  }
  int Seek(int64_t offset, int whence) override {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t base = 0;
    switch (whence) {
      case SEEK_SET:
        base = 0;
        break;
      case SEEK_CUR:
        base = static_cast<int64_t>(offset_);
        break;
      case SEEK_END:
        base = static_cast<int64_t>(data_.size());
        break;
      default:
        return -1;
    }
    // Seeking exactly to the end is allowed, and Eof then reports 1. A target before the start or
    // past the end returns -1 and leaves the position alone. For example, size 10 with SEEK_END
    // and -3 gives 7.
    const int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(data_.size())) {
      return -1;
    }
    offset_ = static_cast<size_t>(target);
    return 0;
  }
  int64_t Tell() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int64_t>(offset_);
  }
  int Eof() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return offset_ >= data_.size() ? 1 : 0;
  }
  bool MayBlock() override { return false; }

 private:
  ~BytesReader() override = default;

  std::mutex mutex_;
  const std::vector<uint8_t> data_;
  size_t offset_ = 0;

  IMPLEMENT_REFCOUNTING(BytesReader);
};

// Forwards every call unchanged to the program's handler and adds no lock of its own.
class HandlerReader : public CefStreamReader {
 public:
  explicit HandlerReader(CefRefPtr<CefReadHandler> handler)
      : handler_(handler) {}
  HandlerReader(const HandlerReader&) = delete;
  HandlerReader& operator=(const HandlerReader&) = delete;

  size_t Read(void* ptr, size_t size, size_t n) override {
    return handler_->Read(ptr, size, n);
  }
  int Seek(int64_t offset, int whence) override {
    return handler_->Seek(offset, whence);
  }
  int64_t Tell() override { return handler_->Tell(); }
  int Eof() override { return handler_->Eof(); }
  bool MayBlock() override { return handler_->MayBlock(); }

 private:
  ~HandlerReader() override = default;

  const CefRefPtr<CefReadHandler> handler_;

  IMPLEMENT_REFCOUNTING(HandlerReader);
};

// Uses the same per-FILE locking as FileReader. Written bytes may sit in the FILE's buffer until
// Flush or until destruction closes the file.
class FileWriter : public CefStreamWriter {
 public:
  explicit FileWriter(FILE* file) : file_(file) {}
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  size_t Write(const void* ptr, size_t size, size_t n) override {
    return file_.With(
        [&](FILE* file) { return ptr ? std::fwrite(ptr, size, n, file) : 0; });
  }
  int Seek(int64_t offset, int whence) override {
    return file_.Seek(offset, whence);
  }
  int64_t Tell() override { return file_.Tell(); }
  int Flush() override {
    return file_.With([](FILE* file) { return std::fflush(file); });
  }
  bool MayBlock() override { return true; }

 private:
  ~FileWriter() override = default;

  LockedFile file_;

  IMPLEMENT_REFCOUNTING(FileWriter);
};

class HandlerWriter : public CefStreamWriter {
 public:
  explicit HandlerWriter(CefRefPtr<CefWriteHandler> handler)
      : handler_(handler) {}
  HandlerWriter(const HandlerWriter&) = delete;
  HandlerWriter& operator=(const HandlerWriter&) = delete;

  size_t Write(const void* ptr, size_t size, size_t n) override {
    return handler_->Write(ptr, size, n);
  }
  int Seek(int64_t offset, int whence) override {
    return handler_->Seek(offset, whence);
  }
  int64_t Tell() override { return handler_->Tell(); }
  int Flush() override { return handler_->Flush(); }
  bool MayBlock() override { return handler_->MayBlock(); }

 private:
  ~HandlerWriter() override = default;

  const CefRefPtr<CefWriteHandler> handler_;

  IMPLEMENT_REFCOUNTING(HandlerWriter);
};

}  // namespace

// An empty path or a failed open gives null. "rb" opens for binary reading, and glibc's 'e' flag
// makes the descriptor close-on-exec.
CefRefPtr<CefStreamReader> CefStreamReader::CreateForFile(
    const CefString& fileName) {
  const std::string path = fileName.ToString();
  if (path.empty()) {
    return nullptr;
  }
  FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file) {
    return nullptr;
  }
  return new FileReader(file);
}

// Copies the bytes, so |data| may be freed once this returns. A null |data| gives an empty reader
// whatever |size| says.
CefRefPtr<CefStreamReader> CefStreamReader::CreateForData(void* data,
                                                          size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  return new BytesReader(
      std::vector<uint8_t>(bytes, bytes + (bytes ? size : 0)));
}

CefRefPtr<CefStreamReader> CefStreamReader::CreateForHandler(
    CefRefPtr<CefReadHandler> handler) {
  // A null handler gives a null reader rather than one that would dereference null on every call.
  return handler ? new HandlerReader(handler) : nullptr;
}

CefRefPtr<CefStreamWriter> CefStreamWriter::CreateForFile(
    const CefString& fileName) {
  const std::string path = fileName.ToString();
  if (path.empty()) {
    return nullptr;
  }
  // "wb" creates the file or truncates an existing one; 'e' again sets close-on-exec.
  FILE* file = std::fopen(path.c_str(), "wbe");
  if (!file) {
    return nullptr;
  }
  return new FileWriter(file);
}

CefRefPtr<CefStreamWriter> CefStreamWriter::CreateForHandler(
    CefRefPtr<CefWriteHandler> handler) {
  return handler ? new HandlerWriter(handler) : nullptr;
}

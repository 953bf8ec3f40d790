// Core API functions whose implementation is still to come.

#include "include/base/cef_logging.h"
#include "include/cef_app.h"
#include "include/cef_menu_model.h"
#include "include/cef_parser.h"
#include "include/cef_process_message.h"
#include "include/cef_request.h"
#include "include/cef_response.h"
#include "include/cef_stream.h"
#include "include/cef_task.h"
#include "include/cef_values.h"
#include "include/cef_zip_reader.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "include/wrapper/cef_zip_archive.h"

namespace {
// Writes an error-level log entry naming the entry point, so a caller that reaches a missing
// feature leaves a trace. Only CefInitialize and CefCommandLine::CreateCommandLine use it; the
// other functions here stay silent.
void NotAvailable(const char* name) {
  LOG(ERROR) << name << " is not available";
}
}  // namespace

extern "C" {
// Each C time conversion here returns 0 to report failure and never writes to its output argument.
// A caller must not read an output it did not fill itself.
int cef_time_to_timet(const cef_time_t*, time_t*) {
  return 0;
}
int cef_time_from_timet(time_t, cef_time_t*) {
  return 0;
}
int cef_time_to_doublet(const cef_time_t*, double*) {
  return 0;
}
int cef_time_from_doublet(double, cef_time_t*) {
  return 0;
}
int cef_time_now(cef_time_t*) {
  return 0;
}
// Returns a value-initialized cef_basetime_t, so every field is zero rather than holding the
// current time.
cef_basetime_t cef_basetime_now() {
  return cef_basetime_t{};
}
int cef_time_to_basetime(const cef_time_t*, cef_basetime_t*) {
  return 0;
}
int cef_time_from_basetime(const cef_basetime_t, cef_time_t*) {
  return 0;
}
}

// Returns -1 without looking at the arguments or the app object.
int CefExecuteProcess(const CefMainArgs&, CefRefPtr<CefApp>, void*) {
  return -1;
}
bool CefInitialize(const CefMainArgs&,
                   const CefSettings&,
                   CefRefPtr<CefApp>,
                   void*) {
  // Logs through NotAvailable and reports failure; the settings and app are ignored.
  NotAvailable("CefInitialize");
  return false;
}
// Returns 0 whether or not CefInitialize or CefExecuteProcess ran.
int CefGetExitCode() {
  return 0;
}
// The four loop functions do nothing. CefRunMessageLoop returns at once instead of blocking, so
// code that expects it to run until CefQuitMessageLoop falls straight through.
void CefShutdown() {}
void CefDoMessageLoopWork() {}
void CefRunMessageLoop() {}
void CefQuitMessageLoop() {}

// No task runner exists for any thread, so both lookups return null and callers must check before
// use.
CefRefPtr<CefTaskRunner> CefTaskRunner::GetForCurrentThread() {
  return nullptr;
}
CefRefPtr<CefTaskRunner> CefTaskRunner::GetForThread(CefThreadId) {
  return nullptr;
}
// Reports false for every thread id, including the calling thread's.
bool CefCurrentlyOn(CefThreadId) {
  return false;
}
// Every posting variant returns false and runs nothing. The task or closure is released when the
// argument goes out of scope.
bool CefPostTask(CefThreadId, CefRefPtr<CefTask>) {
  return false;
}
bool CefPostDelayedTask(CefThreadId, CefRefPtr<CefTask>, int64_t) {
  return false;
}
// Returns null and drops the closure, so there is no task object to post.
CefRefPtr<CefTask> CefCreateClosureTask(base::OnceClosure) {
  return nullptr;
}
bool CefPostTask(CefThreadId, base::OnceClosure) {
  return false;
}
bool CefPostDelayedTask(CefThreadId, base::OnceClosure, int64_t) {
  return false;
}

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() {
  // Logs and returns null; GetGlobalCommandLine below returns null without logging.
  NotAvailable("CefCommandLine::CreateCommandLine");
  return nullptr;
}
CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
  return nullptr;
}
// These factories all return null, so each caller must test the returned pointer before calling
// through it.
CefRefPtr<CefValue> CefValue::Create() {
  return nullptr;
}
CefRefPtr<CefBinaryValue> CefBinaryValue::Create(const void*, size_t) {
  return nullptr;
}
CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create() {
  return nullptr;
}
CefRefPtr<CefListValue> CefListValue::Create() {
  return nullptr;
}
CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString&) {
  return nullptr;
}
CefRefPtr<CefRequest> CefRequest::Create() {
  return nullptr;
}
CefRefPtr<CefPostData> CefPostData::Create() {
  return nullptr;
}
CefRefPtr<CefPostDataElement> CefPostDataElement::Create() {
  return nullptr;
}
CefRefPtr<CefResponse> CefResponse::Create() {
  return nullptr;
}
CefRefPtr<CefStreamReader> CefStreamReader::CreateForFile(const CefString&) {
  return nullptr;
}
CefRefPtr<CefStreamReader> CefStreamReader::CreateForData(void*, size_t) {
  return nullptr;
}
CefRefPtr<CefStreamReader> CefStreamReader::CreateForHandler(
    CefRefPtr<CefReadHandler>) {
  return nullptr;
}
CefRefPtr<CefStreamWriter> CefStreamWriter::CreateForFile(const CefString&) {
  return nullptr;
}
CefRefPtr<CefStreamWriter> CefStreamWriter::CreateForHandler(
    CefRefPtr<CefWriteHandler>) {
  return nullptr;
}
CefRefPtr<CefZipReader> CefZipReader::Create(CefRefPtr<CefStreamReader>) {
  return nullptr;
}
CefRefPtr<CefMenuModel> CefMenuModel::CreateMenuModel(
    CefRefPtr<CefMenuModelDelegate>) {
  return nullptr;
}
// URL parsing and building report false and leave their output arguments unchanged.
bool CefParseURL(const CefString&, CefURLParts&) {
  return false;
}
bool CefCreateURL(const CefURLParts&, CefString&) {
  return false;
}
// The string helpers return an empty CefString, which a caller cannot tell apart from a genuinely
// empty result.
CefString CefFormatUrlForSecurityDisplay(const CefString&) {
  return CefString();
}
CefString CefGetMimeType(const CefString&) {
  return CefString();
}
// Leaves the output vector exactly as passed in: it is neither cleared nor filled.
void CefGetExtensionsForMimeType(const CefString&, std::vector<CefString>&) {}
CefString CefBase64Encode(const void*, size_t) {
  return CefString();
}
// Base64 decoding and the JSON parsers return null. CefParseJSONAndReturnError leaves its error
// string untouched, so a caller reading it sees only what it already held.
CefRefPtr<CefBinaryValue> CefBase64Decode(const CefString&) {
  return nullptr;
}
CefString CefURIEncode(const CefString&, bool) {
  return CefString();
}
CefString CefURIDecode(const CefString&, bool, cef_uri_unescape_rule_t) {
  return CefString();
}
CefRefPtr<CefValue> CefParseJSON(const CefString&, cef_json_parser_options_t) {
  return nullptr;
}
CefRefPtr<CefValue> CefParseJSON(const void*,
                                 size_t,
                                 cef_json_parser_options_t) {
  return nullptr;
}
CefRefPtr<CefValue> CefParseJSONAndReturnError(const CefString&,
                                               cef_json_parser_options_t,
                                               CefString&) {
  return nullptr;
}
CefString CefWriteJSON(CefRefPtr<CefValue>, cef_json_writer_options_t) {
  return CefString();
}

// Uses status 200 with text OK and an empty header map. The second constructor lets the caller
// choose the status, text and headers.
CefStreamResourceHandler::CefStreamResourceHandler(
    const CefString& mime_type,
    CefRefPtr<CefStreamReader> stream)
    : status_code_(200),
      status_text_("OK"),
      mime_type_(mime_type),
      stream_(stream) {}
// Takes the header map by value and stores it in header_map_.
CefStreamResourceHandler::CefStreamResourceHandler(
    int status_code,
    const CefString& status_text,
    const CefString& mime_type,
    CefResponse::HeaderMap header_map,
    CefRefPtr<CefStreamReader> stream)
    : status_code_(status_code),
      status_text_(status_text),
      mime_type_(mime_type),
      header_map_(header_map),
      stream_(stream) {}
bool CefStreamResourceHandler::Open(CefRefPtr<CefRequest>,
                                    bool& handle_request,
                                    CefRefPtr<CefCallback>) {
  // Accepts the request and reports it as handled at once, so the callback is never used.
  handle_request = true;
  return true;
}
bool CefStreamResourceHandler::ProcessRequest(CefRefPtr<CefRequest>,
                                              CefRefPtr<CefCallback>) {
  return false;
}
void CefStreamResourceHandler::GetResponseHeaders(CefRefPtr<CefResponse>,
                                                  int64_t& response_length,
                                                  CefString&) {
  // Sets the length to -1 and leaves the response object as it was. The stored status, text, mime
  // type and headers are never applied to it.
  response_length = -1;
}
bool CefStreamResourceHandler::Skip(int64_t,
                                    int64_t& bytes_skipped,
                                    CefRefPtr<CefResourceSkipCallback>) {
  // Reports failure with a negative byte count and skips nothing.
  bytes_skipped = -2;
  return false;
}
bool CefStreamResourceHandler::Read(void*,
                                    int,
                                    int& bytes_read,
                                    CefRefPtr<CefResourceReadCallback>) {
  // Reports no bytes and returns false without touching the buffer, so the stream is never read.
  bytes_read = 0;
  return false;
}
bool CefStreamResourceHandler::ReadResponse(void*,
                                            int,
                                            int& bytes_read,
                                            CefRefPtr<CefCallback>) {
  // Same result as Read: zero bytes and false, with the stream left unread.
  bytes_read = 0;
  return false;
}
// Nothing to stop, since no read is ever in progress.
void CefStreamResourceHandler::Cancel() {}

CefZipArchive::CefZipArchive() = default;
CefZipArchive::~CefZipArchive() = default;
// Reads nothing from the stream and reports zero files loaded; the other two arguments are
// ignored.
size_t CefZipArchive::Load(CefRefPtr<CefStreamReader>, const CefString&, bool) {
  return 0;
}
void CefZipArchive::Clear() {}
// The queries below all describe an empty archive. No lookup succeeds, nothing can be removed, and
// GetFiles leaves its map unchanged.
size_t CefZipArchive::GetFileCount() const {
  return 0;
}
bool CefZipArchive::HasFile(const CefString&) const {
  return false;
}
CefRefPtr<CefZipArchive::File> CefZipArchive::GetFile(const CefString&) const {
  return nullptr;
}
bool CefZipArchive::RemoveFile(const CefString&) {
  return false;
}
size_t CefZipArchive::GetFiles(FileMap&) const {
  return 0;
}

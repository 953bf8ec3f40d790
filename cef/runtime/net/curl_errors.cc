/*
 * Translates a finished libcurl transfer's result code into the Chromium network error reported to
 * the client. Connection failures and send or receive errors are refined by the OS errno that
 * libcurl recorded for the transfer, and any code not listed becomes ERR_FAILED.
 */
#include "runtime/net/curl_errors.h"

#include <cerrno>

namespace runtime::net {

cef_errorcode_t NetErrorFromCurl(CURLcode code, long os_errno) {
  switch (code) {
    case CURLE_OK:
      return ERR_NONE;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return ERR_UNKNOWN_URL_SCHEME;
    case CURLE_URL_MALFORMAT:
      return ERR_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
      return ERR_PROXY_CONNECTION_FAILED;
    case CURLE_COULDNT_RESOLVE_HOST:
      return ERR_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      // For example, a connect refused by a closed port gives ECONNREFUSED and so
      // ERR_CONNECTION_REFUSED, while errno 0 falls to ERR_CONNECTION_FAILED.
      switch (os_errno) {
        case ECONNREFUSED:
          return ERR_CONNECTION_REFUSED;
        case ENETUNREACH:
        case EHOSTUNREACH:
          return ERR_ADDRESS_UNREACHABLE;
        case ETIMEDOUT:
          return ERR_CONNECTION_TIMED_OUT;
        default:
          return ERR_CONNECTION_FAILED;
      }
    case CURLE_WEIRD_SERVER_REPLY:
      return ERR_INVALID_HTTP_RESPONSE;
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return ERR_HTTP2_PROTOCOL_ERROR;
    case CURLE_PARTIAL_FILE:
      return ERR_CONTENT_LENGTH_MISMATCH;
    case CURLE_OUT_OF_MEMORY:
      return ERR_OUT_OF_MEMORY;
    case CURLE_OPERATION_TIMEDOUT:
      return ERR_TIMED_OUT;
    case CURLE_TOO_MANY_REDIRECTS:
      return ERR_TOO_MANY_REDIRECTS;
    case CURLE_GOT_NOTHING:
      return ERR_EMPTY_RESPONSE;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      // A refused connection seen while sending or receiving is still reported as refused; every
      // other errno counts as a reset.
      return os_errno == ECONNREFUSED ? ERR_CONNECTION_REFUSED
                                      : ERR_CONNECTION_RESET;
    case CURLE_SSL_CONNECT_ERROR:
      return ERR_SSL_PROTOCOL_ERROR;
    // Any failed peer verification is reported as an authority error, whatever the certificate's
    // actual problem.
    case CURLE_PEER_FAILED_VERIFICATION:
      return ERR_CERT_AUTHORITY_INVALID;
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return ERR_SSL_PROTOCOL_ERROR;
    case CURLE_BAD_CONTENT_ENCODING:
      return ERR_CONTENT_DECODING_FAILED;
    case CURLE_FILESIZE_EXCEEDED:
      return ERR_FILE_TOO_BIG;
    case CURLE_ABORTED_BY_CALLBACK:
      return ERR_ABORTED;
    default:
      return ERR_FAILED;
  }
}

}  // namespace runtime::net

/*
 * Downloads an http or https URL to a file with curl, blocking until it ends, and reports the
 * outcome as an HRESULT. The body streams through WriteBody into a temporary file next to the
 * target, which is renamed over the target after full success and removed otherwise. Curl errors
 * pass through FromCurl, while HTTP error statuses are judged separately. The caller object, the
 * reserved value and the status callback are ignored.
 */
#include "win32/urlmon.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "win32/host.h"
#include "win32/host_network.h"
#include "win32/text.h"

namespace {

constexpr long kConnectTimeoutMs = 10000;
// Covers the whole transfer, connecting included: a connect that takes 9 seconds leaves 6 for the
// rest.
constexpr long kTotalTimeoutMs = 15000;
constexpr long kMaxRedirects = 10;

void EnsureCurl() {
  // Concurrent first callers wait here until the initialisation is done, so it must come before
  // curl_easy_init.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The URL's host and port ("http://host:8080/x" gives host and 8080).
bool HostAndPort(CURL* curl, const std::string& url, std::string& host, long& port) {
  CURLU* u = curl_url();
  if (!u) return false;
  bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  char* h = nullptr;
  char* p = nullptr;
  ok = ok && curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK;
  ok = ok && curl_url_get(u, CURLUPART_PORT, &p, CURLU_DEFAULT_PORT) == CURLUE_OK;
  if (ok) {
    host = h;
    port = std::strtol(p, nullptr, 10);
  }
  curl_free(h);
  curl_free(p);
  curl_url_cleanup(u);
  (void)curl;
  return ok;
}

// Loops because write() may take fewer bytes than asked. Curl treats any return other than the
// full count as a failed transfer.
size_t WriteBody(char* data, size_t size, size_t count, void* context) {
  const int fd = *static_cast<int*>(context);
  const size_t total = size * count;
  size_t done = 0;
  while (done < total) {
    const ssize_t n = ::write(fd, data + done, total - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return 0;  // ends the transfer with a write error
    }
    done += static_cast<size_t>(n);
  }
  return total;
}

HRESULT FromCurl(CURLcode code) {
  switch (code) {
    case CURLE_URL_MALFORMAT:
      return INET_E_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return INET_E_UNKNOWN_PROTOCOL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return INET_E_RESOURCE_NOT_FOUND;
    case CURLE_COULDNT_CONNECT:
      return INET_E_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return INET_E_CONNECTION_TIMEOUT;
    case CURLE_OUT_OF_MEMORY:
      return E_OUTOFMEMORY;
    default:
      // Also takes in failed writes and too many redirects.
      return INET_E_DOWNLOAD_FAILURE;
  }
}

}  // namespace

HRESULT URLDownloadToFileW(IUnknown*, LPCWSTR url, LPCWSTR fileName, DWORD, IBindStatusCallback*) {
  if (!url || !fileName || !*url || !*fileName) return E_INVALIDARG;
  if (win32::host::HostOffline()) return INET_E_CANNOT_CONNECT;
  const std::string address = win32::WideToUtf8(url);
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) return INET_E_UNKNOWN_PROTOCOL;
  const std::filesystem::path target(win32::host::ToNative(std::wstring(fileName)));

  EnsureCurl();
  CURL* curl = curl_easy_init();
  if (!curl) return E_OUTOFMEMORY;
  std::string host;
  long port = 0;
  if (!HostAndPort(curl, address, host, port)) {
    curl_easy_cleanup(curl);
    return INET_E_INVALID_URL;
  }
  curl_slist* connectTo = nullptr;
  // The entry redirects the connection for this host and port alone; the URL, and with it the Host
  // header and TLS name, stays as given. A redirect to another host is not rerouted.
  if (const auto route = win32::host::RouteFor(host))
    connectTo = curl_slist_append(nullptr, (host + ":" + std::to_string(port) + ":" + *route).c_str());

  // A new file of our own beside the target; it replaces the target only
  // when the whole body is in.
  static std::atomic<unsigned> serial{0};
  const std::filesystem::path partial =
      target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                              std::to_string(serial.fetch_add(1)) + ".download");
  // O_EXCL makes the open fail rather than reuse an existing file. Being in the target's folder
  // keeps the later rename within one file system.
  int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    curl_slist_free_all(connectTo);
    curl_easy_cleanup(curl);
    return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  }
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are held to the same two schemes as the first request.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
  // Keeps curl from using signals for its timeouts, since signals affect the whole process.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
  // WriteBody reads the descriptor through this address, so fd must stay in scope until the
  // transfer ends.
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fd);
  if (connectTo) curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo);
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // The list must outlive the transfer, and the status must be read before the handle is freed.
  curl_slist_free_all(connectTo);
  curl_easy_cleanup(curl);

  // Curl returns CURLE_OK for a 404 as well, so the status needs its own test; the error page went
  // into the partial file and is dropped with it.
  HRESULT result = S_OK;
  if (code != CURLE_OK)
    result = FromCurl(code);
  else if (status >= 400)
    result = status == 404 || status == 410 ? INET_E_OBJECT_NOT_FOUND : INET_E_DOWNLOAD_FAILURE;
  // close() runs in every case and can report a late write error; an earlier error keeps
  // precedence.
  if (::close(fd) != 0 && result == S_OK) result = INET_E_DOWNLOAD_FAILURE;
  if (result == S_OK && ::rename(partial.c_str(), target.c_str()) != 0) result = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  if (result != S_OK) ::unlink(partial.c_str());
  return result;
}

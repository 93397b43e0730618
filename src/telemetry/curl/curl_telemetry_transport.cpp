/*
 * Sends one telemetry POST through a libcurl easy handle, with the handle and header list owned by
 * unique_ptrs so they are freed on every exit, throws included. Two callbacks share a Transfer:
 * one collects the response body up to kMaximumTelemetryBodyBytes, and the other stops the
 * transfer once the cancellation handle is set. After curl_easy_perform the outcome is checked in
 * this order: cancellation, oversized body, then libcurl error. Only then are the status and body
 * returned.
 */
#include "telemetry/curl/curl_telemetry_transport.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <memory>

namespace stowmere {
namespace {

// Reached by both callbacks through their data pointers. It lives on send's stack, which outlasts
// curl_easy_perform.
struct Transfer {
  const TaskHandle& cancellation;
  std::string body;
  bool tooLarge = false;
};

// Returning 0 instead of the chunk's size makes libcurl stop with a write error, and send reports
// that as dataLengthExceedsMaximum because tooLarge is checked before the result. A chunk that
// would pass the limit is not appended even in part.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* context) {
  auto& transfer = *static_cast<Transfer*>(context);
  const std::size_t bytes = size * count;
  if (transfer.body.size() + bytes > kMaximumTelemetryBodyBytes) {
    transfer.tooLarge = true;
    return 0;  // ends the transfer
  }
  transfer.body.append(data, bytes);
  return bytes;
}

// libcurl asks this often while a transfer runs, also while it waits for the server.
int progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A non-zero answer aborts the transfer. libcurl calls this only because NOPROGRESS is set to 0
  // further down.
  return static_cast<Transfer*>(context)->cancellation.isCancelled() ? 1 : 0;
}

long milliseconds(Duration duration) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

}  // namespace

TelemetryResponse CurlTelemetryTransport::send(const TelemetryRequest& request,
                                               const TaskHandle& cancellation) {
  using Kind = TelemetryTransportError::Kind;
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw TelemetryTransportError(Kind::failed, "libcurl could not start a transfer.");
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl_slist_free_all);
  for (const auto& [name, value] : request.headers) {
    const auto line = name + ": " + value;
    auto* appended = curl_slist_append(headers.get(), line.c_str());
    if (appended == nullptr) throw TelemetryTransportError(Kind::failed, "Out of memory.");
    // curl_slist_append returns the list's head, which is the same node once the list is
    // non-empty. Releasing first keeps reset from freeing the list that appended still points
    // into.
    headers.release();
    headers.reset(appended);
  }

  Transfer transfer{cancellation, {}};
  auto* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_POST, 1L);
  // POSTFIELDS points at request.body without copying it, so the request must stay alive until
  // perform returns. The explicit size keeps libcurl from measuring the body with strlen.
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                   static_cast<curl_off_t>(request.body.size()));
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.certificateAuthorityFile.empty()) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, options_.certificateAuthorityFile.c_str());
  }
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  if (request.idleTimeout > Duration::zero()) {
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(request.idleTimeout));
    // Less than a byte a second for the idle time-out counts as no byte at all.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // LOW_SPEED_TIME takes whole seconds. An idle time-out of 2500 ms gives 2 s, and one of 400 ms
    // gives 0, which is raised to 1.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, milliseconds(request.idleTimeout) / 1000));
  }
  if (request.totalTimeout > Duration::zero()) {
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, milliseconds(request.totalTimeout));
  }
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receive);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

  const CURLcode result = curl_easy_perform(handle);
  // Checked ahead of the result, because a cancelled transfer also ends with a libcurl error code.
  if (cancellation.isCancelled()) {
    throw TelemetryTransportError(Kind::cancelled, "The telemetry transfer was cancelled.");
  }
  if (transfer.tooLarge) {
    throw TelemetryTransportError(Kind::dataLengthExceedsMaximum,
                                  "The telemetry service answered with too much data.");
  }
  if (result != CURLE_OK) {
    throw TelemetryTransportError(
        Kind::failed, fmt::format("The telemetry upload failed: {}", curl_easy_strerror(result)));
  }
  TelemetryResponse response;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(transfer.body);
  return response;
}

}  // namespace stowmere

/*
 * Parses URL text with uriparser into a Url with a lower-cased scheme, optional user info, host
 * and port, and a percent-decoded path, and turns absolute paths back into escaped file URL
 * strings. Once a parse succeeds, parse frees uriparser's allocations through a unique_ptr on
 * every return. standardizedFileURLString chains the steps: it parses, resolves dot segments with
 * standardizedPath, then re-escapes through fileURLString, so two spellings of one folder end as
 * the same text.
 */
#include "model/url.h"

#include <algorithm>
#include <memory>
#include <uriparser/Uri.h>
#include <vector>

namespace stowmere {
namespace {

// An absent component has null pointers and reads as empty; rangePresent tells that apart from a
// component that is present but empty.
std::string rangeText(const UriTextRangeA& range) {
  if (range.first == nullptr || range.afterLast == nullptr) return {};
  return std::string(range.first, range.afterLast);
}

bool rangePresent(const UriTextRangeA& range) { return range.first != nullptr; }

// Decodes percent escapes in place without turning "+" into a space. The appended NUL terminates
// the buffer for uriparser, and resizing to the returned end drops it along with the bytes that
// decoding freed: "a%20b" becomes "a b".
std::string unescaped(std::string text) {
  text.push_back('\0');
  const char* end = uriUnescapeInPlaceExA(text.data(), URI_FALSE, URI_BR_DONT_TOUCH);
  text.resize(static_cast<std::size_t>(end - text.data()));
  return text;
}

// Resolves "." and ".." segments the way a file URL's standardized form does; keeps a trailing
// slash, which marks a folder.
std::string standardizedPath(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  // Runs once more when start equals the size, so the last segment is read even when empty. For
  // example, "/a/./b/../c/" gives the segments a and c and the result "/a/c/".
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    std::string segment = path.substr(start, slash - start);
    if (segment == "..") {
      // A ".." at the root is dropped instead of climbing above it.
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(std::move(segment));
    }
    start = slash + 1;
  }
  std::string result;
  for (const auto& segment : segments) result += "/" + segment;
  // A path ending in "." or ".." also names a folder and keeps its slash; an empty result becomes
  // "/".
  const bool folder = path.ends_with("/") || path.ends_with("/.") || path.ends_with("/..");
  if (result.empty() || folder) result += "/";
  return result;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
  if (text.empty()) return std::nullopt;
  UriUriA uri;
  const char* errorPosition = nullptr;
  if (uriParseSingleUriExA(&uri, text.data(), text.data() + text.size(), &errorPosition) !=
      URI_SUCCESS) {
    return std::nullopt;
  }
  // The deleter frees only the members uriparser allocated inside uri, not the stack object
  // itself.
  std::unique_ptr<UriUriA, void (*)(UriUriA*)> owner(&uri, uriFreeUriMembersA);

  Url url;
  url.absoluteString = std::string(text);
  url.scheme = rangeText(uri.scheme);
  // The cast to unsigned char keeps tolower away from negative char values.
  std::transform(url.scheme.begin(), url.scheme.end(), url.scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (rangePresent(uri.userInfo)) url.userInfo = rangeText(uri.userInfo);
  // "file:///x" has an empty authority; "file:/x" and relative references have none.
  if (rangePresent(uri.hostText)) {
    url.host = rangeText(uri.hostText);
  } else if (rangePresent(uri.scheme) && text.substr(url.scheme.size()).starts_with("://")) {
    url.host = std::string();
  }
  if (auto port = rangeText(uri.portText); !port.empty()) url.port = std::move(port);
  std::string path;
  if (uri.absolutePath == URI_TRUE || (url.host && uri.pathHead != nullptr)) path = "/";
  for (const UriPathSegmentA* segment = uri.pathHead; segment != nullptr; segment = segment->next) {
    if (segment != uri.pathHead) path += '/';
    path += rangeText(segment->text);
  }
  url.path = unescaped(path);
  return url;
}

std::string normalizedURLString(std::string_view text) {
  const auto url = Url::parse(text);
  // Returns the parsed URL's absoluteString, or the text unchanged when parse gives nothing (empty
  // or not a URL).
  return url ? url->absoluteString : std::string(text);
}

std::string fileURLString(std::string_view absolutePath) {
  // The buffer is reused for every segment; the end each call returns marks how much of it holds
  // that segment's output.
  std::string escaped(absolutePath.size() * 6 + 1, '\0');  // room for every byte escaped
  // Escape each segment on its own so that the slashes between them stay.
  std::string result = "file://";
  std::size_t start = 0;
  while (start <= absolutePath.size()) {
    const std::size_t slash = std::min(absolutePath.find('/', start), absolutePath.size());
    const std::string_view segment = absolutePath.substr(start, slash - start);
    char* end = uriEscapeExA(segment.data(), segment.data() + segment.size(), escaped.data(),
                             URI_FALSE, URI_FALSE);
    result.append(escaped.data(), static_cast<std::size_t>(end - escaped.data()));
    if (slash == absolutePath.size()) break;
    result += '/';
    start = slash + 1;
  }
  return result;
}

std::optional<std::string> standardizedFileURLString(std::string_view text) {
  const auto url = Url::parse(text);
  if (!url || !url->isFileURL()) return std::nullopt;
  // "%00" decodes to a NUL, which no path can hold; such a URL names no file or folder.
  if (url->path.find('\0') != std::string::npos) return std::nullopt;
  return fileURLString(standardizedPath(url->path));
}

}  // namespace stowmere

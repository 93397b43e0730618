#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stowmere {

// A URL as RFC 3986 reads it. Layouts keep Finder folders as file URL strings; this is how they
// are checked and compared.
struct Url {
  std::string absoluteString;  // the URL as text, exactly as parsed
  std::string scheme;          // lower-cased
  std::optional<std::string> userInfo;
  std::optional<std::string> host;  // absent when the URL has no authority
  std::string path;                 // percent-decoded
  std::optional<std::string> port;  // as written; absent when the URL names none

  // Nothing when the text is not a URL (for example a bare path with spaces).
  static std::optional<Url> parse(std::string_view text);

  bool isFileURL() const { return scheme == "file"; }
  friend bool operator==(const Url&, const Url&) = default;
};

// The text parsed and written back as a URL's absolute string; text that is not a URL stays as it
// is.
std::string normalizedURLString(std::string_view text);

// A folder or file path as a file URL ("/Users/ana/My Files" → "file:///Users/ana/My%20Files").
std::string fileURLString(std::string_view absolutePath);

// The text as a file URL with "." and ".." resolved, written back as an absolute string; nothing
// when it is not a file URL or its path holds a NUL ("%00"). Two spellings of one folder compare
// equal after this.
std::optional<std::string> standardizedFileURLString(std::string_view text);

}  // namespace stowmere

#pragma once

// Text between UTF-8 strings and Core Foundation strings, for the Apple adapters.

#include <CoreFoundation/CoreFoundation.h>
#include <cstring>
#include <string>

namespace stowmere {

// A CFString made from UTF-8, released when it goes out of scope.
struct CFText {
  explicit CFText(const std::string& text)
      : string(
            CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8)) {}
  ~CFText() {
    if (string != nullptr) CFRelease(string);
  }
  CFText(const CFText&) = delete;
  CFText& operator=(const CFText&) = delete;
  CFStringRef string;
};

inline std::string utf8String(CFStringRef string) {
  const CFIndex size =
      CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
  std::string buffer(static_cast<std::size_t>(size), '\0');
  if (!CFStringGetCString(string, buffer.data(), size, kCFStringEncodingUTF8)) return {};
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

}  // namespace stowmere

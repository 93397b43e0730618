#pragma once

// Text between UTF-8 strings and Foundation strings, for the Objective-C++ adapters.

#import <Foundation/Foundation.h>
#include <string>
#include <string_view>

namespace stowmere {

// The UTF-8 text as a Foundation string; an empty one for bytes that aren't UTF-8.
inline NSString* nsString(std::string_view text) {
  NSString* string = [[NSString alloc] initWithBytes:text.data()
                                              length:text.size()
                                            encoding:NSUTF8StringEncoding];
  return string ?: @"";
}

// The Foundation string as UTF-8; empty for nil.
inline std::string utf8String(NSString* string) {
  const char* text = string.UTF8String;
  return text != nullptr ? std::string(text) : std::string();
}

}  // namespace stowmere

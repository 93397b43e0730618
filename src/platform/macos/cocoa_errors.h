#pragma once

// A Cocoa error as our failure for system errors, keeping the system's own description.

#import <Foundation/Foundation.h>

#include "model/errors.h"
#include "platform/macos/foundation_text.h"

namespace stowmere {

inline SystemError systemError(NSError* error) {
  return SystemError(static_cast<int>(error.code), utf8String(error.localizedDescription));
}

}  // namespace stowmere

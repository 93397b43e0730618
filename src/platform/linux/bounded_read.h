#pragma once

// Reading a small file whose size has a limit: desktop entries and command lines are a few hundred
// bytes while their limits are hundreds of kilobytes, so the buffer grows with what is read
// instead of being made as large as the limit for every file.

#include <algorithm>
#include <cstddef>
#include <istream>
#include <string>

namespace stowmere {

// At most `limit` bytes from the stream; fewer when it ends first.
inline std::string readAtMost(std::istream& stream, std::size_t limit) {
  std::string content;
  char buffer[4096];
  while (content.size() < limit && stream) {
    stream.read(buffer,
                static_cast<std::streamsize>(std::min(sizeof buffer, limit - content.size())));
    content.append(buffer, static_cast<std::size_t>(stream.gcount()));
  }
  return content;
}

}  // namespace stowmere

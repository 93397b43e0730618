#pragma once

// The images (executables and libraries) loaded into this process, as the dynamic loader lists
// them, and reads of the process's memory, so that a library's own symbol table can be searched
// for functions it does not export.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace stowmere {

class LoadedImageReading {
 public:
  virtual ~LoadedImageReading() = default;
  virtual std::uint32_t imageCount() = 0;
  // The path the image was loaded from.
  virtual std::string imageName(std::uint32_t index) = 0;
  // The address of the image's Mach-O header in memory; 0 when there is none.
  virtual std::uint64_t headerAddress(std::uint32_t index) = 0;
  // How far the image was moved from the addresses its file asks for.
  virtual std::int64_t slide(std::uint32_t index) = 0;
  // Copies memory at `address` into `destination`; false when those bytes can't be read.
  virtual bool read(std::uint64_t address, std::span<std::byte> destination) = 0;
};

}  // namespace stowmere

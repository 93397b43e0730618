#pragma once

// Small 64-bit Mach-O images built in memory, and loaded images served from them, for the
// searches of a library's own symbol table.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "windowsystem/macos/loaded_image_reading.h"

namespace stowmere::testing {

inline constexpr const char* kSkyLightImagePath =
    "/System/Library/PrivateFrameworks/SkyLight.framework/Versions/A/SkyLight";

struct SyntheticSymbol {
  std::string name = {};
  std::uint64_t value = 0;
  // The entry's string index points just past the string table instead of at the name.
  bool indexAtTableEnd = false;
};

// An image laid out as its file: the header, the load commands, the symbol entries, the string
// table (which starts with an empty name, as linkers write it) and any trailing bytes. Its
// __LINKEDIT segment maps file offsets to the image's addresses one to one.
struct SyntheticMachO {
  // The address the file asks its header to be loaded at.
  static constexpr std::uint64_t kImageAddress = 0x100000000;
  static constexpr std::uint64_t kLinkEditFileOffset = 0x4000;

  struct Command {
    std::uint32_t kind = 0;
    std::optional<std::uint32_t> size =
        std::nullopt;              // the size the command declares, if not its real one
    std::string segmentName = {};  // for segments
    std::uint64_t address = 0;
    std::uint64_t fileOffset = 0;
  };

  static Command symbolTable() { return {.kind = 0x2}; }
  static Command linkEdit() {
    return {.kind = 0x19,
            .segmentName = "__LINKEDIT",
            .address = kImageAddress + kLinkEditFileOffset,
            .fileOffset = kLinkEditFileOffset};
  }
  static Command segment(std::string name, std::uint64_t address, std::uint64_t fileOffset) {
    return {
        .kind = 0x19, .segmentName = std::move(name), .address = address, .fileOffset = fileOffset};
  }

  std::uint32_t magic = 0xFEEDFACF;
  std::optional<std::uint32_t> commandCount;  // the count the header declares, if not the real one
  std::optional<std::uint32_t> symbolCount;   // the count the symbol table declares
  std::vector<Command> commands;
  std::vector<SyntheticSymbol> symbols;
  std::string trailingBytes;  // after the string table

  std::vector<std::byte> bytes() const;
};

// Images at their slid addresses, each file mapped whole at its header; reads outside the
// mapped files fail.
class FakeLoadedImages final : public LoadedImageReading {
 public:
  void load(std::string name, const std::vector<std::byte>& file, std::int64_t slide);
  // An image that appears in the list but has no header.
  void loadWithoutHeader(std::string name);

  std::uint32_t imageCount() override;
  std::string imageName(std::uint32_t index) override;
  std::uint64_t headerAddress(std::uint32_t index) override;
  std::int64_t slide(std::uint32_t index) override;
  bool read(std::uint64_t address, std::span<std::byte> destination) override;

 private:
  struct Image {
    std::string name;
    std::uint64_t header = 0;
    std::int64_t slide = 0;
  };
  std::vector<Image> images_;
  std::map<std::uint64_t, std::vector<std::byte>> memory_;
};

}  // namespace stowmere::testing

#include "windowsystem/macos/mach_o_symbol_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace stowmere {
namespace {

// The parts of the Mach-O format this search reads. A loaded image is in the byte order of the
// process that loaded it, so fields are read as native integers.
constexpr std::uint32_t kMagic64 = 0xFEEDFACF;
constexpr std::uint64_t kHeaderSize = 32;
constexpr std::uint64_t kCommandCountOffset = 16;
constexpr std::uint32_t kMinimumCommandSize = 8;
constexpr std::uint32_t kSymbolTableCommand = 0x2;
constexpr std::uint32_t kSymbolTableCommandSize = 24;
constexpr std::uint32_t kSegment64Command = 0x19;
constexpr std::uint32_t kSegment64CommandSize = 72;
constexpr std::size_t kSegmentNameSize = 16;
constexpr std::uint64_t kSymbolEntrySize = 16;
constexpr std::string_view kLinkEditSegment = "__LINKEDIT";

// Reads of native integers at absolute addresses through the port.
class Memory {
 public:
  explicit Memory(LoadedImageReading& images) : images_(images) {}

  template <typename Integer>
  std::optional<Integer> read(std::uint64_t address) {
    std::array<std::byte, sizeof(Integer)> bytes;
    if (!images_.read(address, bytes)) return std::nullopt;
    Integer value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
  }

  bool read(std::uint64_t address, std::span<std::byte> destination) {
    return images_.read(address, destination);
  }

 private:
  LoadedImageReading& images_;
};

struct SymbolTable {
  std::uint32_t symbolOffset = 0;
  std::uint32_t symbolCount = 0;
  std::uint32_t stringOffset = 0;
  std::uint32_t stringSize = 0;
};

struct LinkEditSegment {
  std::uint64_t address = 0;
  std::uint64_t fileOffset = 0;
};

// The segment name field holds the name padded with zero bytes; it names __LINKEDIT when it
// reads "__LINKEDIT" up to its first zero byte or its end.
bool isLinkEditName(std::span<const std::byte, kSegmentNameSize> field) {
  const auto* characters = reinterpret_cast<const char*>(field.data());
  return std::string_view(characters, strnlen(characters, kSegmentNameSize)) == kLinkEditSegment;
}

std::optional<std::uint32_t> firstImageEndingWith(LoadedImageReading& images,
                                                  std::string_view suffix) {
  const std::uint32_t count = images.imageCount();
  for (std::uint32_t index = 0; index < count; ++index) {
    if (images.imageName(index).ends_with(suffix)) return index;
  }
  return std::nullopt;
}

// Whether the zero-terminated string at `address`, which must end within `available` bytes,
// is exactly `name`. Reads no further than the string table.
bool namesSymbol(Memory& memory, std::uint64_t address, std::uint64_t available,
                 std::string_view name) {
  if (available < name.size() + 1) return false;
  std::vector<std::byte> bytes(name.size() + 1);
  if (!memory.read(address, bytes)) return false;
  return std::memcmp(bytes.data(), name.data(), name.size()) == 0 && bytes.back() == std::byte{0};
}

}  // namespace

std::optional<SymbolAddress> findUnexportedSymbol(LoadedImageReading& images,
                                                  std::string_view imagePathSuffix,
                                                  std::string_view symbolName) {
  const auto image = firstImageEndingWith(images, imagePathSuffix);
  if (!image) return std::nullopt;
  const std::uint64_t header = images.headerAddress(*image);
  if (header == 0) return std::nullopt;
  Memory memory(images);
  if (memory.read<std::uint32_t>(header) != kMagic64) return std::nullopt;
  const auto commandCount = memory.read<std::uint32_t>(header + kCommandCountOffset);
  if (!commandCount || *commandCount == 0) return std::nullopt;
  const auto slide = static_cast<std::uint64_t>(images.slide(*image));

  std::optional<SymbolTable> symbols;
  std::optional<LinkEditSegment> linkEdit;
  std::uint64_t command = header + kHeaderSize;
  for (std::uint32_t i = 0; i < *commandCount; ++i) {
    const auto kind = memory.read<std::uint32_t>(command);
    const auto size = memory.read<std::uint32_t>(command + 4);
    if (!kind || !size || *size < kMinimumCommandSize) return std::nullopt;
    if (*kind == kSymbolTableCommand) {
      // A symbol-table command too short for its fields would have them read from whatever
      // follows it.
      if (*size < kSymbolTableCommandSize) return std::nullopt;
      std::array<std::uint32_t, 4> fields;
      if (!memory.read(command + 8, std::as_writable_bytes(std::span(fields)))) {
        return std::nullopt;
      }
      symbols = SymbolTable{fields[0], fields[1], fields[2], fields[3]};
    } else if (*kind == kSegment64Command) {
      std::array<std::byte, kSegmentNameSize> name;
      if (!memory.read(command + 8, name)) return std::nullopt;
      if (isLinkEditName(name)) {
        if (*size < kSegment64CommandSize) return std::nullopt;
        const auto address = memory.read<std::uint64_t>(command + 24);
        const auto fileOffset = memory.read<std::uint64_t>(command + 40);
        if (!address || !fileOffset) return std::nullopt;
        linkEdit = LinkEditSegment{*address, *fileOffset};
      }
    }
    command += *size;
  }
  if (!symbols || !linkEdit || symbols->symbolCount == 0) return std::nullopt;

  // Offsets in the symbol-table command are file offsets; __LINKEDIT maps them into memory.
  const std::uint64_t base = slide + linkEdit->address - linkEdit->fileOffset;
  const std::uint64_t entries = base + symbols->symbolOffset;
  const std::uint64_t strings = base + symbols->stringOffset;
  for (std::uint32_t i = 0; i < symbols->symbolCount; ++i) {
    const std::uint64_t entry = entries + i * kSymbolEntrySize;
    const auto stringIndex = memory.read<std::uint32_t>(entry);
    if (!stringIndex) return std::nullopt;
    if (*stringIndex == 0 || *stringIndex >= symbols->stringSize) continue;
    if (!namesSymbol(memory, strings + *stringIndex, symbols->stringSize - *stringIndex,
                     symbolName)) {
      continue;
    }
    const auto value = memory.read<std::uint64_t>(entry + 8);
    if (!value || *value == 0) return std::nullopt;
    return *value + slide;
  }
  return std::nullopt;
}

}  // namespace stowmere

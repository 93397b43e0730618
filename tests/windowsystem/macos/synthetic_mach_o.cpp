/*
 * Serializes a SyntheticMachO into the bytes of its file and serves such files as loaded images.
 * bytes() lays out a 32-byte header, the load commands, 16-byte symbol entries, the string table
 * and the trailing bytes, writing each integer in the host's byte order. FakeLoadedImages::load
 * maps each file whole at kImageAddress plus its slide, and read copies bytes only from inside one
 * mapped file.
 */
#include "synthetic_mach_o.h"

#include <algorithm>
#include <cstring>

namespace stowmere::testing {
namespace {

// The real sizes of a 64-bit segment command, a symbol-table command and a bare command header.
constexpr std::uint32_t kSegmentCommandSize = 72;
constexpr std::uint32_t kSymbolTableCommandSize = 24;
constexpr std::uint32_t kBareCommandSize = 8;

template <typename Integer>
void append(std::vector<std::byte>& out, Integer value) {
  const auto* bytes = reinterpret_cast<const std::byte*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

void appendText(std::vector<std::byte>& out, const std::string& text, std::size_t size) {
  std::vector<std::byte> field(size, std::byte{0});
  // An empty field has no storage to copy into (memcpy may not be given a null pointer).
  if (const auto length = std::min(size, text.size()); length > 0)
    std::memcpy(field.data(), text.data(), length);
  out.insert(out.end(), field.begin(), field.end());
}

// The size a command really takes in the file, whatever size it declares; the layout offsets
// always use this one.
std::uint32_t realSize(const SyntheticMachO::Command& command) {
  if (command.kind == 0x19) return kSegmentCommandSize;
  if (command.kind == 0x2) return kSymbolTableCommandSize;
  return kBareCommandSize;
}

}  // namespace

std::vector<std::byte> SyntheticMachO::bytes() const {
  std::uint32_t commandsSize = 0;
  // Example: wellFormed's __TEXT, symbol table and __LINKEDIT take 72 + 24 + 72 = 168 bytes.
  for (const auto& command : commands) commandsSize += realSize(command);

  // Index 0 is the empty name, and each symbol's index is where its name starts in the table.
  std::string strings(1, '\0');
  std::vector<std::uint32_t> nameIndices;
  for (const auto& symbol : symbols) {
    nameIndices.push_back(static_cast<std::uint32_t>(strings.size()));
    strings += symbol.name;
    strings += '\0';
  }
  // Entries follow the 32-byte header and the commands; with 168 bytes of commands and 3 symbols,
  // entries start at 200 and strings at 200 + 48 = 248.
  const auto symbolOffset = static_cast<std::uint32_t>(32 + commandsSize);
  const auto stringOffset = static_cast<std::uint32_t>(symbolOffset + 16 * symbols.size());
  const auto stringSize = static_cast<std::uint32_t>(strings.size());

  std::vector<std::byte> out;
  append(out, magic);
  append<std::uint32_t>(out, 0x0100000C);  // arm64
  append<std::uint32_t>(out, 0);
  append<std::uint32_t>(out, 0x6);  // dynamic library
  // The declared count may differ from the commands written, while the total command size is
  // always the real sum.
  append(out, commandCount.value_or(static_cast<std::uint32_t>(commands.size())));
  append(out, commandsSize);
  append<std::uint32_t>(out, 0);
  append<std::uint32_t>(out, 0);

  for (const auto& command : commands) {
    append(out, command.kind);
    // A declared size changes only this field; the command's body is still written at its real
    // size.
    append(out, command.size.value_or(realSize(command)));
    if (command.kind == 0x19) {
      appendText(out, command.segmentName, 16);
      append(out, command.address);
      append<std::uint64_t>(out, 0x1000);  // vmsize
      append(out, command.fileOffset);
      append<std::uint64_t>(out, 0x1000);  // filesize
      append<std::uint32_t>(out, 1);       // maxprot
      append<std::uint32_t>(out, 1);       // initprot
      append<std::uint32_t>(out, 0);       // nsects
      append<std::uint32_t>(out, 0);       // flags
    } else if (command.kind == 0x2) {
      append(out, symbolOffset);
      append(out, symbolCount.value_or(static_cast<std::uint32_t>(symbols.size())));
      append(out, stringOffset);
      append(out, stringSize);
    }
  }

  for (std::size_t i = 0; i < symbols.size(); ++i) {
    // An index equal to the table size points at the first trailing byte.
    append(out, symbols[i].indexAtTableEnd ? stringSize : nameIndices[i]);
    append<std::uint8_t>(out, 0x0E);  // defined in a section
    append<std::uint8_t>(out, 1);
    append<std::uint16_t>(out, 0);
    append(out, symbols[i].value);
  }
  // Copies the whole table, embedded null characters included.
  appendText(out, strings, strings.size());
  appendText(out, trailingBytes, trailingBytes.size());
  return out;
}

void FakeLoadedImages::load(std::string name, const std::vector<std::byte>& file,
                            std::int64_t slide) {
  // Two images loaded with the same slide share one region, and the later file replaces the
  // earlier one.
  const std::uint64_t header = SyntheticMachO::kImageAddress + static_cast<std::uint64_t>(slide);
  images_.push_back({std::move(name), header, slide});
  memory_[header] = file;
}

void FakeLoadedImages::loadWithoutHeader(std::string name) {
  // Header 0 has no mapped memory, so every read at it fails.
  images_.push_back({std::move(name), 0, 0});
}

std::uint32_t FakeLoadedImages::imageCount() { return static_cast<std::uint32_t>(images_.size()); }
std::string FakeLoadedImages::imageName(std::uint32_t index) { return images_.at(index).name; }
std::uint64_t FakeLoadedImages::headerAddress(std::uint32_t index) {
  return images_.at(index).header;
}
std::int64_t FakeLoadedImages::slide(std::uint32_t index) { return images_.at(index).slide; }

bool FakeLoadedImages::read(std::uint64_t address, std::span<std::byte> destination) {
  // The region starting at or before the address is the one just before the first region that
  // starts after it.
  auto region = memory_.upper_bound(address);
  if (region == memory_.begin()) return false;
  --region;
  const std::uint64_t offset = address - region->first;
  // Checking the offset against the size first keeps the subtraction from wrapping. A read must
  // end within the region: 8 bytes at offset 296 of a 300-byte file fail.
  if (offset > region->second.size() || region->second.size() - offset < destination.size()) {
    return false;
  }
  std::memcpy(destination.data(), region->second.data() + offset, destination.size());
  return true;
}

}  // namespace stowmere::testing

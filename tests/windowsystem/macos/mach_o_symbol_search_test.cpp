/*
 * Checks findUnexportedSymbol, which picks a loaded image by the end of its path, reads the Mach-O
 * load commands at that image's header, and looks a name up in the image's symbol table. It
 * answers the symbol's value plus the image's slide. Each parameterized case starts from
 * wellFormed and changes one thing in it. The image is then serialized with SyntheticMachO::bytes,
 * mapped through FakeLoadedImages at kSlide, and the answer is compared with kFound or with
 * nothing. The last two tests vary the list of loaded images instead of one image's contents.
 */
#include "windowsystem/macos/mach_o_symbol_search.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

#include "synthetic_mach_o.h"

namespace stowmere::testing {
namespace {

// Matched against the end of each loaded image's path, so a path that only contains it, such as
// the SkyLightHelper one below, doesn't count.
constexpr const char* kSuffix = "/SkyLight.framework/Versions/A/SkyLight";
constexpr const char* kHidden = "__ZL12hiddenMovePv";
constexpr std::uint64_t kValue = 0x100002340;
// The image's header lands at kImageAddress + kSlide, which is where FakeLoadedImages maps the
// file.
constexpr std::int64_t kSlide = 0x7000;

// A well-formed image: a text segment, the symbol table, __LINKEDIT, and next to the wanted
// symbol names that only resemble it.
SyntheticMachO wellFormed() {
  SyntheticMachO image;
  // __LINKEDIT sits at file offset 0x4000 and address kImageAddress + 0x4000, so file offsets map
  // one to one onto the memory at the slid header; the symbol-table command gets its offsets from
  // bytes().
  image.commands = {SyntheticMachO::segment("__TEXT", SyntheticMachO::kImageAddress, 0),
                    SyntheticMachO::symbolTable(), SyntheticMachO::linkEdit()};
  // The first two names are a longer and a shorter form of kHidden (an added X, and its first 10
  // characters), so only an exact whole-name match reaches kValue at index 2; a prefix match would
  // answer 0x1111 or 0x2222 instead.
  image.symbols = {{.name = std::string(kHidden) + "X", .value = 0x1111},
                   {.name = std::string(kHidden).substr(0, 10), .value = 0x2222},
                   {.name = kHidden, .value = kValue}};
  return image;
}

// Loads only the image under test, at kSkyLightImagePath, whose path ends with kSuffix.
std::optional<SymbolAddress> search(const SyntheticMachO& image) {
  FakeLoadedImages images;
  images.load(kSkyLightImagePath, image.bytes(), kSlide);
  return findUnexportedSymbol(images, kSuffix, kHidden);
}

// One case: a label for the test name, a change made to wellFormed's image, and the expected
// answer.
struct ImageCase {
  const char* label;
  std::function<void(SyntheticMachO&)> change;
  std::optional<SymbolAddress> expected;
};

// Lets GoogleTest print a parameter by its label.
void PrintTo(const ImageCase& row, std::ostream* out) { *out << row.label; }

// 0x100002340 + 0x7000 = 0x100009340, the symbol's value moved by the slide the image was loaded
// with.
const std::optional<SymbolAddress> kFound = kValue + kSlide;

class SymbolSearch : public ::testing::TestWithParam<ImageCase> {};

TEST_P(SymbolSearch, FindsTheValuePlusSlideOrNothing) {
  SyntheticMachO image = wellFormed();
  GetParam().change(image);
  EXPECT_EQ(search(image), GetParam().expected);
}

// Command order doesn't matter, but the declared command count, each command's declared size and
// the symbol-table count do. When several __LINKEDIT segments appear, the last one read is used.
// The first entry with the exact name decides, even when its value is zero.
INSTANTIATE_TEST_SUITE_P(
    Images, SymbolSearch,
    ::testing::Values(
        ImageCase{"wellFormed", [](SyntheticMachO&) {}, kFound},
        ImageCase{
            "segmentsAfterTheSymbolTable",
            [](SyntheticMachO& image) { std::swap(image.commands.front(), image.commands.back()); },
            kFound},
        ImageCase{"header32Bit", [](SyntheticMachO& image) { image.magic = 0xFEEDFACE; },
                  std::nullopt},
        ImageCase{"headerOtherByteOrder", [](SyntheticMachO& image) { image.magic = 0xCFFAEDFE; },
                  std::nullopt},
        ImageCase{"zeroCommands", [](SyntheticMachO& image) { image.commandCount = 0; },
                  std::nullopt},
        ImageCase{"commandCountStopsBeforeLinkEdit",
                  [](SyntheticMachO& image) { image.commandCount = 2; }, std::nullopt},
        ImageCase{"commandShorterThanItsHeader",
                  [](SyntheticMachO& image) {
                    // A bare command declaring 4 bytes, fewer than a command header's 8, placed
                    // first so it is met before anything useful.
                    image.commands.insert(image.commands.begin(),
                                          SyntheticMachO::Command{.kind = 0x1B, .size = 4});
                  },
                  std::nullopt},
        ImageCase{"commandOfSizeZero",
                  [](SyntheticMachO& image) {
                    // A declared size of 0 would leave the walk on the same command, and the
                    // search answers nothing.
                    image.commands.insert(image.commands.begin(),
                                          SyntheticMachO::Command{.kind = 0x1B, .size = 0});
                  },
                  std::nullopt},
        ImageCase{"symbolTableCommandTooShortForItsFields",
                  [](SyntheticMachO& image) { image.commands[1].size = 16; }, std::nullopt},
        ImageCase{"noSymbolTable",
                  [](SyntheticMachO& image) { image.commands.erase(image.commands.begin() + 1); },
                  std::nullopt},
        ImageCase{"noLinkEditSegment",
                  [](SyntheticMachO& image) { image.commands.back().segmentName = "__DATA"; },
                  std::nullopt},
        ImageCase{"segmentNameOnlyStartingWithLinkEdit",
                  [](SyntheticMachO& image) { image.commands.back().segmentName = "__LINKEDIT2"; },
                  std::nullopt},
        ImageCase{"laterLinkEditSegmentCounts",
                  [](SyntheticMachO& image) {
                    // A __LINKEDIT at an unmapped address, read before the real one, which then
                    // replaces it.
                    image.commands.insert(
                        image.commands.begin(),
                        SyntheticMachO::segment("__LINKEDIT", 0x300000000, 0x4000));
                  },
                  kFound},
        ImageCase{"misplacedLinkEditSegmentLastCounts",
                  [](SyntheticMachO& image) {
                    // Read last, this __LINKEDIT replaces the real one, so the symbol table's
                    // offsets point into unmapped memory.
                    image.commands.push_back(
                        SyntheticMachO::segment("__LINKEDIT", 0x300000000, 0x4000));
                  },
                  std::nullopt},
        ImageCase{"symbolCountZero", [](SyntheticMachO& image) { image.symbolCount = 0; },
                  std::nullopt},
        ImageCase{"stringIndexEqualToTheTableSize",
                  [](SyntheticMachO& image) {
                    // The only entry's string index equals the string table's size, and the bytes
                    // just past the table spell kHidden, so a search that read names beyond the
                    // table would find it.
                    image.symbols = {{.name = "_other", .value = 0x1111, .indexAtTableEnd = true}};
                    image.trailingBytes = std::string(kHidden) + '\0';
                  },
                  std::nullopt},
        ImageCase{"firstMatchWithValueZeroEndsTheSearch",
                  [](SyntheticMachO& image) {
                    // An exact match with value 0 placed ahead of the real one: the search stops
                    // there and answers nothing instead of going on to kValue.
                    image.symbols.insert(image.symbols.begin(),
                                         SyntheticSymbol{.name = kHidden, .value = 0});
                  },
                  std::nullopt},
        ImageCase{"firstMatchCounts",
                  [](SyntheticMachO& image) {
                    // A second exact match after the first; the first one's value is still the
                    // answer.
                    image.symbols.push_back({.name = kHidden, .value = 0x100009990});
                  },
                  kFound},
        ImageCase{"symbolCountBeyondTheEntriesAfterTheMatch",
                  [](SyntheticMachO& image) { image.symbolCount = 4000; }, kFound}),
    [](const auto& row) { return std::string(row.param.label); });

// Only the first image whose path ends with kSuffix is searched. libSystem and SkyLightHelper
// don't end with it, and the broken copy at slide 0x3000 does and fails. The good copy after it is
// never tried. With the broken copy gone, the good one answers kValue + 0x4000.
TEST(SymbolSearchImages, OnlyTheFirstImageWithTheSuffixIsSearched) {
  SyntheticMachO broken = wellFormed();
  // A zero magic makes this copy unreadable as a 64-bit header.
  broken.magic = 0;
  FakeLoadedImages images;
  images.load("/usr/lib/libSystem.B.dylib", wellFormed().bytes(), 0x1000);
  images.load("/System/Library/PrivateFrameworks/SkyLight.framework/Versions/A/SkyLightHelper",
              wellFormed().bytes(), 0x2000);
  images.load(kSkyLightImagePath, broken.bytes(), 0x3000);
  images.load(kSkyLightImagePath, wellFormed().bytes(), 0x4000);
  EXPECT_EQ(findUnexportedSymbol(images, kSuffix, kHidden), std::nullopt);

  FakeLoadedImages second;
  second.load("/usr/lib/libSystem.B.dylib", wellFormed().bytes(), 0x1000);
  second.load(kSkyLightImagePath, wellFormed().bytes(), 0x4000);
  EXPECT_EQ(findUnexportedSymbol(second, kSuffix, kHidden), kValue + 0x4000);
}

// With no images, or with a matching image whose header address 0 has no mapped memory, every read
// fails and nothing is found.
TEST(SymbolSearchImages, NoImageOrNoHeaderFindsNothing) {
  FakeLoadedImages none;
  EXPECT_EQ(findUnexportedSymbol(none, kSuffix, kHidden), std::nullopt);
  FakeLoadedImages headerless;
  headerless.loadWithoutHeader(kSkyLightImagePath);
  EXPECT_EQ(findUnexportedSymbol(headerless, kSuffix, kHidden), std::nullopt);
}

}  // namespace
}  // namespace stowmere::testing

// The Linux wording replaces every English text that speaks of the Mac, and only those. The keys
// come from the sources: a key that no longer matches its source text would silently fall back to
// the Mac wording, so the source files are searched for each key here.

#include "platform/linux/linux_texts.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>

namespace stowmere {
namespace {

// Every text passed to localized(…) (or to the error texts' text(language, …)) in the sources,
// with adjacent string literals joined.
std::set<std::string> localizedTexts() {
  std::set<std::string> texts;
  const std::regex call(
      R"re(\b(?:localized|text)\(\s*(?:language,\s*)?((?:"(?:[^"\\]|\\.)*"\s*)+))re");
  const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  for (const auto& file : std::filesystem::recursive_directory_iterator(STOWMERE_SOURCE_DIR)) {
    const auto extension = file.path().extension();
    if (extension != ".cpp" && extension != ".h") continue;
    std::ifstream stream(file.path());
    std::stringstream content;
    content << stream.rdbuf();
    const auto source = content.str();
    for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
      std::string text;
      const auto literals = (*it)[1].str();
      for (std::sregex_iterator part(literals.begin(), literals.end(), literal); part != end;
           ++part) {
        text += (*part)[1].str();
      }
      texts.insert(text);
    }
  }
  return texts;
}

TEST(LinuxTextsTest, EveryMacTextHasLinuxWordingAndNoOtherTextChanges) {
  const auto catalog = linuxTextCatalog();
  const std::regex macWords(
      "Mac\\b|macOS|System Settings|Mission Control|Accessibility|Spaces|Dock\\b");
  // Texts that can only appear on a Mac, where this catalog is never installed.
  const std::set<std::string> macOnly{
      "this is a Mac",
      "The macOS window system isn’t available in this build of Stowmere. Use “--window-system "
      "sim:PATH” to work on a simulated desktop.",
      "macOS"};
  const auto texts = localizedTexts();
  ASSERT_GT(texts.size(), 50u);
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    const auto linux = catalog->lookup(text);
    if (std::regex_search(text, macWords) && !macOnly.contains(text)) {
      ASSERT_TRUE(linux);
      EXPECT_FALSE(std::regex_search(*linux, macWords));
      // The values must still have their places.
      EXPECT_EQ(std::count(text.begin(), text.end(), '{'),
                std::count(linux->begin(), linux->end(), '{'));
    } else if (linux) {
      EXPECT_FALSE(std::regex_search(text, macWords)) << "only Mac texts get new wording";
    }
  }
}

TEST(LinuxTextsTest, InstalledTextsReplaceTheMacWording) {
  installLinuxTexts();
  EXPECT_EQ(localized("{} isn’t available on this Mac.", "Firefox"),
            "Firefox isn’t available on this computer.");
  EXPECT_EQ(localized("Opening apps…"), "Opening apps…");
  installTextCatalog(nullptr);
}

}  // namespace
}  // namespace stowmere

#include "model/profile_name.h"

#include <gtest/gtest.h>

#include "model/errors.h"

namespace stowmere {
namespace {

struct NameCase {
  std::string description;
  std::string input;
  std::optional<std::string> normalized;  // nothing: refused
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.description; }

std::string repeated(std::string_view text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

class ProfileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProfileNameTest, NormalizesOrRefuses) {
  const auto& c = GetParam();
  if (c.normalized) {
    EXPECT_EQ(normalizedProfileName(c.input), *c.normalized);
  } else {
    try {
      normalizedProfileName(c.input);
      FAIL() << "accepted " << c.input;
    } catch (const StowmereError& error) {
      EXPECT_EQ(error.errorCase(), StowmereError::Case::profileNameInvalid);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Names, ProfileNameTest,
                         ::testing::ValuesIn(std::vector<NameCase>{
                             {"Plain", "Work", "Work"},
                             {"Trimmed", " \t Work \n", "Work"},
                             {"TrimsUnicodeSpace", "\u3000Work\u00A0", "Work"},
                             {"DecomposedIsComposed", "Cafe\u0301", "Caf\u00E9"},
                             {"AccentedLatin", "Éléphant Ñandú", "Éléphant Ñandú"},
                             {"Japanese", "作業 レイアウト", "作業 レイアウト"},
                             {"DigitsUnderscoreHyphen", "Desk_2-left 3", "Desk_2-left 3"},
                             {"NinetySixAscii", std::string(96, 'a'), std::string(96, 'a')},
                             {"ThirtyTwoThreeByteChars", repeated("語", 32), repeated("語", 32)},
                             {"Empty", "", std::nullopt},
                             {"OnlySpaces", "   ", std::nullopt},
                             {"NinetySevenAscii", std::string(97, 'a'), std::nullopt},
                             {"ThirtyThreeThreeByteChars", repeated("語", 33), std::nullopt},
                             {"Slash", "Work/Home", std::nullopt},
                             {"FullStop", "Work.v2", std::nullopt},
                             {"Plus", "Work+Home", std::nullopt},
                             {"Emoji", "Work 🚀", std::nullopt},
                             {"InnerTab", "Work\tHome", std::nullopt},
                             {"InvalidUtf8", std::string("Wor\xff", 4), std::nullopt},
                         }),
                         [](const auto& row) { return row.param.description; });

TEST(ProfileNameTest, TrimmedComposedDoesNotValidate) {
  EXPECT_EQ(trimmedComposed("  a/b.c  "), "a/b.c");
  EXPECT_EQ(trimmedComposed("e\u0301"), "\u00E9");
}

}  // namespace
}  // namespace stowmere

#include "model/profile_json.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

#include "model/errors.h"
#include "model/iso8601.h"

namespace stowmere {
namespace {

using namespace std::chrono;
using ::testing::HasSubstr;
using ::testing::Not;

Timestamp at(std::string_view text) { return *parseInternetDateTime(text); }

StowmereProfile fullProfile() {
  StowmereProfile profile;
  profile.version = 2;
  profile.name = "Work";
  profile.capturedAt = at("2025-03-01T09:30:00Z");
  profile.displayLayouts = {
      {"37D8832A-2D66-02CA-B9F7-8F30A301B230", 3, "Built-in Retina Display", 1.6},
      {"9A1B7F3C-0000-4000-8000-000000000001", 0, std::nullopt, std::nullopt}};
  WindowPlacement finder;
  finder.app = "Finder";
  finder.bundleIdentifier = "com.apple.finder";
  finder.title = "Documents";
  finder.capturedWindowID = 4711;
  finder.appOrdinal = 1;
  finder.displayUUID = "37D8832A-2D66-02CA-B9F7-8F30A301B230";
  finder.spaceOrdinal = 2;
  finder.normalizedFrame = {-0.125, 0.1, 0.5, 1.25};
  finder.documentURL = "file:///Users/ana/Documents/";
  finder.states = WindowStates{true, false, true};
  WindowPlacement plain;
  plain.app = "Terminal";
  plain.title = "zsh";
  plain.capturedWindowID = 12;
  plain.appOrdinal = 1;
  plain.displayUUID = "9A1B7F3C-0000-4000-8000-000000000001";
  plain.spaceOrdinal = 1;
  plain.normalizedFrame = {0.1, 0.2, 0.3, 0.4};
  profile.placements = {finder, plain};
  profile.autoRestoreEnabled = true;
  return profile;
}

TEST(ProfileJsonTest, RoundTripKeepsEveryFieldButSubSeconds) {
  StowmereProfile profile = fullProfile();
  profile.capturedAt += milliseconds(750);
  const StowmereProfile read = decodeProfile(encodeProfile(profile));

  StowmereProfile expected = fullProfile();  // the same, at the whole second
  EXPECT_EQ(read, expected);
}

TEST(ProfileJsonTest, WritesTheDocumentedShape) {
  const std::string text = encodeProfile(fullProfile());
  // Sorted keys, pretty printed, unescaped slashes, whole-second UTC date, lower-case "Id".
  EXPECT_THAT(
      text,
      HasSubstr("\n  \"autoRestoreEnabled\": true,\n  \"capturedAt\": \"2025-03-01T09:30:00Z\",\n"
                "  \"displayLayouts\": ["));
  EXPECT_THAT(text, HasSubstr("\"documentURL\": \"file:///Users/ana/Documents/\""));
  EXPECT_THAT(text, HasSubstr("\"capturedWindowId\": 4711"));
  EXPECT_THAT(text, HasSubstr("\"windowStates\": {\n        \"maximizedHorizontally\": false,\n"
                              "        \"maximizedVertically\": true,\n"
                              "        \"minimized\": true\n      }"));
  EXPECT_THAT(text, Not(HasSubstr("\\/")));
  EXPECT_THAT(text, Not(HasSubstr("capturedWindowID")));
  const auto document = nlohmann::json::parse(text);
  EXPECT_EQ(document["version"], 2);
  EXPECT_TRUE(document["version"].is_number_integer());
}

TEST(ProfileJsonTest, AbsentOptionalsAreOmittedNeverNull) {
  StowmereProfile profile = fullProfile();
  profile.autoRestoreEnabled = false;
  profile.placements.erase(profile.placements.begin());  // keep the one without optionals
  profile.displayLayouts.erase(profile.displayLayouts.begin());
  const auto document = nlohmann::json::parse(encodeProfile(profile));

  EXPECT_EQ(document.size(), 6u);
  EXPECT_EQ(document["autoRestoreEnabled"], false);
  const auto& placement = document["placements"][0];
  EXPECT_FALSE(placement.contains("bundleIdentifier"));
  EXPECT_FALSE(placement.contains("documentURL"));
  EXPECT_FALSE(placement.contains("windowStates"));
  const auto& display = document["displayLayouts"][0];
  EXPECT_FALSE(display.contains("localizedName"));
  EXPECT_FALSE(display.contains("aspectRatio"));
  EXPECT_THAT(encodeProfile(profile), Not(HasSubstr("null")));
}

TEST(ProfileJsonTest, WindowStatesMissingOneStateReadItAsFalseAndNullAsAbsent) {
  auto document = nlohmann::json::parse(encodeProfile(fullProfile()));
  document["placements"][0]["windowStates"] = {{"minimized", true}};
  document["placements"][1]["windowStates"] = nullptr;
  const auto read = decodeProfile(document.dump());
  EXPECT_EQ(read.placements[0].states, (WindowStates{false, false, true}));
  EXPECT_EQ(read.placements[1].states, std::nullopt);
}

TEST(ProfileJsonTest, NonFiniteNumbersAreRefusedInsteadOfWrittenAsNull) {
  StowmereProfile profile = fullProfile();
  profile.placements[0].normalizedFrame.w = std::numeric_limits<double>::infinity();
  EXPECT_THROW(encodeProfile(profile), EncodingError);
  profile = fullProfile();
  profile.displayLayouts[0].aspectRatio = std::nan("");
  EXPECT_THROW(encodeProfile(profile), EncodingError);
}

// A minimal valid document, edited per case.
nlohmann::json minimalDocument() {
  return nlohmann::json::parse(R"({
    "name": "Old", "capturedAt": "2024-12-31T23:59:59Z",
    "placements": [{"app": "Mail", "title": "Inbox", "capturedWindowId": 3, "appOrdinal": 1,
                    "displayUUID": "D1", "spaceOrdinal": 2,
                    "normalizedFrame": {"x": 0, "y": 0.5, "w": 1, "h": 0.5}}]
  })");
}

struct VersionCase {
  std::string description;
  std::optional<std::int64_t> version;
  std::optional<bool> autoRestore;
  std::int64_t expectedVersion;
  bool expectedAutoRestore;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.description; }

class ProfileVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ProfileVersionTest, ReadsVersionAndAutomaticApplyFlag) {
  const auto& c = GetParam();
  auto document = minimalDocument();
  if (c.version) document["version"] = *c.version;
  if (c.autoRestore) document["autoRestoreEnabled"] = *c.autoRestore;
  const auto profile = decodeProfile(document.dump());
  EXPECT_EQ(profile.version, c.expectedVersion);
  EXPECT_EQ(profile.autoRestoreEnabled, c.expectedAutoRestore);
  // A version is kept as read: writing it again does not upgrade it.
  EXPECT_EQ(decodeProfile(encodeProfile(profile)).version, c.expectedVersion);
}

INSTANTIATE_TEST_SUITE_P(Versions, ProfileVersionTest,
                         ::testing::ValuesIn(std::vector<VersionCase>{
                             {"NoVersionIgnoresFlag", std::nullopt, true, 1, false},
                             {"Version1IgnoresFlag", 1, true, 1, false},
                             {"Version2WithoutFlagIsOff", 2, std::nullopt, 2, false},
                             {"Version2WithFlag", 2, true, 2, true},
                             {"HigherVersionReadLike2", 3, true, 3, true},
                         }),
                         [](const auto& row) { return row.param.description; });

TEST(ProfileJsonTest, MissingDisplayLayoutsReadAsEmptyAndPlacementsDecide) {
  const auto profile = decodeProfile(minimalDocument().dump());
  EXPECT_TRUE(profile.displayLayouts.empty());
  EXPECT_EQ(profile.displaySignature(), "D1");
  EXPECT_EQ(profile.spaceCountsByDisplay().at("D1"), 2);
}

TEST(ProfileJsonTest, UnknownKeysAreIgnoredEverywhere) {
  auto document = minimalDocument();
  document["futureFeature"] = {1, 2, 3};
  document["placements"][0]["zOrder"] = 4;
  document["placements"][0]["normalizedFrame"]["depth"] = 1;
  EXPECT_EQ(decodeProfile(document.dump()), decodeProfile(minimalDocument().dump()));
}

struct DecodingCase {
  std::string description;
  std::function<void(nlohmann::json&)> edit;
};

void PrintTo(const DecodingCase& c, std::ostream* os) { *os << c.description; }

class ProfileDecodingErrorTest : public ::testing::TestWithParam<DecodingCase> {};

TEST_P(ProfileDecodingErrorTest, RefusesTheWholeDocument) {
  auto document = minimalDocument();
  GetParam().edit(document);
  EXPECT_THROW(decodeProfile(document.dump()), DecodingError);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ProfileDecodingErrorTest,
    ::testing::ValuesIn(std::vector<DecodingCase>{
        {"MissingName", [](auto& d) { d.erase("name"); }},
        {"MissingPlacements", [](auto& d) { d.erase("placements"); }},
        {"MissingDate", [](auto& d) { d.erase("capturedAt"); }},
        {"UnreadableDate", [](auto& d) { d["capturedAt"] = "1 March 2025"; }},
        {"ImpossibleDate", [](auto& d) { d["capturedAt"] = "2025-02-30T10:00:00Z"; }},
        {"DateWithoutZone", [](auto& d) { d["capturedAt"] = "2025-03-01T09:30:00"; }},
        {"NameNotString", [](auto& d) { d["name"] = 7; }},
        {"VersionNotInteger", [](auto& d) { d["version"] = "2"; }},
        {"VersionFraction", [](auto& d) { d["version"] = 2.5; }},
        {"FlagNotBoolean",
         [](auto& d) {
           d["version"] = 2;
           d["autoRestoreEnabled"] = "yes";
         }},
        {"UpperCaseWindowIdKey",
         [](auto& d) {
           auto& p = d["placements"][0];
           p["capturedWindowID"] = p["capturedWindowId"];
           p.erase("capturedWindowId");
         }},
        {"FrameKeyMissing", [](auto& d) { d["placements"][0]["normalizedFrame"].erase("h"); }},
        {"FrameValueString", [](auto& d) { d["placements"][0]["normalizedFrame"]["x"] = "0"; }},
        {"PlacementNotObject", [](auto& d) { d["placements"][0] = 1; }},
        {"DisplayMissingCount",
         [](auto& d) {
           d["displayLayouts"] = {{{"uuid", "D1"}}};
         }},
        {"DisplayLayoutsNotArray",
         [](auto& d) {
           d["displayLayouts"] = {{"uuid", "D1"}};
         }},
        {"OptionalOfWrongType", [](auto& d) { d["placements"][0]["bundleIdentifier"] = 5; }},
        {"WindowStatesNotObject", [](auto& d) { d["placements"][0]["windowStates"] = true; }},
        {"WindowStateNotBoolean",
         [](auto& d) {
           d["placements"][0]["windowStates"] = {{"minimized", "yes"}};
         }},
        {"TopLevelArray", [](auto& d) { d = nlohmann::json::array({d}); }},
    }),
    [](const auto& row) { return row.param.description; });

TEST(ProfileJsonTest, MalformedJsonIsADecodingError) {
  EXPECT_THROW(decodeProfile("{\"name\": "), DecodingError);
  EXPECT_THROW(decodeProfile(""), DecodingError);
}

// Every date a four-digit year can write reads back as itself, far outside the years a
// nanosecond clock can count (about 1677 to 2262).
TEST(InternetDateTimeTest, EveryWritableDateRoundTrips) {
  const struct {
    const char* text;
    std::int64_t secondsSince1970;
  } cases[] = {
      {"0001-01-01T00:00:00Z", -62'135'596'800}, {"1677-09-21T00:12:43Z", -9'223'372'037},
      {"1677-09-21T00:00:00Z", -9'223'372'800},  {"1970-01-01T00:00:00Z", 0},
      {"2262-04-11T23:47:16Z", 9'223'372'036},   {"2262-04-12T00:00:00Z", 9'223'372'800},
      {"2500-01-01T00:00:00Z", 16'725'225'600},  {"9999-12-31T23:59:59Z", 253'402'300'799},
      {"0000-01-01T00:00:00Z", -62'167'219'200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto time = parseInternetDateTime(c.text);
    ASSERT_TRUE(time);
    EXPECT_EQ(floor<seconds>(time->time_since_epoch()).count(), c.secondsSince1970);
    EXPECT_EQ(formatInternetDateTime(*time), c.text);

    StowmereProfile profile = fullProfile();
    profile.capturedAt = *time;
    const StowmereProfile read = decodeProfile(encodeProfile(profile));
    EXPECT_EQ(read, profile);
    EXPECT_THAT(encodeProfile(read), HasSubstr(std::string("\"capturedAt\": \"") + c.text));
  }
}

// A date whose UTC moment no four-digit year can write is refused, never written back altered.
TEST(InternetDateTimeTest, DatesBeyondWhatCanBeWrittenBackAreRefused) {
  for (const char* text : {"0000-01-01T00:00:00+00:01", "9999-12-31T23:59:59-00:01"}) {
    EXPECT_FALSE(parseInternetDateTime(text)) << text;
    nlohmann::json document = profileToJson(fullProfile());
    document["capturedAt"] = text;
    EXPECT_THROW(decodeProfile(document.dump()), DecodingError) << text;
  }
  StowmereProfile profile = fullProfile();
  profile.capturedAt = Timestamp(sys_days{year{10000} / January / 1}.time_since_epoch());
  EXPECT_THROW(encodeProfile(profile), EncodingError);
}

TEST(InternetDateTimeTest, ReadsZonesAndFractionsAndWritesWholeSecondsInUtc) {
  EXPECT_EQ(formatInternetDateTime(at("2025-03-01T10:30:00+01:00")), "2025-03-01T09:30:00Z");
  EXPECT_EQ(formatInternetDateTime(at("2025-03-01T09:30:00.999Z")), "2025-03-01T09:30:00Z");
  EXPECT_EQ(formatInternetDateTime(at("1969-12-31T23:59:59.5Z")), "1969-12-31T23:59:59Z");
  EXPECT_EQ(at("2025-03-01T09:30:00.250Z") - at("2025-03-01T09:30:00Z"), milliseconds(250));
  for (const char* bad :
       {"2025-03-01 09:30:00Z", "2025-13-01T09:30:00Z", "2025-03-01T24:00:00Z",
        "2025-03-01T09:30:00Zjunk", "2025-03-01T09:30:00+0100", "2025-03-01T09:30:00.Z"}) {
    EXPECT_FALSE(parseInternetDateTime(bad)) << bad;
  }
}

}  // namespace
}  // namespace stowmere

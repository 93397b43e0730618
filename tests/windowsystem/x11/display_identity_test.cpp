// Display identity from EDIDs and monitor names: the UUIDs layouts store, which must come out the
// same for the same monitor and differ between monitors.

#include "windowsystem/x11/display_identity.h"

#include <gtest/gtest.h>
#include <regex>

namespace stowmere::x11 {
namespace {

// A 128-byte EDID with the given identity and, optionally, a monitor-name descriptor in the
// third of the four descriptor slots.
std::vector<std::uint8_t> edidBlock(const std::string& manufacturer, std::uint16_t product,
                                    std::uint32_t serial, const std::string& monitorName = "") {
  std::vector<std::uint8_t> edid(128, 0);
  const std::uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  std::copy(std::begin(header), std::end(header), edid.begin());
  const unsigned packed = ((manufacturer[0] - 'A' + 1) << 10) | ((manufacturer[1] - 'A' + 1) << 5) |
                          (manufacturer[2] - 'A' + 1);
  edid[8] = static_cast<std::uint8_t>(packed >> 8);
  edid[9] = static_cast<std::uint8_t>(packed & 0xFF);
  edid[10] = static_cast<std::uint8_t>(product & 0xFF);
  edid[11] = static_cast<std::uint8_t>(product >> 8);
  for (int i = 0; i < 4; ++i) edid[12 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
  // A serial-number descriptor (0xFF) first, so the parser has to look for the right tag.
  edid[54 + 3] = 0xFF;
  if (!monitorName.empty()) {
    auto* d = &edid[54 + 2 * 18];
    d[3] = 0xFC;
    std::string text = monitorName + "\n";
    text.resize(13, ' ');
    std::copy(text.begin(), text.end(), d + 5);
  }
  return edid;
}

TEST(EdidTest, ReadsManufacturerProductSerialAndMonitorName) {
  const auto edid = edidBlock("DEL", 0xA0B1, 0x01020304, "DELL U2720Q");
  const auto identity = parseEdid(edid);
  ASSERT_TRUE(identity);
  EXPECT_EQ(*identity, (EdidIdentity{"DEL", 0xA0B1, 0x01020304, "DELL U2720Q"}));
}

TEST(EdidTest, NameDescriptorIsOptionalAndBlocksThatAreNoEdidAreRefused) {
  const auto unnamed = parseEdid(edidBlock("ABC", 1, 0));
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->monitorName, std::nullopt);

  auto badHeader = edidBlock("ABC", 1, 0);
  badHeader[1] = 0;
  EXPECT_EQ(parseEdid(badHeader), std::nullopt);
  const auto full = edidBlock("ABC", 1, 0);
  EXPECT_EQ(parseEdid(std::span(full.data(), 127)), std::nullopt);
}

TEST(DisplayUuidTest, IsVersion5OfTheNameInUpperCaseWithDashes) {
  // Expected values from Python's uuid.uuid5 with the same namespace, an independent SHA-1.
  struct Case {
    std::string name, uuid;
  };
  for (const auto& c :
       {Case{"edid:DEL:A0B1:01020304", "4C225691-C67B-5FC6-B58F-D98C8EEB7D7A"},
        Case{"output:L", "A1C20192-8DBE-573A-9373-6EFC0601A68D"},
        Case{"edid:ABC:0001:00000000@HDMI-1", "95C99E65-43A5-5EE3-9734-E5F945FC53C7"}}) {
    EXPECT_EQ(nameBasedUuid(c.name), c.uuid) << c.name;
  }
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  EXPECT_TRUE(std::regex_match(nameBasedUuid(""), form));
}

TEST(DisplayIdentityTest, UuidsFollowTheMonitorAndTellIdenticalOnesApart) {
  const auto withSerial = parseEdid(edidBlock("DEL", 0xA0B1, 0x01020304, "DELL U2720Q"));
  const auto noSerial = parseEdid(edidBlock("ABC", 1, 0));
  const auto uuidOf = [](DisplaySource source) { return identifyDisplay(source).uuid; };

  // A monitor with a serial number is the same display on any connector, under any name.
  EXPECT_EQ(uuidOf({"L", "HDMI-1", withSerial}), "4C225691-C67B-5FC6-B58F-D98C8EEB7D7A");
  EXPECT_EQ(uuidOf({"R", "DP-2", withSerial}), uuidOf({"L", "HDMI-1", withSerial}));
  // Two of one model without serial numbers: distinct, each stable on its connector.
  EXPECT_EQ(uuidOf({"A", "HDMI-1", noSerial}), "95C99E65-43A5-5EE3-9734-E5F945FC53C7");
  EXPECT_NE(uuidOf({"A", "HDMI-1", noSerial}), uuidOf({"B", "HDMI-2", noSerial}));
  EXPECT_EQ(uuidOf({"B", "HDMI-1", noSerial}), uuidOf({"A", "HDMI-1", noSerial}));
  // Without an EDID, the monitor's name.
  EXPECT_EQ(uuidOf({"L", "screen", std::nullopt}), "A1C20192-8DBE-573A-9373-6EFC0601A68D");
  EXPECT_NE(uuidOf({"R", "", std::nullopt}), uuidOf({"L", "", std::nullopt}));
  // Different models never share one.
  EXPECT_NE(uuidOf({"L", "HDMI-1", withSerial}), uuidOf({"L", "HDMI-1", noSerial}));
}

TEST(DisplayIdentityTest, NameComesFromTheEdidElseTheMonitor) {
  EXPECT_EQ(identifyDisplay({"L", "HDMI-1", parseEdid(edidBlock("DEL", 2, 3, "DELL U2720Q"))}).name,
            "DELL U2720Q");
  EXPECT_EQ(identifyDisplay({"L", "HDMI-1", parseEdid(edidBlock("DEL", 2, 3))}).name, "L");
  EXPECT_EQ(identifyDisplay({"R", "", std::nullopt}).name, "R");
}

}  // namespace
}  // namespace stowmere::x11

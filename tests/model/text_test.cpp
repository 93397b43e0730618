// URLs and folded titles: how Finder folders and window titles are compared.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "model/text_folding.h"
#include "model/url.h"

namespace stowmere {
namespace {

TEST(UrlTest, ReadsTheParts) {
  const struct {
    std::string text;
    bool parses;
    std::string scheme;
    std::optional<std::string> host;
    std::optional<std::string> userInfo;
    std::string path;
  } cases[] = {
      {"file:///Users/ana/My%20Files/", true, "file", "", std::nullopt, "/Users/ana/My Files/"},
      {"FILE://localhost/tmp", true, "file", "localhost", std::nullopt, "/tmp"},
      {"file://server.example/share", true, "file", "server.example", std::nullopt, "/share"},
      {"file://bob:secret@host/x", true, "file", "host", "bob:secret", "/x"},
      {"file:/tmp/x", true, "file", std::nullopt, std::nullopt, "/tmp/x"},
      {"https://example.com/a", true, "https", "example.com", std::nullopt, "/a"},
      {"not a url", false, "", std::nullopt, std::nullopt, ""},
      {"", false, "", std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto url = Url::parse(c.text);
    ASSERT_EQ(url.has_value(), c.parses) << c.text;
    if (!url) continue;
    EXPECT_EQ(url->absoluteString, c.text);
    EXPECT_EQ(url->scheme, c.scheme) << c.text;
    EXPECT_EQ(url->host, c.host) << c.text;
    EXPECT_EQ(url->userInfo, c.userInfo) << c.text;
    EXPECT_EQ(url->path, c.path) << c.text;
  }
  EXPECT_TRUE(Url::parse("file:///x")->isFileURL());
  EXPECT_FALSE(Url::parse("https://x/")->isFileURL());
}

// A web address's port, query and fragment are told apart from their absence, also when they are
// empty: a bare ":" or "?" still changes the address.
TEST(UrlTest, ReadsPortQueryAndFragment) {
  using Part = std::optional<std::string>;
  const struct {
    std::string text;
    Part port, query, fragment;
  } cases[] = {
      {"https://example.com/a", std::nullopt, std::nullopt, std::nullopt},
      {"https://example.com:443/a", "443", std::nullopt, std::nullopt},
      {"https://example.com:/a", "", std::nullopt, std::nullopt},
      {"https://example.com/a?b=1", std::nullopt, "b=1", std::nullopt},
      {"https://example.com/a?", std::nullopt, "", std::nullopt},
      {"https://example.com/a#top", std::nullopt, std::nullopt, "top"},
      {"https://example.com/a#", std::nullopt, std::nullopt, ""},
      {"https://example.com:8443/a?b#c", "8443", "b", "c"},
  };
  for (const auto& c : cases) {
    const auto url = Url::parse(c.text);
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->port, c.port) << c.text;
    EXPECT_EQ(url->query, c.query) << c.text;
    EXPECT_EQ(url->fragment, c.fragment) << c.text;
    EXPECT_EQ(url->path, "/a") << c.text;
  }
}

TEST(UrlTest, NormalizedStringsAndFileUrls) {
  EXPECT_EQ(normalizedURLString("file:///a/"), "file:///a/");
  EXPECT_EQ(normalizedURLString("not a url"), "not a url");
  EXPECT_EQ(fileURLString("/Users/ana/My Files/Ünïcode"),
            "file:///Users/ana/My%20Files/%C3%9Cn%C3%AFcode");
  EXPECT_EQ(Url::parse(fileURLString("/a b/c%d/"))->path, "/a b/c%d/");
}

TEST(StandardizedFileURLTest, ResolvesDotSegmentsAndRejectsOtherSchemes) {
  EXPECT_EQ(standardizedFileURLString("file:///Users/a/b/../c/./"), "file:///Users/a/c/");
  EXPECT_EQ(standardizedFileURLString("file:///Users/My%20Files/"), "file:///Users/My%20Files/");
  EXPECT_EQ(standardizedFileURLString("https://example.com/a"), std::nullopt);
  EXPECT_EQ(standardizedFileURLString("not a url"), std::nullopt);
}

TEST(FoldedTitleTest, IgnoresCaseAccentsAndSurroundingSpace) {
  EXPECT_EQ(foldedTitle("  Projécts \n"), foldedTitle("projects"));
  EXPECT_EQ(foldedTitle("STRASSE"), foldedTitle("straße"));
  EXPECT_EQ(foldedTitle("Cafe\u0301"), foldedTitle("CAFÉ"));
  EXPECT_NE(foldedTitle("Projects"), foldedTitle("Project"));
  EXPECT_EQ(foldedTitle("資料"), "資料");
}

// What applications set as their titles isn't always UTF-8; what is kept always is.
TEST(ValidUTF8Test, KeepsUTF8AndReplacesWhatIsNot) {
  struct Case {
    std::string text, expected;
  };
  for (const auto& [text, expected] : std::vector<Case>{
           {"", ""},
           {"Café · 資料 😀", "Café · 資料 😀"},
           {"Caf\xe9", "Caf\uFFFD"},                  // Latin-1 é
           {"a\xc3", "a\uFFFD"},                      // cut off in a sequence
           {"\xed\xa0\x80x", "\uFFFD\uFFFD\uFFFDx"},  // an encoded surrogate
           {std::string("a\0b", 3), std::string("a\0b", 3)},
       }) {
    SCOPED_TRACE(text);
    EXPECT_EQ(validUTF8(text), expected);
  }
  EXPECT_EQ(utf8FromLatin1("Caf\xe9 \xa9 ok"), "Café © ok");
}

// A layout's name goes into the agent's log: whatever it holds, it stays on its own line and
// can't reach the terminal as a control sequence.
TEST(LoggableTextTest, EscapesWhatCouldForgeOrGarbleALogLine) {
  struct Case {
    std::string text, expected;
  };
  for (const auto& [text, expected] : std::vector<Case>{
           {"Work · 資料 😀", "Work · 資料 😀"},
           {"Work\nstowmere [Agent] request: apply “Home”",
            "Work\\x0astowmere [Agent] request: apply “Home”"},
           {"a\r\tb", "a\\x0d\\x09b"},
           {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
           {std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
           {"next\u0085line\u2028", "next\\u0085line\\u2028"},  // C1 NEL, line separator
           {"Caf\xe9", "Caf\uFFFD"},
           // A backslash is escaped too, so that a written escape can't pass for one made here.
           {"C:\\x0a", "C:\\\\x0a"},
       }) {
    SCOPED_TRACE(text);
    const auto escaped = loggableText(text);
    EXPECT_EQ(escaped, expected);
    EXPECT_EQ(escaped.find_first_of(std::string("\n\r\x1b\0", 4)), std::string::npos);
  }
}

}  // namespace
}  // namespace stowmere

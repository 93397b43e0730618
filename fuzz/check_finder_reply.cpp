/*
 * Builds a scripted Finder reply and a set of Finder windows from raw bytes, then checks what the
 * window-document provider and finderFolderMap make of them. ByteReader is read in a fixed order
 * (reply first, then windows), so the same bytes always rebuild the same case. ScriptedFinder
 * implements AppleScriptRunning by returning that reply on every run and counting runs.
 * checkDocuments judges the provider's documents, or its error, against the reply. checkFolderMap
 * then checks which window received which folder and how often Finder was asked.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "capture/finder_window_documents.h"
#include "checks.h"
#include "guarded.h"
#include "model/url.h"

namespace stowmere::fuzz {
namespace {

// Reads the fuzzer's bytes as the parts of a reply; past the end every read is zero or empty.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  // Returns the next byte and advances; once pos_ reaches the end it returns 0 without advancing,
  // so short input never fails a read.
  std::uint8_t byte() {
    return pos_ < bytes_.size() ? static_cast<std::uint8_t>(bytes_[pos_++]) : 0;
  }
  std::int32_t int32() {
    std::uint32_t value = 0;
    // Big-endian assembly: bytes 01 02 03 04 give 0x01020304, and missing bytes read as 0, so a
    // two-byte tail AB CD gives 0xABCD0000.
    for (int i = 0; i < 4; ++i) value = (value << 8) | byte();
    std::int32_t result;
    // Copying the bits reinterprets the unsigned value as signed, so bytes FF FF FF FF give -1.
    std::memcpy(&result, &value, sizeof result);
    return result;
  }
  std::string text() {
    // The first byte is the length, clamped to what remains: a length byte of 200 with 5 bytes
    // left yields those 5 bytes and leaves pos_ at the end.
    const std::size_t length = std::min<std::size_t>(byte(), bytes_.size() - pos_);
    std::string result(bytes_.substr(pos_, length));
    pos_ += length;
    return result;
  }

 private:
  std::string_view bytes_;
  // Never exceeds bytes_.size(), because byte() stops at the end and text() clamps; this keeps the
  // subtraction in text() from wrapping.
  std::size_t pos_ = 0;
};

// One element: a string, an integer, a missing value, any mix of string and integer forms, or a
// list of further elements.
AppleEventDescriptor descriptor(ByteReader& reader, int depth) {
  // The kind is the byte modulo 5, so 4, 9, 14 and so on all build a list.
  switch (reader.byte() % 5) {
    case 0: return AppleEventDescriptor::string(reader.text());
    case 1: return AppleEventDescriptor::integer(reader.int32());
    case 2: return {};
    case 3: {
      // Reading the text into a local first fixes that its bytes come before the integer's.
      auto text = reader.text();
      return {std::move(text), reader.int32(), {}};
    }
    default: {
      std::vector<AppleEventDescriptor> items;
      // Lists at depth 3 are always empty and others hold 0 to 7 items, which bounds the tree and
      // the work per input.
      const int count = depth < 3 ? reader.byte() % 8 : 0;
      for (int i = 0; i < count; ++i) items.push_back(descriptor(reader, depth + 1));
      return AppleEventDescriptor::list(std::move(items));
    }
  }
}

// Answers the window script with the reply the bytes describe, counting how often it is asked.
class ScriptedFinder final : public AppleScriptRunning {
 public:
  explicit ScriptedFinder(std::variant<AppleEventDescriptor, AppleScriptFailure> reply)
      : reply_(std::move(reply)) {}
  // Ignores the script text and returns the same reply each time; runs lets checkFolderMap see
  // whether Finder was asked at all, or more than once.
  std::variant<AppleEventDescriptor, AppleScriptFailure> run(const std::string&) override {
    ++runs;
    return reply_;
  }
  int runs = 0;

 private:
  std::variant<AppleEventDescriptor, AppleScriptFailure> reply_;
};

std::variant<AppleEventDescriptor, AppleScriptFailure> reply(ByteReader& reader) {
  // Byte values 0 to 2 give failures: 0 an execution failure numbered -1743, which checkDocuments
  // expects as the permission case; 1 a script that could not be created; 2 an execution failure
  // with any number. Values 3 to 7 give a list of 0 to 15 window descriptors.
  switch (reader.byte() % 8) {
    case 0: return AppleScriptFailure{AppleScriptFailure::Kind::executionFailed, -1743};
    case 1: return AppleScriptFailure{AppleScriptFailure::Kind::scriptNotCreated, std::nullopt};
    case 2: return AppleScriptFailure{AppleScriptFailure::Kind::executionFailed, reader.int32()};
    default: {
      std::vector<AppleEventDescriptor> windows;
      const int count = reader.byte() % 16;
      for (int i = 0; i < count; ++i) windows.push_back(descriptor(reader, 0));
      return AppleEventDescriptor::list(std::move(windows));
    }
  }
}

// The windows the window system sees: some say their folder, some don't.
std::vector<ManagedWindow> finderWindows(ByteReader& reader) {
  std::vector<ManagedWindow> windows;
  // Zero to four windows with ids 1 to count; checkFolderMap's id range test relies on this
  // numbering.
  const int count = reader.byte() % 5;
  for (int i = 0; i < count; ++i) {
    ManagedWindow window;
    window.id = i + 1;
    window.app = "Finder";
    window.title = reader.text();
    // % keeps the sign of a negative int32, so each coordinate lies between -3999 and 3999.
    window.frame = {
        static_cast<double>(reader.int32() % 4000), static_cast<double>(reader.int32() % 4000),
        static_cast<double>(reader.int32() % 4000), static_cast<double>(reader.int32() % 4000)};
    // An odd flag byte gives the window a document URL from the next text; an even one leaves it
    // without.
    if (reader.byte() % 2) window.documentURL = reader.text();
    windows.push_back(std::move(window));
  }
  return windows;
}

// Runs the provider once. A thrown StowmereError is accepted only for a failure reply and only
// with the expected case. A list reply must yield at most one document per item, in item order,
// each with a file URL and a finite frame of positive size.
Finding checkDocuments(const std::variant<AppleEventDescriptor, AppleScriptFailure>& answer) {
  ScriptedFinder finder(answer);
  AppleScriptFinderWindowDocumentProvider provider(finder);
  std::vector<FinderWindowDocument> documents;
  try {
    documents = provider.finderWindowDocuments();
  } catch (const StowmereError& error) {
    const auto* failure = std::get_if<AppleScriptFailure>(&answer);
    // A list reply that still throws is a finding, not an expected failure.
    if (failure == nullptr) return std::string("a reply was taken for a failure: ") + error.what();
    // Only executionFailed with number -1743 counts as a refusal; every other failure, including
    // scriptNotCreated, must become finderFolderReadFailed.
    const bool refused =
        failure->kind == AppleScriptFailure::Kind::executionFailed && failure->errorNumber == -1743;
    const auto expected = refused ? StowmereError::Case::finderAutomationPermissionMissing
                                  : StowmereError::Case::finderFolderReadFailed;
    if (error.errorCase() != expected) {
      return std::string("Finder's failure was mapped to the wrong error: ") + error.what();
    }
    return std::nullopt;
  }
  const auto* list = std::get_if<AppleEventDescriptor>(&answer);
  // Reaching here with a failure reply means the provider returned documents (even an empty
  // vector) instead of throwing.
  if (list == nullptr) return std::string("a failed script gave documents");
  if (documents.size() > list->items.size()) return std::string("more documents than windows");

  // Each document comes from the next usable item, in Finder's order, with its title and URL.
  std::size_t next = 0;
  for (const auto& document : documents) {
    bool described = false;
    // next only moves forward, so documents must follow item order. An item matches only if it has
    // more than five parts and its first two string forms equal the title and URL. Example: items
    // titled x then y with documents [y, x]: y consumes both items, so x finds nothing and is a
    // finding.
    while (!described && next < list->items.size()) {
      const auto& item = list->items[next++];
      described = item.items.size() > 5 && item.items[0].stringValue == document.title &&
                  item.items[1].stringValue == document.documentURL;
    }
    if (!described) return "a document no item describes: " + document.title;
    const auto url = Url::parse(document.documentURL);
    if (!url || !url->isFileURL()) return "a document that is no file URL: " + document.documentURL;
    const auto& f = document.frame;
    // !(w > 0) also rejects NaN, which fails every comparison; the isfinite tests reject
    // infinities.
    if (!std::isfinite(f.x) || !std::isfinite(f.y) || !(f.w > 0) || !(f.h > 0) ||
        !std::isfinite(f.w) || !std::isfinite(f.h)) {
      return std::string("a document frame without a positive size");
    }
  }
  return std::nullopt;
}

// Windows that have their own folder must keep it. If every window has one, Finder must not be
// asked at all; otherwise Finder is asked at most once. Each window that lacks a folder must get
// one that Finder reported, keyed by an existing window id.
Finding checkFolderMap(const std::variant<AppleEventDescriptor, AppleScriptFailure>& answer,
                       const std::vector<ManagedWindow>& windows) {
  ScriptedFinder finder(answer);
  AppleScriptFinderWindowDocumentProvider provider(finder);
  // Cleared once any window lacks its own folder; this decides whether a thrown failure or a
  // Finder run is acceptable.
  bool everyFolderKnown = true;
  for (const auto& window : windows) {
    const auto own = ownFolderURL(window);
    if (own && *own != *window.documentURL) return "a window's own folder changed: " + *own;
    if (!own) everyFolderKnown = false;
  }
  std::map<std::int64_t, std::string> folders;
  try {
    folders = finderFolderMap(windows, provider);
  } catch (const StowmereError&) {
    if (everyFolderKnown) return std::string("a failure although every folder was known");
    return std::nullopt;
  }
  if (finder.runs > 1) return std::string("Finder was asked more than once");
  if (everyFolderKnown && (finder.runs != 0 || !folders.empty())) {
    return std::string("Finder was asked although every window knew its folder");
  }
  if (everyFolderKnown) return std::nullopt;
  std::vector<std::string> reported;
  // Collects the second part's string form from each item with at least two parts. A failure reply
  // leaves this empty, so any folder then given to a window lacking one is a finding.
  if (const auto* list = std::get_if<AppleEventDescriptor>(&answer)) {
    for (const auto& item : list->items) {
      if (item.items.size() > 1 && item.items[1].stringValue) {
        reported.push_back(*item.items[1].stringValue);
      }
    }
  }
  for (const auto& window : windows) {
    const auto folder = folders.find(window.id);
    const auto own = ownFolderURL(window);
    // A window's own folder wins wherever the map is used; the matcher may still pair such a
    // window with a document by title when its folder is not among them.
    if (own) continue;
    if (folder == folders.end()) return std::string("a window was left without a folder");
    if (std::find(reported.begin(), reported.end(), folder->second) == reported.end()) {
      return "a folder Finder did not report: " + folder->second;
    }
  }
  // Ids must name a window from finderWindows, which numbers them 1 to windows.size(); with 3
  // windows, a folder keyed 4 is a finding.
  for (const auto& [id, folder] : folders) {
    if (id < 1 || id > static_cast<std::int64_t>(windows.size())) {
      return "a folder for a window that doesn't exist: " + std::to_string(id);
    }
  }
  return std::nullopt;
}

}  // namespace

Finding checkFinderReply(std::string_view input) {
  return guarded([&]() -> Finding {
    ByteReader reader(input);
    const auto answer = reply(reader);
    const auto windows = finderWindows(reader);
    if (auto finding = checkDocuments(answer)) return finding;
    return checkFolderMap(answer, windows);
  });
}

}  // namespace stowmere::fuzz

/*
 * Builds accessibility trees from JSON screen descriptions and answers the accessibility port from
 * whichever screen the clock says is shown. showAt has a ScreenBuilder turn each application's
 * element into Node objects, all owned by nodes_ for the fake's whole life, so a handle to an old
 * screen's node never dangles. current picks the latest screen whose start has passed; attribute,
 * actionNames and performAction answer from a node only while its screen is current, and record
 * the read or action before that check. A handle holds its node's address, which is its identity
 * and hash.
 */
#include "platform/testing/fake_accessibility_elements.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace stowmere {

// The screen pointer is what tells a stale element from a live one: it is compared with current on
// every call.
struct FakeAccessibilityElements::Node {
  std::string name;
  const Screen* screen = nullptr;
  std::map<std::string, AccessibilityValue> values;  // every attribute but the element lists
  std::map<std::string, std::vector<const Node*>> lists;
  std::vector<std::string> actionNames;
  std::int32_t pressResult = 0;
};

namespace {

// Two references are the same element only when both are FakeReference and hold the same node, so
// an element reached through a "same" entry equals the one it names.
struct FakeReference final : AccessibilityElement::Reference {
  explicit FakeReference(const void* target) : node(target) {}
  bool isSameElement(const Reference& other) const override {
    const auto* fake = dynamic_cast<const FakeReference*>(&other);
    return fake && fake->node == node;
  }
  std::size_t hash() const override { return std::hash<const void*>()(node); }
  const void* node;
};

// A pair of numbers becomes a size only under "AXSize" and a point under any other key; a lone
// non-integer number, null or an object gives nothing.
std::optional<AccessibilityValue> plainValue(const std::string& name, const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_array() && value.size() == 2 && value[0].is_number() && value[1].is_number()) {
    const double first = value[0].get<double>(), second = value[1].get<double>();
    if (name == "AXSize") return AccessibilitySize{first, second};
    return AccessibilityPoint{first, second};
  }
  return std::nullopt;
}

// An empty array passes too, since all_of holds for no items; build checks for emptiness on its
// own.
bool isElementList(const nlohmann::json& value) {
  return value.is_array() &&
         std::all_of(value.begin(), value.end(),
                     [](const nlohmann::json& item) { return item.is_object(); });
}

}  // namespace

// Builds the elements of one screen, depth first, so default names follow the document's order.
class FakeAccessibilityElements::ScreenBuilder {
 public:
  ScreenBuilder(std::vector<std::unique_ptr<Node>>& nodes, const Screen* screen)
      : nodes_(nodes), screen_(screen) {}

  // The node joins nodes_ before its children are built. counter_ advances for every node, named
  // or not, so a root named "win" uses 0 and its first unnamed child becomes "#1". A name used
  // twice leaves named_ pointing at the later node.
  const Node* build(const nlohmann::json& description) {
    Node& node = *nodes_.emplace_back(std::make_unique<Node>());
    node.screen = screen_;
    node.name = description.value("name", "#" + std::to_string(counter_++));
    named_[node.name] = &node;
    for (const auto& [key, value] : description.items()) {
      if (key == "name") continue;
      if (key == "actions") {
        node.actionNames = value.get<std::vector<std::string>>();
      } else if (key == "pressResult") {
        node.pressResult = value.get<std::int32_t>();
      } else if (isElementList(value) && !value.empty()) {
        auto& list = node.lists[key];
        for (const auto& item : value) addToList(list, item);
      } else if (auto plain = plainValue(key, value)) {
        node.values.emplace(key, std::move(*plain));
      } else if (value.is_array()) {
        node.lists[key];  // an empty list
      } else {
        throw std::invalid_argument("unsupported value for " + key + " of " + node.name);
      }
    }
    return &node;
  }

  // "same" references may point forward; they are resolved once the whole screen is built.
  void resolve() {
    // Each resolved node goes into the slot its placeholder null reserved. Names resolve only
    // within this screen, and an unknown name throws before the screen is added.
    for (const auto& [list, position, name] : pendingSame_) {
      const auto found = named_.find(name);
      if (found == named_.end()) throw std::invalid_argument("no element named " + name);
      (*list)[position] = found->second;
    }
  }

 private:
  void addToList(std::vector<const Node*>& list, const nlohmann::json& item) {
    if (item.contains("same")) {
      // The list and index are kept rather than an element's address, since later push_backs may
      // reallocate the vector.
      pendingSame_.push_back({&list, list.size(), item["same"].get<std::string>()});
      list.push_back(nullptr);
    } else if (item.contains("repeat")) {
      // A count of zero or less adds nothing; each copy is built anew, so copies are distinct
      // nodes with their own default names.
      const auto copies = item["repeat"].get<int>();
      for (int i = 0; i < copies; ++i) list.push_back(build(item["element"]));
    } else {
      list.push_back(build(item));
    }
  }

  struct Pending {
    std::vector<const Node*>* list;
    std::size_t position;
    std::string name;
  };
  std::vector<std::unique_ptr<Node>>& nodes_;
  const Screen* screen_;
  int counter_ = 0;
  std::map<std::string, const Node*> named_;
  std::vector<Pending> pendingSame_;
};

FakeAccessibilityElements::FakeAccessibilityElements(const Clock& clock) : clock_(clock) {}
FakeAccessibilityElements::~FakeAccessibilityElements() = default;

void FakeAccessibilityElements::show(const nlohmann::json& screen) { showAt(clock_.now(), screen); }

void FakeAccessibilityElements::showAt(MonotonicTime time, const nlohmann::json& description) {
  auto screen = std::make_unique<Screen>();
  ScreenBuilder builder(nodes_, screen.get());
  for (const auto& application : description.at("applications")) {
    screen->applications.emplace_back(application.at("bundleIdentifier").get<std::string>(),
                                      builder.build(application.at("element")));
  }
  // Resolved before the screen is stored, so a dangling "same" leaves the schedule unchanged.
  builder.resolve();
  screens_.emplace_back(time, std::move(screen));
  // stable_sort keeps screens due at the same time in the order shown, and current then takes the
  // later one because it keeps the last whose time has passed.
  std::stable_sort(screens_.begin(), screens_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

nlohmann::json FakeAccessibilityElements::load(const std::filesystem::path& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("can't read " + path.string());
  return nlohmann::json::parse(file);
}

// Null before the first screen is due; applicationElements then returns nothing and every node
// counts as stale.
const FakeAccessibilityElements::Screen* FakeAccessibilityElements::current() const {
  const Screen* shown = nullptr;
  for (const auto& [from, screen] : screens_) {
    if (from <= clock_.now()) shown = screen.get();
  }
  return shown;
}

const FakeAccessibilityElements::Node& FakeAccessibilityElements::node(
    const AccessibilityElement& element) const {
  // An element made by another port throws here instead of being read as a node.
  const auto* reference = dynamic_cast<const FakeReference*>(element.reference());
  if (!reference) throw std::invalid_argument("not an element of the fake accessibility tree");
  return *static_cast<const Node*>(reference->node);
}

AccessibilityElement FakeAccessibilityElements::elementFor(const Node& node) const {
  return AccessibilityElement(std::make_shared<FakeReference>(&node));
}

std::vector<AccessibilityElement> FakeAccessibilityElements::applicationElements(
    const std::string& bundleIdentifier) {
  std::vector<AccessibilityElement> elements;
  if (const auto* screen = current()) {
    for (const auto& [bundle, root] : screen->applications) {
      if (bundle == bundleIdentifier) elements.push_back(elementFor(*root));
    }
  }
  return elements;
}

std::optional<AccessibilityValue> FakeAccessibilityElements::attribute(
    const AccessibilityElement& element, const std::string& name) {
  const Node& n = node(element);
  // Counted before the staleness check, so reads of stale elements appear in reads too.
  ++reads[{n.name, name}];
  if (n.screen != current()) return std::nullopt;
  if (const auto value = n.values.find(name); value != n.values.end()) return value->second;
  if (const auto list = n.lists.find(name); list != n.lists.end()) {
    std::vector<AccessibilityElement> elements;
    // Each read hands out new handles, which still compare equal to earlier ones through the node
    // address.
    for (const Node* child : list->second) elements.push_back(elementFor(*child));
    return elements;
  }
  return std::nullopt;
}

std::vector<std::string> FakeAccessibilityElements::actionNames(
    const AccessibilityElement& element) {
  const Node& n = node(element);
  ++reads[{n.name, "actions"}];
  if (n.screen != current()) return {};
  return n.actionNames;
}

std::int32_t FakeAccessibilityElements::performAction(const AccessibilityElement& element,
                                                      const std::string& action) {
  const Node& n = node(element);
  // Recorded even for a stale element, which then gets invalidElementCode instead of its press
  // result.
  actions.push_back({n.name, action});
  if (n.screen != current()) return invalidElementCode;
  return n.pressResult;
}

}  // namespace stowmere

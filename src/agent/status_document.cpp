/*
 * Describes the agent to its clients in two ways. One is the desktop identity string made from the
 * window system choice. The other is the JSON status document made from the model's state, in
 * which each setup condition becomes a top-level boolean key. Absent names appear as JSON null
 * instead of being left out.
 */
#include "agent/status_document.h"

#include <filesystem>

#include "texts/status_texts.h"

namespace stowmere::agent {

std::optional<std::string> desktopIdentity(const WindowSystemChoice& choice,
                                           const EnvironmentLookup& environment) {
  if (!choice.request) return std::nullopt;
  const auto& identifier = choice.request->backend.identifier;
  // A backend that takes a path names its desktop by the absolute, lexically normal path, so
  // "./w.json" and "w.json" read from the same working folder give one identity.
  if (choice.request->backend.takesPath) {
    return identifier + ":" +
           std::filesystem::absolute(choice.request->path).lexically_normal().string();
  }
  // With DISPLAY unset the identity is just "x11:".
  if (identifier == "x11") return "x11:" + environment("DISPLAY").value_or("");
  return identifier;
}

nlohmann::json statusDocument(const AppModelState& state, const WindowSystemChoice& choice) {
  nlohmann::json displays = nlohmann::json::array();
  for (const auto& [uuid, name] : state.connectedDisplayNamesByUUID) {
    displays.push_back({{"uuid", uuid}, {"name", name}});
  }
  nlohmann::json document{{"runtimeMessage", state.runtimeMessage},
                          {"runtimeReady", state.runtimeReady},
                          {"connectedDisplayCount", state.connectedDisplayCount},
                          {"displays", std::move(displays)}};
  const auto conditions =
      texts::setupConditions(state.accessibilityTrusted, state.separateSpacesEnabled,
                          state.spaceOrderSafetyStatus == SpaceOrderSafetyStatus::stable);
  for (const auto& condition : conditions) document[condition.key] = condition.met;
  document["windowSystem"] = {
      {"identifier",
       choice.request ? nlohmann::json(choice.request->backend.identifier) : nlohmann::json()},
      {"name", choice.name() ? nlohmann::json(*choice.name()) : nlohmann::json()},
      {"reason", choice.reason}};
  // An absent text becomes JSON null, so a reader finds both the name and limitation keys either
  // way.
  const auto optional = [](const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json();
  };
  const auto& manager = state.windowManager;
  document["windowManager"] = manager
                                  ? nlohmann::json{{"name", optional(manager->name)},
                                                   {"limitation", optional(manager->limitation)}}
                                  : nlohmann::json();
  return document;
}

}  // namespace stowmere::agent

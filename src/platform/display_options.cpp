/*
 * Turns desktop settings read from the portal into DisplayOptions. displayOptionSettings names the
 * four keys to ask for and watch, and displayOptionsFrom checks each key through small typed
 * predicates. Those predicates treat a missing key or an unexpected variant type as neither true
 * nor false.
 */
#include "platform/display_options.h"

#include <charconv>
#include <vector>

namespace stowmere {
namespace {

const DesktopSettingKey kGnomeAnimations{"org.gnome.desktop.interface", "enable-animations"};
const DesktopSettingKey kPlasmaAnimationSpeed{"org.kde.kdeglobals.KDE", "AnimationDurationFactor"};
const DesktopSettingKey kContrast{"org.freedesktop.appearance", "contrast"};
const DesktopSettingKey kGnomeHighContrast{"org.gnome.desktop.a11y.interface", "high-contrast"};

// The pointer points into the map and stays valid only while `settings` is unchanged; null when
// the key is absent.
const DesktopSettingValue* find(const DesktopSettings& settings, const DesktopSettingKey& key) {
  const auto it = settings.find(key);
  return it == settings.end() ? nullptr : &it->second;
}

bool isTrue(const DesktopSettingValue* value) {
  return value != nullptr && std::holds_alternative<bool>(*value) && std::get<bool>(*value);
}

bool isFalse(const DesktopSettingValue* value) {
  return value != nullptr && std::holds_alternative<bool>(*value) && !std::get<bool>(*value);
}

// Plasma keeps its settings as text in its configuration files; portals pass them on as text or
// as numbers.
bool isZero(const DesktopSettingValue* value) {
  if (value == nullptr) return false;
  // A double 0.0 or -0.0 counts as zero; NaN doesn't.
  if (const auto* number = std::get_if<double>(value)) return *number == 0;
  if (const auto* whole = std::get_if<std::int64_t>(value)) return *whole == 0;
  if (const auto* text = std::get_if<std::string>(value)) {
    // Starts non-zero so nothing unparsed can pass as zero.
    double parsed = 1;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), parsed);
    // The whole text must parse: "0" and "0.0" count, but " 0" fails (from_chars rejects leading
    // space) and "0x" stops early.
    return error == std::errc() && end == text->data() + text->size() && parsed == 0;
  }
  return false;
}

}  // namespace

const std::vector<DesktopSettingKey>& displayOptionSettings() {
  // A function-local static, built once with thread-safe initialisation, so callers may keep the
  // reference.
  static const std::vector<DesktopSettingKey> keys = {kGnomeAnimations, kPlasmaAnimationSpeed,
                                                      kContrast, kGnomeHighContrast};
  return keys;
}

DisplayOptions displayOptionsFrom(const DesktopSettings& settings) {
  DisplayOptions options;
  // Either desktop's signal suffices, e.g. enable-animations true together with a factor of "0"
  // still reduces motion.
  options.reduceMotion =
      isFalse(find(settings, kGnomeAnimations)) || isZero(find(settings, kPlasmaAnimationSpeed));
  const auto* contrast = find(settings, kContrast);
  // Only an integer 1 counts here; a double 1.0 or the text "1" leaves this test false.
  options.reduceTransparency =
      (contrast != nullptr && std::holds_alternative<std::int64_t>(*contrast) &&
       std::get<std::int64_t>(*contrast) == 1) ||
      isTrue(find(settings, kGnomeHighContrast));
  return options;
}

}  // namespace stowmere

#pragma once

// Every user-facing text is looked up here, keyed by its English text. Values are interpolated
// after the lookup ("{}" placeholders, numbers as plain decimals), so a catalog translates the
// sentence as a whole and may move the values around.

#include <fmt/format.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace stowmere {

// A table of translations; English is built in and needs none.
class TextCatalog {
 public:
  virtual ~TextCatalog() = default;
  // The translation of an English key, or nothing to keep the English text.
  virtual std::optional<std::string> lookup(std::string_view englishKey) const = 0;
};

// Installed once by the composition root before any text is produced; null returns to English.
void installTextCatalog(std::shared_ptr<const TextCatalog> catalog);

// The text for an English key in the installed catalog's language.
std::string localizedFormat(std::string_view englishKey);

template <typename... Args>
std::string localized(std::string_view englishKey, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return localizedFormat(englishKey);
  } else {
    const std::string format = localizedFormat(englishKey);
    try {
      return fmt::vformat(format, fmt::make_format_args(args...));
    } catch (const fmt::format_error&) {
      // A translation with broken placeholders must not take the message down with it.
      return fmt::vformat(englishKey, fmt::make_format_args(args...));
    }
  }
}

}  // namespace stowmere

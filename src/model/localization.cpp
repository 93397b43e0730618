#include "model/localization.h"

#include <atomic>

namespace stowmere {
namespace {

// The one process-wide catalog: read on every lookup from any thread, replaced only at start-up.
std::atomic<std::shared_ptr<const TextCatalog>>& catalogSlot() {
  static std::atomic<std::shared_ptr<const TextCatalog>> slot;
  return slot;
}

}  // namespace

void installTextCatalog(std::shared_ptr<const TextCatalog> catalog) {
  catalogSlot().store(std::move(catalog));
}

std::string localizedFormat(std::string_view englishKey) {
  if (const auto catalog = catalogSlot().load()) {
    if (auto translated = catalog->lookup(englishKey)) return std::move(*translated);
  }
  return std::string(englishKey);
}

}  // namespace stowmere

/*
 * Serves a list of key-and-map cards to QML under one role, and decides for each new list whether
 * to reset the model or signal per-row changes. setCards compares keys in order: a different
 * sequence resets the model, and the same sequence emits dataChanged only for rows whose map
 * differs. card looks up a key, while rowCount and data expose the rows.
 */
#include "ui/qt/card_list_model.h"

#include <algorithm>

namespace stowmere::qt {

namespace {
constexpr int kCardRole = Qt::UserRole + 1;
}

void CardListModel::setCards(std::vector<Card> cards) {
  // Passing both ranges to std::equal also compares lengths, so a list that only grows or shrinks
  // counts as having different keys.
  const bool sameKeys = std::equal(cards.begin(), cards.end(), cards_.begin(), cards_.end(),
                                   [](const Card& a, const Card& b) { return a.key == b.key; });
  if (!sameKeys) {
    const bool countChanges = cards.size() != cards_.size();
    beginResetModel();
    cards_ = std::move(cards);
    endResetModel();
    if (countChanges) Q_EMIT countChanged();
    return;
  }
  for (std::size_t row = 0; row < cards.size(); ++row) {
    if (cards[row].data == cards_[row].data) continue;
    cards_[row].data = std::move(cards[row].data);
    const auto changed = index(static_cast<int>(row));
    Q_EMIT dataChanged(changed, changed, {kCardRole});
  }
}

QVariantMap CardListModel::card(const QString& key) const {
  const auto found =
      std::find_if(cards_.begin(), cards_.end(), [&](const Card& card) { return card.key == key; });
  return found == cards_.end() ? QVariantMap{} : found->data;
}

int CardListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count();
}

QVariant CardListModel::data(const QModelIndex& index, int role) const {
  if (role != kCardRole || !index.isValid() || index.row() >= count()) return {};
  return cards_[static_cast<std::size_t>(index.row())].data;
}

QHash<int, QByteArray> CardListModel::roleNames() const { return {{kCardRole, "card"}}; }

}  // namespace stowmere::qt

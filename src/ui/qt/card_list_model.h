#pragma once

// A list of cards for a QML Repeater or ListView, each one QVariantMap under the role `card` and
// known by its key. Setting a list with the same keys in the same order updates only the cards
// that changed, so their delegates stay (and keep running animations); any other list resets it.

#include <vector>

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>

namespace stowmere::qt {

class CardListModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  struct Card {
    QString key;
    QVariantMap data;
  };

  using QAbstractListModel::QAbstractListModel;

  void setCards(std::vector<Card> cards);
  int count() const { return static_cast<int>(cards_.size()); }
  // The card with that key, empty when there is none.
  Q_INVOKABLE QVariantMap card(const QString& key) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 Q_SIGNALS:
  void countChanged();

 private:
  std::vector<Card> cards_;
};

}  // namespace stowmere::qt

#pragma once
// The transaction form's line items while they are edited: a name and an amount text per
// item (with the stored item's ulid when editing), at most 50, and the total line under
// them. The form owns it; the editor only shows and changes it.

#include <vector>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

namespace budget {

class SubItemDrafts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    // The transaction's amount in minor units, and its currency.
    Q_PROPERTY(double amount READ amount WRITE setAmount NOTIFY changed)
    Q_PROPERTY(QString currency READ currency WRITE setCurrency NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(bool hintOver READ hintOver NOTIFY changed)

public:
    struct Draft {
        QString ulid;
        QString name;
        QString amount;
    };

    explicit SubItemDrafts(QObject* parent = nullptr) : QObject(parent) {}

    int count() const { return static_cast<int>(_items.size()); }
    int limit() const { return _limit; }
    void setLimit(int limit);
    bool canAdd() const { return count() < _limit; }
    double amount() const { return static_cast<double>(_amount); }
    void setAmount(double minor);
    QString currency() const { return _currency; }
    void setCurrency(const QString& code);
    QString hint() const;
    bool hintOver() const;
    const std::vector<Draft>& items() const { return _items; }

    Q_INVOKABLE void add(const QString& name = QString(), const QString& amount = QString(),
                         const QString& ulid = QString());
    Q_INVOKABLE void remove(int index);
    Q_INVOKABLE QString name(int index) const;
    Q_INVOKABLE QString amountText(int index) const;
    Q_INVOKABLE void setName(int index, const QString& text);
    Q_INVOKABLE void setAmountText(int index, const QString& text);

signals:
    void countChanged();
    void changed();
    // Any name or amount changed, or an item came or went.
    void edited();

private:
    std::vector<std::string> _amounts() const;

    std::vector<Draft> _items;
    int _limit = 50;
    std::int64_t _amount = 0;
    QString _currency = QStringLiteral("USD");
};

}  // namespace budget

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QString>

#include "budget/domain/ordered_map.h"
#include "budget/domain/split_allocation.h"
#include "budget/domain/split_person.h"

namespace budget {

// The text and cursor of one typed input of the split editor; an input field binds to it.
class SplitTypedField : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ qmlText WRITE setQmlText NOTIFY changed)
    Q_PROPERTY(int cursorPosition READ cursor WRITE setCursor NOTIFY changed)

public:
    explicit SplitTypedField(QObject* parent = nullptr) : QObject(parent) {}

    const std::string& text() const { return _text; }
    // Replaces the text and puts the cursor at its end.
    void setText(const std::string& text);
    int cursor() const { return _cursor; }
    void setCursor(int cursor);

    QString qmlText() const { return QString::fromStdString(_text); }
    void setQmlText(const QString& text) { setText(text.toStdString()); }

signals:
    void changed();

private:
    std::string _text;
    int _cursor = 0;
};

// The observable state of one split being edited: mode, who is ticked, receipt items
// and what was typed per person in each mode. `changed` fires after every change.
class SplitHowController : public QObject {
    Q_OBJECT

public:
    explicit SplitHowController(std::vector<std::string> included = {}, std::string mode = "equal",
                                QObject* parent = nullptr);
    // Releases every typed field it created.
    ~SplitHowController() override;

    const std::string& mode() const { return _mode; }
    void setMode(const std::string& mode);

    const std::vector<std::string>& included() const { return _included; }
    bool isIncluded(const std::string& key) const;
    void include(const std::vector<std::string>& keys);
    void toggle(const std::string& key);

    std::vector<SplitItemDraft> items() const { return _items; }
    void setItems(std::vector<SplitItemDraft> entries);
    void toggleItemPerson(std::size_t index, const std::string& key);
    std::vector<SplitItemShare> itemShares() const;

    // The field of this person in the current mode, created on first use.
    SplitTypedField* typed(const std::string& key);
    // Texts of the current mode; a person without a field gets "" (nothing is created).
    OrderedMap<std::string, std::string> typedTexts(const std::vector<std::string>& keys) const;
    void setTyped(const OrderedMap<std::string, double>& values);

    const std::optional<std::string>& lastFocused() const { return _lastFocused; }
    // The editor calls this when a field gains focus or its text changes.
    void setLastFocused(std::optional<std::string> key) { _lastFocused = std::move(key); }

    // The field "Fill the rest" would change in exact mode, or none.
    std::optional<std::string> fillTarget(int64_t total, const std::vector<std::string>& keys) const;
    bool fillTheRest(int64_t total, const std::vector<std::string>& keys);
    void flipSign(const std::string& key);

signals:
    void changed();

private:
    SplitTypedField* fieldOf(const std::string& mode, const std::string& key);
    const SplitTypedField* existingField(const std::string& mode, const std::string& key) const;
    // 0 for no field or unreadable text; none for a number past what an amount field holds.
    std::optional<int64_t> typedMinor(const std::string& key) const;

    std::string _mode;
    std::vector<std::string> _included;
    std::vector<SplitItemDraft> _items;
    // mode -> person key -> field
    std::map<std::string, std::map<std::string, std::unique_ptr<SplitTypedField>>> _fields;
    std::optional<std::string> _lastFocused;
};

// A number as a person would type it: 3 for 3.0, otherwise the shortest decimal (2.5, 33.33).
std::string typedNumberText(double value);

}  // namespace budget

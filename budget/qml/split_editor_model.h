#pragma once
// The view-model of the split editor (SplitHowEditor): segments, the more-ways sheet, the
// person rows of the current mode, the items group, the hint line and "Fill the rest".
// It keeps no split state of its own: it reads and writes the owner's controller.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include "budget/domain/split_evaluation.h"
#include "budget/domain/split_how_controller.h"
#include "budget/domain/split_person.h"
#include "budget/features/shared/split_editor_state.h"
#include "budget/qml/budget_theme.h"

namespace budget {

// The controller's typed fields, as the inputs bind to them.
struct SplitTypedFieldForeign {
    Q_GADGET
    QML_FOREIGN(budget::SplitTypedField)
    QML_NAMED_ELEMENT(SplitTypedField)
    QML_UNCREATABLE("Owned by the split controller")
};

// One person's row of the editor; the same object lives while the people stay the same, so
// a focused input is not rebuilt as the user types.
class SplitPersonRow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by SplitEditorModel")
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(bool ticked READ ticked NOTIFY changed)
    // The preview share ("" when none is shown).
    Q_PROPERTY(QString preview READ preview NOTIFY changed)
    Q_PROPERTY(budget::SplitTypedField* field READ field NOTIFY changed)
    // The input and the plus-minus button are enabled.
    Q_PROPERTY(bool inputEnabled READ inputEnabled NOTIFY changed)
    // The last row: its keyboard action is "done", not "next".
    Q_PROPERTY(bool last READ last NOTIFY changed)

public:
    SplitPersonRow(QString key, QObject* parent) : QObject(parent), _key(std::move(key)) {}

    QString key() const { return _key; }
    QString label() const { return _label; }
    bool ticked() const { return _ticked; }
    QString preview() const { return _preview; }
    SplitTypedField* field() const { return _field.data(); }
    bool inputEnabled() const { return _inputEnabled; }
    bool last() const { return _last; }

    void update(QString label, bool ticked, QString preview, SplitTypedField* field, bool inputEnabled, bool last);

signals:
    void changed();

private:
    QString _key;
    QString _label;
    bool _ticked = false;
    QString _preview;
    QPointer<SplitTypedField> _field;
    bool _inputEnabled = true;
    bool _last = false;
};

// The more-ways sheet of one opening: its rows; a tapped row answers its choice.
class SplitMoreSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by SplitEditorModel")
    Q_PROPERTY(budget::BudgetTheme* theme READ theme CONSTANT)
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)

public:
    SplitMoreSheetModel(QVariantList rows, BudgetTheme* theme, QObject* parent = nullptr);

    BudgetTheme* theme() const { return _theme.data(); }
    QVariantList rows() const { return _rows; }

private:
    QVariantList _rows;
    QPointer<BudgetTheme> _theme;
};

class SplitEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that embeds the editor")
    Q_PROPERTY(bool ready READ ready NOTIFY viewChanged)
    Q_PROPERTY(QString mode READ mode NOTIFY viewChanged)
    Q_PROPERTY(bool household READ household NOTIFY viewChanged)
    // The segments as {value, label}, and the selected value.
    Q_PROPERTY(QVariantList segments READ segments NOTIFY viewChanged)
    Q_PROPERTY(QString selectedSegment READ selectedSegment NOTIFY viewChanged)
    // The rows of the more-ways sheet: {choice, key, title, subtitle, current}.
    Q_PROPERTY(QVariantList moreRows READ moreRows NOTIFY viewChanged)
    Q_PROPERTY(bool showsPeople READ showsPeople NOTIFY viewChanged)
    Q_PROPERTY(bool showsSoloHint READ showsSoloHint NOTIFY viewChanged)
    // Rows with a tick as the whole tap target ("equal", "items"), else rows with an input.
    Q_PROPERTY(bool tickRows READ tickRows NOTIFY viewChanged)
    Q_PROPERTY(bool adjust READ adjust NOTIFY viewChanged)
    Q_PROPERTY(QString peopleHeader READ peopleHeader NOTIFY viewChanged)
    Q_PROPERTY(QList<QObject*> people READ people NOTIFY peopleChanged)
    // The items group: {index, title, amount, chips: [{key, person, label, selected}]}.
    Q_PROPERTY(QVariantList items READ items NOTIFY viewChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY viewChanged)
    Q_PROPERTY(bool hintOk READ hintOk NOTIFY viewChanged)
    Q_PROPERTY(bool canFillTheRest READ canFillTheRest NOTIFY viewChanged)
    // How the inputs look in the current mode.
    Q_PROPERTY(int inputWidth READ inputWidth NOTIFY viewChanged)
    Q_PROPERTY(QString inputHint READ inputHint NOTIFY viewChanged)
    Q_PROPERTY(QString inputPrefix READ inputPrefix NOTIFY viewChanged)
    Q_PROPERTY(QString inputSuffix READ inputSuffix NOTIFY viewChanged)
    Q_PROPERTY(bool allowMinus READ allowMinus NOTIFY viewChanged)

public:
    explicit SplitEditorModel(QObject* parent);
    ~SplitEditorModel() override;

    // The owner calls this on every rebuild; rows are kept while the people stay the same.
    void setUp(SplitHowController* how, std::vector<SplitPerson> people, int64_t total, std::string currency,
               SplitEditorInputs inputs);

    bool ready() const { return _how != nullptr; }
    QString mode() const;
    bool household() const { return _inputs.household; }
    QVariantList segments() const;
    QString selectedSegment() const;
    QVariantList moreRows() const;
    bool showsPeople() const;
    bool showsSoloHint() const;
    bool tickRows() const;
    bool adjust() const { return mode() == QLatin1String("adjust"); }
    QString peopleHeader() const;
    QList<QObject*> people() const;
    QVariantList items() const;
    QString hint() const;
    bool hintOk() const;
    bool canFillTheRest() const;
    int inputWidth() const;
    QString inputHint() const;
    QString inputPrefix() const;
    QString inputSuffix() const;
    bool allowMinus() const;

    // A segment value: "more" opens the more-ways sheet in the pane of `from` (an item of
    // the editor), any other value is picked.
    Q_INVOKABLE void choose(const QString& value, QObject* from = nullptr);
    // A choice of a segment or the more-ways sheet ("solo", "funder" or a mode).
    Q_INVOKABLE void pick(const QString& choice);
    Q_INVOKABLE void toggle(const QString& key);
    Q_INVOKABLE void toggleItemPerson(int index, const QString& key);
    Q_INVOKABLE void flipSign(const QString& key);
    Q_INVOKABLE void fillTheRest();
    // A person's input gained focus or was typed in.
    Q_INVOKABLE void touch(const QString& key);

signals:
    // The controller changed (also through the editor); the owner may rebuild on it.
    void changed();
    // What the editor shows changed.
    void viewChanged();
    void peopleChanged();

private:
    std::vector<std::string> _keys() const;
    void _refresh();
    SplitEvaluation _evaluation() const;
    SplitEditorState _state() const;

    QPointer<SplitHowController> _how;
    QMetaObject::Connection _howConnection;
    std::vector<SplitPerson> _people;
    int64_t _total = 0;
    std::string _currency;
    SplitEditorInputs _inputs;
    std::vector<SplitPersonRow*> _rows;
    bool _refreshing = false;
};

}  // namespace budget

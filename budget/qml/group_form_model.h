#pragma once
// The group form's state for its screen: a new group, or an existing one copied in once
// from the live store; the texts it shows, the currency sheet and the save through the
// budget server.

#include <optional>
#include <string>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/QQmlComponent>
#include <QtQml/qqmlregistration.h>

#include "budget/features/shared/group_form.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/snack_host.h"

namespace budget {

class Scope;

class GroupFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(budget::SnackHost* snackHost READ snackHost WRITE setSnackHost NOTIFY changed)
    // Empty for a new group.
    Q_PROPERTY(QString groupUlid READ groupUlid WRITE setGroupUlid NOTIFY changed)
    // After creating, a narrow window opens the group's page instead of closing.
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY changed)

    // "loading" until an edited group has been copied in, then "ready"; "missing" when the
    // store has answered without it.
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY changed)
    Q_PROPERTY(QVariantList kinds READ kinds CONSTANT)
    Q_PROPERTY(QString kindHelp READ kindHelp NOTIFY changed)
    Q_PROPERTY(bool household READ household NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString nameHint READ nameHint NOTIFY changed)
    Q_PROPERTY(QString budgetText READ budgetText WRITE setBudgetText NOTIFY changed)
    Q_PROPERTY(QString currency READ currency NOTIFY changed)
    Q_PROPERTY(bool currencyChangeable READ currencyChangeable NOTIFY changed)
    // [{value, label}]; empty when the funder is not chosen here.
    Q_PROPERTY(QVariantList funderChoices READ funderChoices NOTIFY changed)
    Q_PROPERTY(QString funder READ funder NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit GroupFormModel(QObject* parent = nullptr);
    ~GroupFormModel() override;

    // Starts watching the edited group (a new group needs nothing).
    Q_INVOKABLE void start();

    BudgetAppModel* app() const { return _app; }
    void setApp(BudgetAppModel* app);
    SnackHost* snackHost() const { return _snackHost; }
    void setSnackHost(SnackHost* host);
    QString groupUlid() const { return _groupUlid; }
    void setGroupUlid(const QString& ulid);
    bool wide() const { return _wide; }
    void setWide(bool wide);

    QString status() const;
    bool isNew() const { return _groupUlid.isEmpty(); }
    QString title() const { return isNew() ? QStringLiteral("New group") : QStringLiteral("Edit group"); }
    QString saveLabel() const { return isNew() ? QStringLiteral("Create") : QStringLiteral("Save"); }
    QString kind() const;
    void setKind(const QString& kind);
    QVariantList kinds() const;
    QString kindHelp() const;
    bool household() const { return _form.household(); }
    QString name() const;
    void setName(const QString& name);
    QString nameHint() const;
    QString budgetText() const;
    void setBudgetText(const QString& text);
    QString currency() const;
    bool currencyChangeable() const;
    QVariantList funderChoices() const;
    QString funder() const;
    bool saving() const { return _saving; }
    QString error() const;

    // The currency sheet, when the currency may still change.
    Q_INVOKABLE void pickCurrency(QQmlComponent* sheet);
    Q_INVOKABLE void pickFunder(const QString& memberUlid);
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();

    // For tests.
    const GroupFormState& form() const { return _form; }
    // The group the form was started on (none for a new group, or until it arrived).
    const std::optional<SharedGroupBundle>& bundle() const { return _bundle; }

signals:
    void changed();
    // Saved or cancelled: the screen pops its route.
    void closed();

private:
    friend struct GroupFormTasks;

    Scope* _scope() const;
    bool _alive() const { return !_closedDone && _scope() != nullptr; }
    void _connect();
    void _groupArrived();
    void _close();

    QPointer<BudgetAppModel> _app;
    QPointer<SnackHost> _snackHost;
    QMetaObject::Connection _groupConnection;
    QString _groupUlid;
    bool _wide = false;
    bool _started = false;
    bool _closedDone = false;
    GroupFormState _form;
    std::optional<SharedGroupBundle> _bundle;
    bool _known = false;  // the store has answered for the group
    bool _saving = false;
    std::string _error;
};

}  // namespace budget

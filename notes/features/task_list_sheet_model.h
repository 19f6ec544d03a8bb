/*
 * Offers the UI a draft of one task list through Qt properties and invokable setters. Whether a
 * row is given at construction settles for good the heading, the save label and the choice between
 * creating and updating. Values that can move while the sheet is open are announced by changed(),
 * and its end by closed().
 */
#pragma once
// The list sheet: a new list, or an existing list's name, colour and completion mode.
// Creating selects the new list (wide) or opens its page (narrow).

#include <memory>
#include <optional>
#include <string>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include "notes/data/tables.h"

namespace notes {

class Router;
class Scope;

class TaskListSheetModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool creating READ creating CONSTANT)
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString saveLabel READ saveLabel CONSTANT)
    Q_PROPERTY(QString initialTitle READ initialTitle CONSTANT)
    Q_PROPERTY(QString color READ color NOTIFY changed)
    Q_PROPERTY(QColor tint READ tint NOTIFY changed)
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(bool perUser READ perUser NOTIFY changed)
    Q_PROPERTY(bool modeEnabled READ modeEnabled CONSTANT)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool open READ isOpen NOTIFY closed)

public:
    TaskListSheetModel(Scope& scope, Router* router, std::optional<TaskListRow> existing, bool wide,
                       QObject* parent = nullptr);
    ~TaskListSheetModel() override;

    bool creating() const { return !_existing; }
    QString heading() const;
    QString saveLabel() const;
    QString initialTitle() const;
    QString color() const { return _color; }
    QColor tint() const;
    QString mode() const { return _mode; }
    bool perUser() const { return _mode == QLatin1String("per_user"); }
    // Anyone may pick the mode of a new list, but only the owner that of an existing one;
    // setMode() applies the same test.
    bool modeEnabled() const { return !_existing || _existing->isOwner(); }
    QString caption() const;
    QString error() const { return _error; }
    bool isOpen() const { return _open; }

    // No changed() here: initialTitle keeps the stored title, so typed text is not fed back into
    // the field.
    Q_INVOKABLE void setTitle(const QString& text) { _title = text; }
    Q_INVOKABLE void setColor(const QString& key);
    Q_INVOKABLE void setMode(const QString& mode);
    Q_INVOKABLE void save();
    QCoro::Task<> saveNow();
    // Drops the draft. A write already under way is not cancelled, and a second call does nothing.
    Q_INVOKABLE void dismiss() { _close(); }

signals:
    void changed();
    void closed();

private:
    void _close();

    Scope* _scope;
    // May be null; a new list is then created without its page being opened.
    Router* _router;
    std::optional<TaskListRow> _existing;
    bool _wide;
    bool _open = true;
    QString _title;
    QString _color = QStringLiteral("default");
    QString _mode = QStringLiteral("any");
    QString _error;
    // Shared with each running saveNow(), so the flag outlives this object.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace notes

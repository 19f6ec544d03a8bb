#pragma once
// The Focus home page: in cloud mode the install card and what the account keeps in the
// cloud; while the service focuses the running session as a countdown; otherwise the quick
// start with its duration, lists and strict switch. The countdown follows the controller's
// session tick.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

namespace hub {
class Hub;
}
Q_MOC_INCLUDE("hub/src/hub/qml/hub.h")

namespace focus {

class FocusController;

class FocusHomeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(hub::Hub* hub READ hub WRITE setHub NOTIFY hubChanged)
    // "cloud", "active" or "quick".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    // The last refresh's failure; empty when none.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // Cloud summary: one map per tile with "key", "number" and "label".
    Q_PROPERTY(QVariantList summary READ summary NOTIFY changed)
    // Active session.
    Q_PROPERTY(QString remaining READ remaining NOTIFY changed)
    Q_PROPERTY(QString untilText READ untilText NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString detailLine READ detailLine NOTIFY changed)
    Q_PROPERTY(bool strictNote READ strictNote NOTIFY changed)
    Q_PROPERTY(bool stopShown READ stopShown NOTIFY changed)
    // Quick start.
    Q_PROPERTY(QString nextText READ nextText NOTIFY changed)
    Q_PROPERTY(QVariantList durations READ durations CONSTANT)
    Q_PROPERTY(int minutes READ minutes NOTIFY quickChanged)
    Q_PROPERTY(QString customText READ customText WRITE setCustomText NOTIFY quickChanged)
    // One map per list with "id" and "label"; replaced only when the lists change, so the
    // chips (and the one holding the keyboard focus) outlive a change of selection.
    Q_PROPERTY(QVariantList lists READ lists NOTIFY listsChanged)
    // The ids of the effective selection.
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY quickChanged)
    Q_PROPERTY(bool strict READ strict WRITE setStrict NOTIFY quickChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY quickChanged)
    Q_PROPERTY(bool canStart READ canStart NOTIFY quickChanged)

public:
    explicit FocusHomeModel(QObject* parent = nullptr);

    hub::Hub* hub() const;
    void setHub(hub::Hub* hub);

    QString view() const;
    QString error() const;
    QVariantList summary() const;
    QString remaining() const;
    QString untilText() const;
    double progress() const;
    QString detailLine() const;
    bool strictNote() const;
    bool stopShown() const;
    QString nextText() const;
    QVariantList durations() const;
    int minutes() const { return _minutes; }
    QString customText() const { return _customText; }
    void setCustomText(const QString& text);
    QVariantList lists() const { return _lists; }
    QStringList selectedIds() const;
    bool strict() const { return _strict; }
    void setStrict(bool strict);
    bool busy() const { return _busy; }
    bool canStart() const;
    // The lists a start would use, in the controller's order.
    std::vector<std::string> effectiveSelection() const;

    Q_INVOKABLE void pickMinutes(int minutes);
    Q_INVOKABLE void toggleList(const QString& id);
    Q_INVOKABLE void start(QQuickItem* context);
    // Stops the running sessions that are not strict, one after another.
    Q_INVOKABLE void stopAll(QQuickItem* context);

signals:
    void hubChanged();
    void changed();
    void quickChanged();
    void listsChanged();

private:
    FocusController* _controller() const;
    void _controllerChanged();
    void _resetQuickStart();
    void _updateLists();
    void _setBusy(bool busy);

    QPointer<hub::Hub> _hub;
    QString _lastView;
    int _minutes = 25;
    QString _customText;
    std::optional<std::set<std::string>> _chosen;
    bool _strict = false;
    bool _busy = false;
    QVariantList _lists;
};

}  // namespace focus

#pragma once
// Keeps the keyboard inside an open sheet or dialog: while active, Tab and Shift+Tab cycle
// through the focusable controls of `target` (its parent item unless set) and never reach
// the window behind; Escape from any control inside emits `escapePressed` (the sheet closes
// itself there). Where several are active, the one holding the focus acts, else the one
// that opened last. When it closes with the focus lost (on a hidden control or the window),
// the focus goes back to the control that had it when the sheet opened. In a popup, once it
// stands open, the control it placed the focus on shows the mark when the keys opened it.

#include <QtCore/QPointer>

class QCoreApplication;
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

namespace kit {

class FocusTrap : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Set false to leave the window's Tab order alone (a closed sheet kept in the tree). The
    // trap acts only while it is also visible, so a hidden sheet needs nothing.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
    // Whether Escape is the trap's (the default) or left to the controls and the sheet.
    Q_PROPERTY(bool handleEscape MEMBER _handleEscape NOTIFY handleEscapeChanged)
    // Whether the trap takes the focus in when it opens and the focus is outside (default).
    Q_PROPERTY(bool takeFocus MEMBER _takeFocus NOTIFY takeFocusChanged)

public:
    explicit FocusTrap(QQuickItem* parent = nullptr);
    ~FocusTrap() override;

    bool active() const { return _active; }
    void setActive(bool active);
    QQuickItem* target() const;
    void setTarget(QQuickItem* target);

    // Whether the trap acts now: active, visible, in a window.
    bool engaged() const;
    // Whether its sheet shows, active or not.
    bool shown() const;
    // Whether `item` is the target or inside it.
    bool holds(const QQuickItem* item) const;

    // Focus to the first (or last) control inside; answers whether one took it.
    Q_INVOKABLE bool focusFirst(bool last = false);
    // Starts to act when made from C++ into an item already shown: an item's own scene and
    // parent changes reach it only once it is made.
    void attach();
    // Takes `opener` as the control to give the focus back to, when it has none yet: the
    // trap came after the focus went in (a popup's).
    void adoptOpener(QQuickItem* opener, bool marked);
    // Whether this trap has the window's keys now (tests read it by name).
    Q_INVOKABLE bool isActing() const { return acting(window()) == this; }

    // The trap that acts on `window`'s keys now, or null: the innermost one holding the focus,
    // else the one engaged last.
    static FocusTrap* acting(const QQuickWindow* window);

signals:
    void activeChanged();
    void targetChanged();
    void handleEscapeChanged();
    void takeFocusChanged();
    void escapePressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private slots:
    void popupOpened();

private:
    void update();
    // The popup the target lies in, while it is still opening; else null.
    QObject* openingPopup() const;
    void step(bool forward);
    // To the opener when the focus is lost; `now` also tries at once (not from the destructor).
    void giveFocusBack(bool now);
    // Takes the focus in once, when it opened with the focus outside.
    void takeFocusIn();

    bool _active = true;
    bool _handleEscape = true;
    bool _takeFocus = true;
    bool _engaged = false;
    bool _takePending = false;
    QMetaObject::Connection _openedLink;
    QPointer<QQuickItem> _target;
    QPointer<QQuickWindow> _window;
    // The control that had the focus when the trap engaged, and whether it showed the mark.
    QPointer<QQuickItem> _opener;
    bool _openerMarked = false;
    // Whether a key was pressed while the trap had the keys: the user is on the keyboard, so
    // the opener shows the mark when it gets the focus back.
    bool _keysUsed = false;
    // What held the sheet then (a loader, the page): where the focus falls when it goes.
    QPointer<QQuickItem> _host;
    quint64 _engagedAt = 0;
};

// Every popup that takes the focus (a dialog, a menu, a picker) keeps the keys as a sheet
// with a trap does: a trap goes into it as the focus does, with the control that had the
// focus before as its opener, and a Tab pressed while it opens, before a control of its own
// has the keys, waits until it stands open.
// And a control that lost the keys by being disabled a moment shows the mark again when it
// gets them back. Installed once for the application.
void installPopupKeys(QCoreApplication* app);

// The controls Tab stops at inside `root`, in Tab order (visible, enabled, focusable on Tab).
QList<QQuickItem*> tabStops(QQuickItem* root);

// Keeps the keys of a page or sheet under `root` on a control, with the focus mark: while
// the window's focus rests on `root`, its content or a focus scope under it rather than on
// one of its controls (a page just opened, or one whose focused control went as its data
// came in), the first control there takes it. A control or an item that holds the keys on
// purpose keeps them; with `marked`, a control keeps them with the mark. Answers whether
// the focus moved or was marked.
bool keepKeys(QQuickItem* root, bool marked);

}  // namespace kit

#pragma once
// The notice host of one window: the short notice (toast), the one-line text dialog and
// the side sheet that pages open through `toast`, `askText` and `showSheet`. Placed once
// per window (NoticeLayer.qml); a page finds it through the window it is shown in.

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include "kit/qml/kit_request.h"

namespace hub {

class NoticeHost : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString toastText READ toastText NOTIFY toastChanged)
    Q_PROPERTY(bool toastShown READ toastShown NOTIFY toastChanged)
    // Counts shown notices, so the view can replay its entrance for a replacing one.
    Q_PROPERTY(int toastSerial READ toastSerial NOTIFY toastChanged)
    Q_PROPERTY(int toastDuration READ toastDuration WRITE setToastDuration NOTIFY toastDurationChanged)
    Q_PROPERTY(kit::TextPrompt* prompt READ prompt NOTIFY promptChanged)
    Q_PROPERTY(kit::SheetRequest* sheet READ sheet NOTIFY sheetChanged)

public:
    static constexpr int defaultToastDuration = 3000;  // ms

    explicit NoticeHost(QQuickItem* parent = nullptr);
    ~NoticeHost() override;

    // The host of the window `context` is shown in; null when it has none.
    static NoticeHost* of(const QQuickItem* context);

    QString toastText() const { return _toastText; }
    bool toastShown() const { return _toastShown; }
    int toastSerial() const { return _toastSerial; }
    int toastDuration() const { return _toastDuration; }
    void setToastDuration(int ms);
    kit::TextPrompt* prompt() const { return _prompt; }
    kit::SheetRequest* sheet() const { return _sheet; }

    // Replaces the notice being shown, if any; the new one hides on its own.
    Q_INVOKABLE void showToast(const QString& text);
    Q_INVOKABLE void hideToast();

    // One dialog and one sheet at a time: a newer one dismisses the one still open.
    kit::TextPrompt* ask(const QString& actionLabel, const QString& title, const QString& hint,
                    const QString& initialText);
    kit::SheetRequest* openSheet(const QString& title, QQmlComponent* builder);

signals:
    void toastChanged();
    void toastDurationChanged();
    void promptChanged();
    void sheetChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void attachTo(QQuickWindow* window);

    QPointer<QQuickWindow> _window;
    QString _toastText;
    bool _toastShown = false;
    int _toastSerial = 0;
    int _toastDuration = defaultToastDuration;
    QTimer _toastTimer;
    QPointer<kit::TextPrompt> _prompt;
    QPointer<kit::SheetRequest> _sheet;
};

}  // namespace hub

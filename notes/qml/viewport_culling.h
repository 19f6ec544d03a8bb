#pragma once
// Lets a text area inside a scrolling view build glyphs only for the paragraphs in view:
// `ViewportCulling { target: area }` (a TextEdit or TextArea). Qt's text edit leaves out
// the blocks outside its viewport only while the item is marked as watching it, and marks
// it itself only when its whole text is set long; a paste left it unmarked, and every line
// of a long note became glyph nodes and vertex buffers (a pasted megabyte took gigabytes).
// It culls whole paragraphs: one paragraph of a megabyte is still built whole.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

namespace notes {

class ViewportCulling : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)

public:
    using QObject::QObject;

    QQuickItem* target() const { return _target; }
    void setTarget(QQuickItem* target);

signals:
    void targetChanged();

private slots:
    void _mark();

private:
    QPointer<QQuickItem> _target;
};

}  // namespace notes

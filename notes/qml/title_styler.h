/*
 * Declares a QML element that holds a text document and a title size in pixels, each readable and
 * writable from QML with its own change signal.
 */
#pragma once
// Puts the title styling on a text area's own document: `TitleStyler { document: area.textDocument }`.

#include <memory>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickTextDocument>

namespace notes {

class TitleHighlighter;

class TitleStyler : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(int titlePixelSize READ titlePixelSize WRITE setTitlePixelSize NOTIFY titlePixelSizeChanged)

public:
    explicit TitleStyler(QObject* parent = nullptr);
    ~TitleStyler() override;

    QQuickTextDocument* document() const { return _document; }
    void setDocument(QQuickTextDocument* document);
    int titlePixelSize() const { return _size; }
    void setTitlePixelSize(int size);

signals:
    void documentChanged();
    void titlePixelSizeChanged();

private:
    // Both pointers are guarded: they read as null once their object is destroyed, and neither of
    // them keeps its object alive.
    QPointer<QQuickTextDocument> _document;
    QPointer<TitleHighlighter> _highlighter;
    // In pixels; holds until titlePixelSize is set.
    int _size = 28;
};

}  // namespace notes

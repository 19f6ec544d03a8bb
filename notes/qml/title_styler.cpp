/*
 * Keeps one TitleHighlighter on the current document, replacing it when the document changes and
 * passing size changes on to it.
 */
#include "title_styler.h"

#include "notes/features/title_highlighter.h"

namespace notes {

TitleStyler::TitleStyler(QObject* parent) : QObject(parent) {}

TitleStyler::~TitleStyler() { delete _highlighter.data(); }

void TitleStyler::setDocument(QQuickTextDocument* document) {
    if (document == _document) return;
    delete _highlighter.data();
    _document = document;
    if (document && document->textDocument()) {
        _highlighter = new TitleHighlighter(document->textDocument());
        // A new highlighter has not seen sizes set earlier.
        _highlighter->setTitlePixelSize(_size);
    }
    Q_EMIT documentChanged();
}

void TitleStyler::setTitlePixelSize(int size) {
    if (size == _size) return;
    // Kept even without a highlighter, so setDocument can apply it later.
    _size = size;
    if (_highlighter) _highlighter->setTitlePixelSize(size);
    Q_EMIT titlePixelSizeChanged();
}

}  // namespace notes

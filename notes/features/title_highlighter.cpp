/*
 * Formats the document's first block with one stored title format and leaves the later blocks
 * alone; a new title size updates that format and runs the highlighting again.
 */
#include "notes/features/title_highlighter.h"

#include <QtGui/QFont>
#include <QtGui/QTextDocument>

namespace notes {

TitleHighlighter::TitleHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    _title.setFontWeight(800);
    _title.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    _title.setFontLetterSpacing(-0.5);
    QFont font;
    font.setPixelSize(28);
    // Takes over only what was set on `font`, here the pixel size, so the weight and letter
    // spacing above survive.
    _title.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
}

void TitleHighlighter::setTitlePixelSize(int size) {
    QFont font;
    font.setPixelSize(size);
    _title.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    rehighlight();
}

void TitleHighlighter::highlightBlock(const QString& text) {
    // Only the first block is the title; the others keep the area's own body style.
    const bool title = currentBlock().blockNumber() == 0;
    // Qt goes on to the next block when a block's state changes, so a line that stops being the
    // first is formatted again.
    setCurrentBlockState(title ? 0 : 1);
    if (title) setFormat(0, static_cast<int>(text.size()), _title);
}

}  // namespace notes

#pragma once
// Styles the editor's one text: the first line in the title style, the rest in the body
// style of the text area. Works on the text area's own document, so typing never copies
// the text.

#include <QtGui/QSyntaxHighlighter>
#include <QtGui/QTextCharFormat>

namespace notes {

class TitleHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit TitleHighlighter(QTextDocument* document);

    // The title's size in pixels (weight 800, letter spacing −0.5).
    void setTitlePixelSize(int size);
    const QTextCharFormat& titleFormat() const { return _title; }

protected:
    void highlightBlock(const QString& text) override;

private:
    QTextCharFormat _title;
};

}  // namespace notes

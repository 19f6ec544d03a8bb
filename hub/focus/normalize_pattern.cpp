/*
 * Strips a typed address down to host and path, then names its kind. The order of the steps
 * matters: the scheme has to go before the first slash is looked for, and the query and fragment
 * before the path is split off. The host is checked character by character, while the path is kept
 * as typed except for lower case and trailing slashes.
 */
#include "hub/focus/normalize_pattern.h"

#include <QtCore/QString>

#include "hub/focus/focus_errors.h"

namespace focus {

namespace {

constexpr const char* typeASite = "Type a website, like youtube.com.";
constexpr const char* tooLong = "That address is too long.";
constexpr const char* notASite = "That doesn't look like a website.";
constexpr const char* addEnding = "Add the ending too, like youtube.com.";

// DNS caps a name at 253 characters.
constexpr qsizetype maxHostLength = 253;

bool hostCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
}

}  // namespace

NormalizedPattern normalizePattern(const std::string& text) {
    QString t = QString::fromStdString(text).trimmed().toLower();
    if (t.isEmpty()) throw PatternException(typeASite);

    if (t.startsWith(u"https://")) {
        t.remove(0, 8);
    } else if (t.startsWith(u"http://")) {
        t.remove(0, 7);
    }

    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == u'?' || t[i] == u'#') {
            t.truncate(i);
            break;
        }
    }

    const qsizetype slash = t.indexOf(u'/');
    QString host = slash < 0 ? t : t.left(slash);
    QString path = slash < 0 ? QString() : t.mid(slash + 1);
    while (path.endsWith(u'/')) path.chop(1);

    // Noted before the dots are removed, because it decides between "host" and "domain" at the
    // end.
    const bool leadingDot = host.startsWith(u'.');
    while (host.startsWith(u'.')) host.remove(0, 1);
    // The port goes before the trailing dots, so "example.com.:8080" still ends as "example.com".
    if (const qsizetype colon = host.indexOf(u':'); colon >= 0) host.truncate(colon);
    while (host.endsWith(u'.')) host.chop(1);
    if (host.startsWith(u"www.")) host.remove(0, 4);

    if (host.isEmpty()) throw PatternException(typeASite);
    if (host.size() > maxHostLength) throw PatternException(tooLong);
    for (const QChar c : host)
        if (!hostCharacter(c)) throw PatternException(notASite);
    if (!host.contains(u'.')) throw PatternException(addEnding);

    if (!path.isEmpty()) return {"url", (host + u'/' + path).toStdString()};
    return {leadingDot ? "host" : "domain", host.toStdString()};
}

}  // namespace focus

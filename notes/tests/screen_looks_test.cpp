// The notes screens' looks: every icon is one of the kit's set (no glyph of a font stands
// in for one), a long notice wraps inside its bar, avatars take the initials the
// view-models make, and a failure a live query kept reads the same on every page.

#include <stdexcept>

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include "notes/core/formatting.h"
#include "notes/features/error_text.h"
#include "notes/features/notices.h"
#include "pages_support.h"

namespace notestest {
namespace {

constexpr const char* kCleoUlid = "01HC1E0000000000000000000C";

// The module's QML files as compiled in, by name.
std::vector<std::pair<QString, QStringList>> notesQml() {
    std::vector<std::pair<QString, QStringList>> files;
    QDirIterator it(QStringLiteral(":/Zavrik/Notes"), {QStringLiteral("*.qml")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        files.emplace_back(QFileInfo(file).fileName(), QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')));
    }
    return files;
}

// Drawn only by a symbol or emoji font: pictographs, dingbats, arrows, maths signs beyond
// ASCII, and private-use code points.
bool drawnByASymbolFont(char32_t c) {
    if (c < 0x80) return false;
    const auto category = QChar::category(c);
    return category == QChar::Symbol_Other || category == QChar::Symbol_Math || category == QChar::Other_PrivateUse;
}

TEST(NotesQml, NoTextOfAScreenIsAGlyphStandingInForAnIcon) {
    const auto files = notesQml();
    ASSERT_GT(files.size(), 30u) << "the module's files are compiled in";
    const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    for (const auto& [name, lines] : files)
        for (int n = 0; n < lines.size(); ++n) {
            const QString line = lines[n].trimmed();
            if (line.startsWith(QLatin1String("//"))) continue;
            for (auto m = literal.globalMatch(line); m.hasNext();) {
                const QString text = m.next().captured(1);
                for (char32_t c : text.toUcs4())
                    EXPECT_FALSE(drawnByASymbolFont(c))
                        << name.toStdString() << ":" << n + 1 << " shows U+" << std::hex << static_cast<unsigned>(c)
                        << " as text: " << line.toStdString();
            }
        }
}

TEST(NotesQml, EveryIconNamedIsInTheKitsSet) {
    // The literal names given to an icon: `iconName: "x"`, `name: "x"` of a KitIcon,
    // `icon: "x"` of an empty state or a row, and every side of a choice.
    const QRegularExpression naming(QStringLiteral(R"re(^\s*(?:iconName|name|trailingIcon|icon)\s*:\s*(.*)$)re"));
    const QRegularExpression inRow(QStringLiteral(R"re(\bicon\s*:\s*"([^"]*)")re"));
    const QRegularExpression literal(QStringLiteral(R"re("([^"]*)")re"));
    int named = 0;
    for (const auto& [file, lines] : notesQml())
        for (const QString& line : lines) {
            QStringList names;
            if (const auto m = naming.match(line); m.hasMatch())
                for (auto it = literal.globalMatch(m.captured(1)); it.hasNext();) {
                    const auto found = it.next();
                    // What a value is compared with is no icon's name.
                    if (!m.captured(1).left(found.capturedStart()).endsWith(QLatin1String("=== ")))
                        names << found.captured(1);
                }
            for (auto it = inRow.globalMatch(line); it.hasNext();) names << it.next().captured(1);
            for (const QString& icon : names) {
                if (icon.isEmpty()) continue;
                ++named;
                EXPECT_TRUE(QFile::exists(QStringLiteral(":/Zavrik/Kit/icons/%1.svg").arg(icon)))
                    << file.toStdString() << " names the icon \"" << icon.toStdString() << "\": " << line.toStdString();
            }
        }
    EXPECT_GT(named, 40);
}

TEST(NotesErrorText, AKeptFailureReadsAsItsMessageOrAGeneralLine) {
    EXPECT_EQ(notes::errorText(nullptr), QString());
    EXPECT_EQ(notes::errorText(std::make_exception_ptr(std::runtime_error("database is locked"))), "database is locked");
    EXPECT_EQ(notes::errorText(std::make_exception_ptr(std::string("not an exception"))), "Something went wrong");
}

class ScreenLooks : public NotesPages {};

// Each tab of the rail shows its icon of the set and, once chosen, its own page title.
TEST_F(ScreenLooks, EveryTabShowsItsIconAndItsOwnTitle) {
    load(1000, 700);
    signedIn();
    const struct {
        const char* tab;
        const char* icon;
        const char* title;
    } tabs[] = {{"tasks", "checklist", "Tasks"},
                {"reminders", "alarm", "Reminders"},
                {"shared", "people", "Shared with me"},
                {"activity", "bell", "Activity"},
                {"notes", "sticky-note", "Notes"}};
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.tab);
        const QString tab = QString::fromLatin1(t.tab);
        ASSERT_TRUE(shown("tab-icon-" + tab));
        EXPECT_EQ(shownItem("tab-icon-" + tab)->property("name").toString(), t.icon);
        click("tab-" + tab);
        ASSERT_TRUE(waitUntil([&] { return text(tab + "-title") == t.title; })) << text(tab + "-title").toStdString();
    }
}

// A text longer than the bar is wide wraps onto more lines and the bar grows with it, the
// action staying beside the text inside the bar.
TEST_F(ScreenLooks, ALongNoticeWrapsInsideItsBar) {
    const QString longText = QStringLiteral(
        "The note could not be shared with everyone you chose, because two of them are no longer your friends");
    load(1000, 700);
    signedIn();
    for (const int paneWidth : {1000, 360}) {
        SCOPED_TRACE(paneWidth);
        qml.root()->setProperty("paneWidth", paneWidth);
        for (const QString action : {QString(), QStringLiteral("Undo")}) {
            paneModel()->notices()->show(longText, false, action, [] {});
            ASSERT_TRUE(waitUntil([&] { return text("notice-text") == longText; }));
            QQuickItem* bar = shownItem("notice");
            QQuickItem* label = shownItem("notice-text");
            ASSERT_TRUE(bar && label);
            EXPECT_LE(bar->width(), std::min(480, paneWidth - 32));
            EXPECT_GT(label->property("lineCount").toInt(), 1);
            EXPECT_GT(bar->height(), 48);
            const QRectF inBar = label->mapRectToItem(bar, QRectF(0, 0, label->width(), label->height()));
            EXPECT_TRUE(QRectF(0, 0, bar->width(), bar->height()).contains(inBar));
            EXPECT_LE(label->property("contentWidth").toReal(), label->width() + 0.5);
            if (!action.isEmpty()) {
                QQuickItem* button = shownItem("notice-action");
                ASSERT_TRUE(button);
                const QRectF buttonInBar = button->mapRectToItem(bar, QRectF(0, 0, button->width(), button->height()));
                EXPECT_GE(buttonInBar.left(), inBar.right());
                EXPECT_LE(buttonInBar.right(), bar->width());
            }
        }
        // A short one stays one line in a bar of the usual height.
        paneModel()->notices()->show(QStringLiteral("Note archived"));
        ASSERT_TRUE(waitUntil([&] { return text("notice-text") == "Note archived"; }));
        EXPECT_EQ(shownItem("notice")->height(), 48);
    }
}

// Friends in the share sheet show their avatars; while one friend's share runs, that row
// alone shows a spinner in place of its add icon.
TEST_F(ScreenLooks, ShareSheetRowsShowAvatarsAndTheirOwnSpinner) {
    load(1000, 800);
    signedIn();
    server.addAccount({kCleoUlid, "cleo@example.com", "cleo", "Cleo Park", "secret-c", std::nullopt});
    const std::string ulid = addNote("Trip", "ferry at 9");
    server.befriend(kAnna, kBen);
    server.befriend(kAnna, kCleoUlid);
    push(ulid);
    runTask(scope().sync().syncNow());  // a pass that surely started after the friendships
    click(QString::fromStdString("note-card-" + ulid));
    click("note-share");
    const QString ben(kBen);
    const QString cleo(kCleoUlid);
    ASSERT_TRUE(waitUntil([&] { return shown("friend-" + ben) && shown("friend-" + cleo); }));
    ASSERT_TRUE(shown("candidate-avatar-" + ben) && shown("candidate-avatar-" + cleo));
    EXPECT_EQ(shownItem("candidate-avatar-" + ben)->property("initials").toString(), "B");
    EXPECT_EQ(shownItem("candidate-avatar-" + cleo)->property("initials").toString(), "CP");
    EXPECT_FALSE(shown("candidate-busy-" + ben));

    // The share lands on the server at once; its answer comes a little later.
    server.shareNote(ulid, kBen, "write");
    testkit::Reply slow = testkit::Reply::json(201, {{"data", nlohmann::json::object()}});
    slow.delay = std::chrono::milliseconds(400);
    server.scriptOnce("POST", "/notes/[^/]+/shares", slow);
    press("friend-" + ben);
    ASSERT_TRUE(waitUntil([&] { return shown("candidate-busy-" + ben); }));
    EXPECT_FALSE(shown("candidate-busy-" + cleo));
    EXPECT_FALSE(shownItem("friend-" + cleo)->isEnabled()) << "no row reacts while a share runs";

    ASSERT_TRUE(waitUntil([&] { return shown("shared-avatar-" + ben); }));
    EXPECT_EQ(shownItem("shared-avatar-" + ben)->property("initials").toString(), "B");
    ASSERT_TRUE(waitUntil([&] { return shownItem("friend-" + cleo) && shownItem("friend-" + cleo)->isEnabled(); }));
    EXPECT_FALSE(shown("candidate-busy-" + cleo));
}

// The strip's initials are the view-models' own: a name that starts outside the basic
// plane keeps its whole first letter.
TEST_F(ScreenLooks, ParticipantAvatarsShowTheSameInitialsAsThePages) {
    const QString path = QString::fromStdString(dir.file("strip.qml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nimport Zavrik.Notes\n"
               "ParticipantsStrip { objectName: 'strip'; size: 24 }\n");
    file.close();
    qml.engine().addImportPath(QStringLiteral("qrc:/"));
    ASSERT_TRUE(qml.load(QUrl::fromLocalFile(path)));
    const QStringList names{QString::fromUtf8("\xF0\x9D\x93\x90" "da Lovelace"), QStringLiteral("  ben  "),
                            QString::fromUtf8("\xF0\x9F\x98\x80"), QString()};
    qml.root()->setProperty("names", names);
    for (int i = 0; i < 3; ++i) {
        const QString key = QStringLiteral("participant-%1").arg(i);
        ASSERT_TRUE(waitUntil([&] { return item(key) != nullptr; })) << i;
        EXPECT_EQ(item(key)->property("initials").toString(),
                  QString::fromStdString(notes::initials(names[i].toStdString())));
    }
    EXPECT_EQ(item("participant-0")->property("initials").toString(), QString::fromUtf8("\xF0\x9D\x93\x90" "L"));
    EXPECT_EQ(item("participant-1")->property("initials").toString(), "B");
}

}  // namespace
}  // namespace notestest

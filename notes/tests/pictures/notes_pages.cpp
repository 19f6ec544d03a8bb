// Pictures of the notes list, the editor and its sheets, light and dark.
#include <QtCore/QDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

#include "notes/features/note_editor_model.h"
#include "notes/tests/pages_support.h"
#include "testkit/pictures.h"

Q_IMPORT_QML_PLUGIN(Zavrik_KitPlugin)
Q_IMPORT_QML_PLUGIN(Zavrik_NotesPlugin)

namespace notestest {
namespace {

TEST_F(NotesPages, SavesPictures) {
    const QDir out = testkit::pictureDir();
    const auto save = [&](const QString& name) { saveShot(qml, out, name); };
    // Both looks of one view.
    const auto saveBoth = [&](const QString& name) {
        qml.root()->setProperty("themeMode", 1);
        save(name + "-light");
        qml.root()->setProperty("themeMode", 2);
        save(name + "-dark");
        qml.root()->setProperty("themeMode", 1);
    };
    tokens->session.reset();
    load(700, 700);
    ASSERT_TRUE(waitUntil([&] { return shown("notes-reconnect"); }));
    saveBoth("notes-reconnect");
    tokens->session = sessionFrom(server.grantFor(kAnna));
    runTask(controller->reconnected());
    signedIn();
    saveBoth("notes-empty");
    const std::string first = addNote("Groceries", "milk, eggs");
    addNote("Trip to the coast", "Book the ferry");
    runTask(scope().noteRepository().setPinned(first, true));
    server.befriend(kAnna, kBen);
    push(first);
    runTask(scope().sync().syncNow());
    runTask(scope().attachmentsApi().upload(first, std::string(48000, 'x'), "receipt.pdf"));
    saveBoth("notes-list");
    qml.root()->setProperty("paneWidth", 1100);
    click(QString::fromStdString("note-card-" + first));
    ASSERT_TRUE(waitUntil([&] { return shown("note-attachments"); }));
    click("add-checklist");
    typeText("bread");
    saveBoth("notes-wide-editor");
    // A paste past the largest note is refused and told. The pointer leaves the toolbar's
    // tip behind.
    QTest::mouseMove(qml.window(), QPoint(800, 450));
    QGuiApplication::clipboard()->setText(QString(static_cast<qsizetype>(notes::NoteBody::kMaxNoteBytes) + 1, 'x'));
    QTest::keyClick(qml.window(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown("notice-text"); }));
    saveBoth("notes-note-too-long");
    paneModel()->notices()->hide();
    // A line past the longest paragraph: refused at the paste too.
    QGuiApplication::clipboard()->setText(QString(notes::NoteEditorModel::kMaxParagraphChars + 1, 'x'));
    QTest::keyClick(qml.window(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return shown("notice-text"); }));
    saveBoth("notes-paragraph-too-long");
    paneModel()->notices()->hide();
    click("note-share");
    ASSERT_TRUE(waitUntil([&] { return shown("friend-" + QString(kBen)); }));
    saveBoth("notes-share-sheet");
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("share-sheet"); }));
    net->set(false);
    ASSERT_TRUE(waitUntil([&] { return !shown("note-attachments"); }));
    saveBoth("notes-offline");
    // A note from another device with a paragraph past the longest: view only, in parts.
    std::string log = "Server log\n";
    while (log.size() < 25000) log += "GET /api/v1/notes 200 12ms ";
    const std::string longLine = addNote("Pasted log", log);
    click(QString::fromStdString("note-card-" + longLine));
    ASSERT_TRUE(waitUntil([&] { return text("note-caption").endsWith(notes::NoteEditorModel::paragraphTooLongCaption()); }));
    saveBoth("notes-long-paragraph-view-only");
}

}  // namespace
}  // namespace notestest

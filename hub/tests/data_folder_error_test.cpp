// The small window shown when the data folder cannot be used: what, why and where, and
// closing it ends the program.
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "hub/src/ui/data_folder_problem.h"
#include "testkit/qml_harness.h"

namespace fs = std::filesystem;

// The window is loaded from the properties the description produces, so the test follows the text
// from the exception to the visible labels.
TEST(DataFolderError, TheWindowSaysWhatWhyAndWhereAndClosesOnRequest) {
    const fs::path folder = "/home/ana/.local/share/Zavrik/Zavrik Workspace";
    const fs::filesystem_error error("cannot create directory", folder,
                                     std::make_error_code(std::errc::not_a_directory));
    const hub::DataFolderProblem problem = hub::describeDataFolderProblem(error, folder);
    EXPECT_EQ(problem.heading, QStringLiteral("Zavrik Workspace can't open its data folder."));
    // The expected text is asked of the same error code, because the standard library supplies the
    // wording and it can differ between platforms.
    EXPECT_TRUE(problem.reason.contains(QString::fromStdString(std::make_error_code(std::errc::not_a_directory).message())))
        << problem.reason.toStdString();
    EXPECT_EQ(problem.folder, QString::fromStdString(folder.string()));

    testkit::QmlHarness qml;
    ASSERT_TRUE(qml.load(QUrl(QStringLiteral("qrc:/Zavrik/Hub/DataFolderError.qml")), problem.properties()));
    auto* window = qobject_cast<QQuickWindow*>(qml.root());
    ASSERT_TRUE(window);
    // The click below is sent to a position in this window, so the window has to be on screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    for (const auto& [key, text] : {std::pair{"dataFolderError.heading", problem.heading},
                                    std::pair{"dataFolderError.reason", problem.reason},
                                    std::pair{"dataFolderError.folder", problem.folder}}) {
        QQuickItem* label = qml.item(QString::fromLatin1(key));
        ASSERT_TRUE(label) << key;
        EXPECT_EQ(label->property("text").toString(), text) << key;
        EXPECT_TRUE(label->isVisible()) << key;
    }

    // The spy counts signals emitted after it is attached, so it must exist before the click.
    QSignalSpy dismissed(qml.root(), SIGNAL(dismissed()));
    QQuickItem* close = qml.item(QStringLiteral("dataFolderError.close"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->property("text").toString(), QStringLiteral("Close"));
    // mouseClick takes window coordinates, so the button's centre is mapped to the scene: an 80 by
    // 30 button at (200, 150) is clicked at (240, 165).
    QTest::mouseClick(window, Qt::LeftButton, {}, close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_FALSE(window->isVisible());
}

TEST(DataFolderError, AnyOtherFailureGivesItsOwnMessage) {
    // A plain runtime_error carries neither a path nor an error code, so the folder has to come
    // from the second argument and the reason from the exception's text.
    const auto problem = hub::describeDataFolderProblem(std::runtime_error("database is locked"), "/data");
    EXPECT_TRUE(problem.reason.contains(QStringLiteral("database is locked"))) << problem.reason.toStdString();
    EXPECT_EQ(problem.folder, QStringLiteral("/data"));
}

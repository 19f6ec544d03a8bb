#pragma once
// The budget pane, offscreen against the fake budget server, for the split editor, the
// payer sheet and the confirm sheet: find, click and type by objectName, and open a small
// test sheet made from QML text.

#include <cstdlib>
#include <memory>
#include <string>

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "budget/qml/budget_app_model.h"
#include "budget/qml/pane_sheets.h"
#include "budget/tests/budget_pane_support.h"
#include "testkit/run_task.h"

namespace splittest {

class SplitPane : public budgettest::PaneFixture {
public:
    void load(int width, bool dark = false) {
        signIn();
        loadPane(width, dark);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(testkit::waitUntil([&] { return app() && app()->signedIn(); }));
    }

    QObject* paneItem() const { return qml.object(QStringLiteral("pane")); }
    // Opens a sheet whose body is `body` (QML of one item, the module imported); with a
    // `model`, the body reaches it as `PaneSheets.modelOf(sheet)` as the module's sheets do,
    // so a body rebuilt by the sheet layer finds it again.
    kit::SheetRequest* openTestSheet(const QByteArray& body, QObject* model = nullptr) {
        auto* component = new QQmlComponent(&qml.engine(), model ? model : paneItem());
        if (model) component->setObjectName(QString::fromLatin1(budget::kModelSheetComponentName));
        component->setData("import QtQuick\nimport QtQuick.Layouts\nimport Zavrik.Budget\n" + body,
                           QUrl::fromLocalFile(QString::fromStdString(dir.file("test-sheet.qml"))));
        EXPECT_FALSE(component->isError()) << component->errorString().toStdString();
        return app()->sheets()->show(component);
    }

    // Clicks into the field and types `text` after what it holds.
    void typeInto(const QString& name, const char* text) {
        click(name);
        ASSERT_TRUE(testkit::waitUntil([&] { return shownItem(name) && shownItem(name)->hasActiveFocus(); }))
            << name.toStdString();
        QTest::keyClick(qml.window(), Qt::Key_End);
        for (const char* c = text; *c; ++c) QTest::keyClick(qml.window(), *c);
    }
    // Clicks into the field, selects what it holds and types `text` over it.
    void replaceText(const QString& name, const char* text) {
        typeInto(name, "");
        QTest::keyClick(qml.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(qml.window(), Qt::Key_Backspace);
        for (const char* c = text; *c; ++c) QTest::keyClick(qml.window(), *c);
    }
};

}  // namespace splittest

// The transaction form in the budget pane, offscreen against the fake budget server: a
// narrow form filled on the pad, a wide one by keyboard alone, a scan from a fake photo
// source through its review sheet, and the edit form's loading and not-found states; and
// the receipt photo through the desktop's own file dialog, from the paperclip and from
// "Scan receipt", up to the server. Any QML warning fails a test.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include "budget/core/formatting.h"
#include "budget/core/local_date.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/transaction_form_model.h"
#include "budget/tests/budget_pane_support.h"
#include "testkit/file_bytes.h"
#include "testkit/run_task.h"

namespace {

using platform::sql::DateTime;
using testkit::runTask;
using testkit::waitUntil;

class StillPhoto : public budget::ImagePicker {
public:
    QCoro::Task<std::optional<budget::PickedImage>> pick(budget::ImageSource, int, int) override {
        ++calls;
        co_return budget::PickedImage{"receipt.jpg", "JPEGDATA"};
    }
    int calls = 0;
};

class TransactionFormPages : public ::testing::Test, public budgettest::PaneFixture {
protected:
    TransactionFormPages() { budget::TransactionFormModel::setImagePicker(photos); }
    ~TransactionFormPages() override { budget::TransactionFormModel::setImagePicker(nullptr); }

    void load(int width, bool dark = false) {
        loadPane(width, dark);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(waitUntil([&] { return app() && app()->signedIn(); }));
    }

    budget::TransactionFormModel* form() const {
        QQuickItem* page = shownItem("tx-form");
        return page ? qobject_cast<budget::TransactionFormModel*>(page->property("model").value<QObject*>()) : nullptr;
    }

    QString focused() const {
        QQuickItem* item = qml.window()->activeFocusItem();
        return item ? item->objectName() : QString();
    }
    // The pad has slid fully in (or out) and its keys stay where they are between two looks.
    bool padSettled() {
        QQuickItem* pad = qml.item(QStringLiteral("tx-keypad"));
        QQuickItem* key = qml.item(QStringLiteral("key-1"));
        if (!pad || !key || !form()) return false;
        const double want = form()->keypadOpen() ? 1.0 : 0.0;
        const double y = key->mapToScene(QPointF(0, 0)).y();
        const bool still = y == lastKeyY;
        lastKeyY = y;
        return pad->property("shownPart").toDouble() == want && still;
    }
    double lastKeyY = -1;
    // Tabs until the item of that name has the focus.
    bool tabTo(const QString& name) {
        for (int step = 0; step < 60; ++step) {
            if (focused() == name) return true;
            QTest::keyClick(qml.window(), Qt::Key_Tab);
        }
        return focused() == name;
    }

    std::string folio(std::string name) {
        const std::string ulid =
            runTask(pane->scope()->accountRepository().create(std::move(name), "card", "USD", "\U0001F4B3", 0, true));
        EXPECT_TRUE(waitUntil([&] {
            for (const auto& row : pane->scope()->accounts().get()) {
                if (row.ulid == ulid) return true;
            }
            return false;
        }));
        return ulid;
    }
    std::string category(std::string name) {
        const std::string ulid =
            runTask(pane->scope()->categoryRepository().create(std::move(name), "expense", "#4CAF50", "\U0001F354"));
        EXPECT_TRUE(waitUntil([&] {
            for (const auto& row : pane->scope()->categories().get()) {
                if (row.ulid == ulid) return true;
            }
            return false;
        }));
        return ulid;
    }
    std::vector<budget::TransactionRow> ledger(std::size_t count) {
        EXPECT_TRUE(waitUntil([&] { return pane->scope()->allTransactions().get().size() == count; }));
        return pane->scope()->allTransactions().get();
    }
    static QString todayKey() {
        const auto day = budget::localDate(
            std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
        return QString::asprintf("%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                                 static_cast<unsigned>(day.day()));
    }
    // The ledger lists the row under the "Today" header.
    void expectListedToday(const std::string& ulid) {
        app()->selectTab(1);
        ASSERT_TRUE(waitUntil([&] { return shown(QString::fromStdString("row-" + ulid)); }));
        QQuickItem* header = shownItem("day-" + todayKey());
        ASSERT_TRUE(header);
        EXPECT_EQ(header->property("info").toMap().value("header").toString(), "Today");
    }

    std::shared_ptr<StillPhoto> photos = std::make_shared<StillPhoto>();
};

TEST_F(TransactionFormPages, ANarrowFormIsFilledOnThePadAndItsRowIsListedToday) {
    signIn();
    load(420);
    const std::string card = folio("Card");
    const std::string food = category("Food");
    app()->push("/tx");
    ASSERT_TRUE(waitUntil([&] { return shown("tx-form") && form(); }));
    EXPECT_TRUE(shown("form-page"));
    ASSERT_TRUE(waitUntil([&] { return shown("tx-keypad") && padSettled(); }));
    EXPECT_TRUE(shown("scan-card"));
    EXPECT_FALSE(shown("tx-delete"));
    EXPECT_FALSE(shown("image-camera"));
    EXPECT_EQ(textOf("tx-save"), "Add expense");
    // A tap on the amount closes the pad and another opens it again.
    click("tx-hero");
    ASSERT_TRUE(waitUntil([&] { return !form()->keypadOpen(); }));
    ASSERT_TRUE(waitUntil([&] { return padSettled(); }));
    click("tx-hero");
    ASSERT_TRUE(waitUntil([&] { return form()->keypadOpen() && padSettled(); }));
    for (const char* key : {"key-1", "key-2", "key-.", "key-5"}) click(key);
    EXPECT_EQ(textOf("tx-amount-display"), "12.5");

    // Saving without a category: the repository's rule under the amount.
    click("tx-save");
    ASSERT_TRUE(waitUntil([&] { return shown("tx-error"); }));
    EXPECT_EQ(textOf("tx-error"), "Pick a category.");

    click("chip-category-" + QString::fromStdString(food));
    EXPECT_EQ(form()->category().toStdString(), food);
    EXPECT_FALSE(shown("tx-error"));
    // The note taking the focus closes the pad; a tap on the amount opens it again.
    // (The note lies under the open pad here, so it takes the focus as a Tab would give it.)
    shownItem("tx-note")->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return !form()->keypadOpen(); }));
    typeText("Lunch");
    ASSERT_TRUE(waitUntil([&] { return padSettled(); }));
    click("tx-hero");
    EXPECT_TRUE(form()->keypadOpen());
    ASSERT_TRUE(waitUntil([&] { return padSettled(); }));
    click("tx-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("tx-form"); }));
    EXPECT_EQ(app()->location(), "/dashboard");

    const auto rows = ledger(1);
    EXPECT_EQ(rows[0].amountMinor, 1250);
    EXPECT_EQ(rows[0].note, "Lunch");
    EXPECT_EQ(rows[0].accountUlid, card);
    EXPECT_TRUE(rows[0].dirty);
    expectListedToday(rows[0].ulid);
}

TEST_F(TransactionFormPages, AWideFormIsFilledByKeyboardAloneAndEscCancels) {
    signIn();
    load(1000);
    folio("Card");
    const std::string food = category("Food");
    app()->push("/tx?type=expense");
    ASSERT_TRUE(waitUntil([&] { return shown("tx-form") && form(); }));
    EXPECT_TRUE(shown("form-dialog"));
    EXPECT_FALSE(shown("tx-keypad"));
    ASSERT_TRUE(waitUntil([&] { return focused() == "tx-amount"; })) << focused().toStdString();
    typeText("42.5");
    EXPECT_EQ(form()->amountText(), "42.5");
    const QString chip = "chip-category-" + QString::fromStdString(food);
    ASSERT_TRUE(tabTo(chip)) << focused().toStdString();
    QTest::keyClick(qml.window(), Qt::Key_Space);
    EXPECT_EQ(form()->category().toStdString(), food);
    ASSERT_TRUE(tabTo("tx-note")) << focused().toStdString();
    typeText("Books");
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !shown("tx-form"); }));
    const auto rows = ledger(1);
    EXPECT_EQ(rows[0].amountMinor, 4250);
    EXPECT_EQ(rows[0].note, "Books");
    EXPECT_TRUE(rows[0].dirty);
    expectListedToday(rows[0].ulid);

    // Esc closes a form without saving.
    app()->push("/tx?type=income");
    ASSERT_TRUE(waitUntil([&] { return shown("tx-form") && form() && focused() == "tx-amount"; }));
    EXPECT_EQ(form()->type(), "income");
    typeText("9");
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("tx-form"); }));
    testkit::drainEvents();
    EXPECT_EQ(pane->scope()->allTransactions().get().size(), 1u);
}

// Tab goes along the category row as it is drawn: the categories, then "New", also for a
// category that came in while the form was open.
TEST_F(TransactionFormPages, TabReachesNewAfterEveryCategory) {
    signIn();
    load(1000);
    folio("Card");
    const std::string food = category("Food");
    app()->push("/tx?type=expense");
    ASSERT_TRUE(waitUntil([&] { return shown("tx-form") && form() && focused() == "tx-amount"; }));
    ASSERT_TRUE(waitUntil([&] { return shown("chip-new-category"); }));
    const std::string pets = category("Pets");
    const QString petsChip = "chip-category-" + QString::fromStdString(pets);
    ASSERT_TRUE(waitUntil([&] { return shown(petsChip); }));
    ASSERT_TRUE(tabTo("chip-category-" + QString::fromStdString(food))) << focused().toStdString();
    QStringList order;
    for (int step = 0; step < 40 && focused() != "chip-new-category"; ++step) {
        QTest::keyClick(qml.window(), Qt::Key_Tab);
        order << focused();
    }
    ASSERT_EQ(order.value(order.size() - 1), "chip-new-category") << order.join(' ').toStdString();
    EXPECT_TRUE(order.contains(petsChip)) << order.join(' ').toStdString();
    // On from "New" to what follows the row, never back to a category.
    QTest::keyClick(qml.window(), Qt::Key_Tab);
    EXPECT_FALSE(focused().startsWith("chip-category-")) << focused().toStdString();
}

// Enter in an income's amount saves it, as the form's button does.
TEST_F(TransactionFormPages, EnterInTheAmountOfAnIncomeSavesIt) {
    signIn();
    load(1000);
    folio("Card");
    const std::string pay = runTask(pane->scope()->categoryRepository().create("Pay", "income", "#4CAF50", "\U0001F4B0"));
    app()->push("/tx?type=income");
    ASSERT_TRUE(waitUntil([&] { return shown("tx-form") && form() && focused() == "tx-amount"; }));
    click("chip-category-" + QString::fromStdString(pay));
    ASSERT_EQ(form()->category().toStdString(), pay);
    click("tx-amount");
    typeText("1200");
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !shown("tx-form"); }));
    const auto rows = ledger(1);
    EXPECT_EQ(rows[0].amountMinor, 120000);
}

// "Delete this transaction?" opens on Cancel: Enter keeps the row.
TEST_F(TransactionFormPages, TheDeleteQuestionOpensOnCancel) {
    signIn();
    load(1000);
    const std::string card = folio("Card");
    const std::string food = category("Food");
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    const std::string ulid = runTask(pane->scope()->transactionRepository().create(
        card, 500, food, "USD", "Lunch", platform::sql::DateTime::local(now), budget::TxnType::expense));
    app()->push(QString::fromStdString("/tx/" + ulid));
    ASSERT_TRUE(waitUntil([&] { return shown("tx-delete") && form() && form()->ready(); }));
    click("tx-delete");
    ASSERT_TRUE(waitUntil([&] { return shown("tx-delete-cancel"); }));
    ASSERT_TRUE(waitUntil([&] { return focused() == "tx-delete-cancel"; })) << focused().toStdString();
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !shown("tx-delete-cancel"); }));
    testkit::drainEvents();
    EXPECT_EQ(ledger(1)[0].ulid, ulid);
}

// Saved from the bottom of a form scrolled down, the missing category's message is shown
// where the user is: the form scrolls to it.
TEST_F(TransactionFormPages, AFormsErrorIsScrolledIntoView) {
    signIn();
    load(420);
    qml.root()->setProperty("height", 560);
    folio("Card");
    app()->push("/tx");
    ASSERT_TRUE(waitUntil([&] { return shown("tx-form") && form() && form()->ready(); }));
    for (const char* key : {"key-4", "key-2"}) click(key);
    click("tx-hero");  // the pad goes, the form has its height
    ASSERT_TRUE(waitUntil([&] { return !form()->keypadOpen() && padSettled(); }));
    QQuickItem* scroller = nullptr;
    for (QQuickItem* i = qml.item(QStringLiteral("tx-error-row")); i; i = i->parentItem())
        if (i->inherits("QQuickFlickable")) { scroller = i; break; }
    ASSERT_TRUE(scroller);
    const double bottom = scroller->property("contentHeight").toDouble() - scroller->height();
    ASSERT_GT(bottom, 100) << "the form fits; nothing to scroll";
    scroller->setProperty("contentY", bottom);
    testkit::drainEvents();
    click("tx-save");
    ASSERT_TRUE(waitUntil([&] { return shown("tx-error"); }));
    EXPECT_EQ(textOf("tx-error"), "Pick a category.");
    QQuickItem* error = shownItem("tx-error");
    ASSERT_TRUE(waitUntil([&] {
        const QRectF seen = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
        const QRectF at = error->mapRectToScene(QRectF(0, 0, error->width(), error->height()));
        return seen.contains(at);
    }));
}

TEST_F(TransactionFormPages, AScanFromAPhotoFillsTheFormThroughItsReview) {
    signIn();
    load(420);
    folio("Card");
    category("Food");
    app()->push("/tx");
    ASSERT_TRUE(waitUntil([&] { return shown("scan-card"); }));
    EXPECT_EQ(textOf("scan-title"), "Scan receipt");
    click("scan-gallery");
    ASSERT_TRUE(waitUntil([&] { return shown("review-sheet"); }));
    EXPECT_EQ(photos->calls, 1);
    EXPECT_TRUE(shown("review-banner"));
    EXPECT_EQ(textOf("review-amount"), "12.50");
    EXPECT_EQ(textOf("review-note"), "Corner Shop");
    EXPECT_EQ(textOf("review-item-name-1"), "Milk");
    EXPECT_TRUE(shown("review-items-hint"));
    click("review-accept");
    ASSERT_TRUE(waitUntil([&] { return !shown("review-sheet") && !form()->scanning(); }));
    EXPECT_EQ(textOf("scan-title"), "Scan again");
    EXPECT_EQ(textOf("tx-amount-display"), "12.50");
    EXPECT_FALSE(form()->keypadOpen());
    EXPECT_EQ(textOf("image-subtitle"), "Uploads with the next sync");
    EXPECT_TRUE(shown("image-remove"));

    // A problem shows its card; its settings button leads to the AI settings.
    server.scriptOnce("POST", "/ai/receipts/scan", testkit::Reply::json(422, {{"code", "ai_not_configured"}}));
    click("scan-gallery");
    ASSERT_TRUE(waitUntil([&] { return shown("scan-problem"); }));
    EXPECT_EQ(textOf("scan-problem-message"),
              "Receipt reading isn't set up yet. You can add your own AI key in Settings → AI.");
    click("scan-problem-dismiss");
    EXPECT_FALSE(shown("scan-problem"));
}

// The filter undoing a keystroke must not cut the field off from the form's amount: a
// scan taken over afterwards shows in the field, and the field shows what Save stores.
TEST_F(TransactionFormPages, AWideFieldShowsTheScannedAmountAfterARefusedKeystroke) {
    signIn();
    load(1000);
    folio("Card");
    const std::string food = category("Food");
    app()->push("/tx?type=expense");
    ASSERT_TRUE(waitUntil([&] { return shown("tx-form") && form() && focused() == "tx-amount"; }));
    typeText("7x");
    EXPECT_EQ(textOf("tx-amount"), "7");
    EXPECT_EQ(form()->amountText(), "7");
    click("scan-gallery");
    ASSERT_TRUE(waitUntil([&] { return shown("review-sheet"); }));
    click("review-accept");
    ASSERT_TRUE(waitUntil([&] { return !shown("review-sheet") && !form()->scanning(); }));
    EXPECT_EQ(form()->amountText(), "12.50");
    EXPECT_EQ(textOf("tx-amount"), "12.50");
    form()->pickCategory(QString::fromStdString(food));
    click("tx-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("tx-form"); }));
    EXPECT_EQ(ledger(1)[0].amountMinor, 1250);
}

// A narrow form has no amount field: typed digits, the point (or a comma), Backspace and
// Enter reach the amount wherever the focus is outside a text field.
TEST_F(TransactionFormPages, ANarrowFormTakesTheAmountFromTheKeyboard) {
    signIn();
    load(420);
    folio("Card");
    const std::string food = category("Food");
    app()->push("/tx");
    ASSERT_TRUE(waitUntil([&] { return shown("tx-keypad") && form() && padSettled(); }));
    typeText("12,5");
    EXPECT_EQ(form()->amountText(), "12.5");
    EXPECT_EQ(textOf("tx-amount-display"), "12.5");
    QTest::keyClick(qml.window(), Qt::Key_Backspace);
    EXPECT_EQ(form()->amountText(), "12.");
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !form()->keypadOpen(); }));
    EXPECT_TRUE(shown("tx-form"));

    // With a category chip focused the digits still go to the amount.
    const QString chip = "chip-category-" + QString::fromStdString(food);
    ASSERT_TRUE(tabTo(chip)) << focused().toStdString();
    QTest::keyClick(qml.window(), Qt::Key_Space);
    typeText("75");
    EXPECT_EQ(form()->amountText(), "12.75");
    // In the note they are the note's.
    ASSERT_TRUE(tabTo("tx-note")) << focused().toStdString();
    typeText("Cab 2");
    EXPECT_EQ(form()->note(), "Cab 2");
    EXPECT_EQ(form()->amountText(), "12.75");
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !shown("tx-form"); }));
    EXPECT_EQ(ledger(1)[0].amountMinor, 1275);
}

TEST_F(TransactionFormPages, AFormKeepsWhatWasTypedUnderAPageItOpens) {
    signIn();
    load(420);
    folio("Card");
    app()->push("/tx");
    ASSERT_TRUE(waitUntil([&] { return shown("tx-form") && form(); }));
    budget::TransactionFormModel* before = form();
    for (const char* key : {"key-7", "key-.", "key-2"}) click(key);
    app()->push("/settings/ai");
    ASSERT_TRUE(waitUntil([&] { return shown("ai-settings"); }));
    ASSERT_TRUE(app()->pop());
    ASSERT_TRUE(waitUntil([&] { return !shown("ai-settings"); }));
    EXPECT_EQ(form(), before);
    EXPECT_EQ(textOf("tx-amount-display"), "7.2");
}

TEST_F(TransactionFormPages, AnEditFormWaitsForItsRowAndAMissingRowSaysSo) {
    signIn();
    load(1000);
    app()->push("/tx/01HNOTHERE0000000000000000");
    ASSERT_TRUE(waitUntil([&] { return shown("tx-not-found"); }));
    EXPECT_FALSE(shown("tx-save"));
    EXPECT_FALSE(shown("tx-loading"));
    click("tx-not-found-close");
    ASSERT_TRUE(waitUntil([&] { return !shown("tx-form"); }));

    const std::string card = folio("Card");
    const std::string food = category("Food");
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    const std::string ulid = runTask(pane->scope()->transactionRepository().create(
        card, 700, food, "USD", std::string("Tea"), DateTime::local(now), budget::TxnType::expense));
    app()->push(QString::fromStdString("/tx/" + ulid));
    ASSERT_TRUE(waitUntil([&] { return shown("tx-delete"); }));
    EXPECT_FALSE(shown("scan-card"));
    EXPECT_EQ(textOf("tx-save"), "Save changes");
    EXPECT_EQ(textOf("tx-note"), "Tea");
    click("tx-delete");
    ASSERT_TRUE(waitUntil([&] { return shown("tx-delete-confirm"); }));
    click("tx-delete-confirm");
    ASSERT_TRUE(waitUntil([&] { return !shown("tx-form"); }));
    EXPECT_FALSE(runTask(pane->scope()->transactionRepository().find(ulid)));
}

// The desktop's own picker: the form opens a real (non-native) file dialog, which the test
// finds among the application's windows and answers as a person would.
class ReceiptPicker : public TransactionFormPages {
protected:
    ReceiptPicker() {
        budget::TransactionFormModel::setImagePicker(nullptr);
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        std::filesystem::create_directories(photoFolder());
    }
    ~ReceiptPicker() override {
        // A dialog a failed test left open goes with it.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<QFileDialog*>(window) && window->isVisible()) window->close();
        }
        testkit::drainEvents();
    }

    std::filesystem::path photoFolder() const { return std::filesystem::path(dir.path()) / "photos"; }
    std::filesystem::path outbox() const { return std::filesystem::path(dir.path()) / "budget" / "receipt_outbox"; }

    // A photo of `width` × `width / 2` pixels in the temp folder.
    QString photo(const std::string& name, int width, const char* format) const {
        QImage image(width, width / 2, QImage::Format_RGB32);
        image.fill(QColor(200, 120, 40));
        const QString path = QString::fromStdString((photoFolder() / name).string());
        EXPECT_TRUE(image.save(path, format)) << name;
        return path;
    }

    // The file dialog the application opened, once it shows.
    QFileDialog* openedDialog() const {
        QFileDialog* found = nullptr;
        const bool shows = waitUntil([&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(window);
                if (dialog && dialog->isVisible()) found = dialog;
            }
            return found != nullptr;
        });
        EXPECT_TRUE(shows) << "no file dialog opened";
        return shows ? found : nullptr;
    }
    static QPushButton* button(QFileDialog* dialog, QDialogButtonBox::StandardButton which) {
        auto* box = dialog->findChild<QDialogButtonBox*>();
        return box ? box->button(which) : nullptr;
    }
    // Goes to the file's folder, types its name and presses Open.
    static void choose(QFileDialog* dialog, const QString& path) {
        const QFileInfo file(path);
        dialog->setDirectory(file.absolutePath());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setFocus();
        name->clear();
        QTest::keyClicks(name, file.fileName());
        QPushButton* open = button(dialog, QDialogButtonBox::Open);
        ASSERT_TRUE(open);
        ASSERT_TRUE(waitUntil([&] { return open->isEnabled(); })) << "Open stays disabled";
        QPointer<QFileDialog> guard(dialog);
        QTest::mouseClick(open, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !guard || !guard->isVisible(); }));
    }
    static void cancel(QFileDialog* dialog) {
        QPushButton* cancelButton = button(dialog, QDialogButtonBox::Cancel);
        ASSERT_TRUE(cancelButton);
        QPointer<QFileDialog> guard(dialog);
        QTest::mouseClick(cancelButton, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !guard || !guard->isVisible(); }));
    }

    // The thumbnail of the receipt row shows the photo read from the file.
    bool thumbnailShows() const {
        QQuickItem* thumb = shownItem("image-thumb");
        if (!thumb) return false;
        for (QQuickItem* image : thumb->findChildren<QQuickItem*>(QStringLiteral("receipt-image"))) {
            if (image->isVisible() && image->property("loaded").toBool()) return true;
        }
        return false;
    }

    std::vector<std::filesystem::path> outboxFiles() const {
        std::vector<std::filesystem::path> files;
        std::error_code missing;
        for (const auto& entry : std::filesystem::directory_iterator(outbox(), missing)) files.push_back(entry.path());
        return files;
    }
    static std::filesystem::perms modeOf(const std::filesystem::path& p) {
        return std::filesystem::status(p).permissions() & std::filesystem::perms::mask;
    }
};

TEST_F(ReceiptPicker, APhotoChosenInTheFileDialogIsAttachedSavedAndSent) {
    signIn();
    load(1000);
    folio("Card");
    const std::string food = category("Food");
    const QString picked = photo("till.png", 2600, "PNG");
    app()->push("/tx?type=expense");
    ASSERT_TRUE(waitUntil([&] { return shown("tx-form") && form() && focused() == "tx-amount"; }));
    typeText("8.40");
    EXPECT_EQ(textOf("image-subtitle"), "Optional · a photo or PDF up to 5 MB");

    click("image-gallery");
    QFileDialog* dialog = openedDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Choose a photo");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    choose(dialog, picked);
    ASSERT_TRUE(waitUntil([&] { return thumbnailShows(); })) << "no thumbnail after the pick";
    EXPECT_EQ(textOf("image-subtitle"), "Uploads with the next sync");
    EXPECT_TRUE(shown("image-remove"));

    // The photo was reduced to 2000 pixels wide and written, private, into the outbox.
    const std::filesystem::path local = form()->localPath().toStdString();
    EXPECT_EQ(local.parent_path(), outbox());
    EXPECT_EQ(local.extension(), ".png");
    EXPECT_EQ(outboxFiles(), std::vector<std::filesystem::path>{local});
    EXPECT_EQ(QImage(QString::fromStdString(local.string())).width(), 2000);
    EXPECT_EQ(modeOf(local), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(modeOf(outbox()), std::filesystem::perms::owner_all);
    const std::string bytes = testkit::slurp(local);

    // Save keeps it as the row's photo waiting for upload; the next sync sends it.
    form()->pickCategory(QString::fromStdString(food));
    click("tx-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("tx-form"); }));
    const auto rows = ledger(1);
    EXPECT_EQ(rows[0].pendingImagePath, local.string());
    EXPECT_FALSE(rows[0].hasImage);
    // A sync the setup began may still run and joins syncNow; it read the ledger before the
    // save, so the run after it is the one that sees the photo.
    runTask(controller.syncNow());
    runTask(controller.syncNow());
    EXPECT_EQ(server.requests("POST", "/transactions/.*/image").size(), 1u);
    EXPECT_EQ(server.image(budgettest::kAnna, rows[0].ulid), bytes);
    const auto sent = runTask(pane->scope()->transactionRepository().find(rows[0].ulid));
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->hasImage);
    EXPECT_FALSE(sent->pendingImagePath);
}

TEST_F(ReceiptPicker, ACancelledDialogAttachesNothingAndThePaperclipStillWorks) {
    signIn();
    load(1000);
    folio("Card");
    const QString picked = photo("lunch.jpg", 800, "JPEG");
    app()->push("/tx?type=expense");
    ASSERT_TRUE(waitUntil([&] { return shown("tx-form") && form(); }));

    click("image-gallery");
    QFileDialog* first = openedDialog();
    ASSERT_TRUE(first);
    cancel(first);
    testkit::drainEvents();
    EXPECT_FALSE(form()->hasImage());
    EXPECT_EQ(textOf("image-subtitle"), "Optional · a photo or PDF up to 5 MB");
    EXPECT_TRUE(outboxFiles().empty());

    // The next click opens the dialog again, and its pick is attached.
    click("image-gallery");
    QFileDialog* second = openedDialog();
    ASSERT_TRUE(second) << "the paperclip did nothing after a cancelled dialog";
    choose(second, picked);
    ASSERT_TRUE(waitUntil([&] { return thumbnailShows(); }));
    const QString attached = form()->localPath();
    EXPECT_EQ(QImage(attached).width(), 800) << "a photo narrower than the limit keeps its width";

    // Replacing it and cancelling keeps the photo there was.
    click("image-gallery");
    QFileDialog* third = openedDialog();
    ASSERT_TRUE(third);
    cancel(third);
    testkit::drainEvents();
    EXPECT_EQ(form()->localPath(), attached);
    EXPECT_TRUE(thumbnailShows());
}

TEST_F(ReceiptPicker, ScanReceiptTakesThePhotoFromTheFileDialogToTheReview) {
    signIn();
    load(1000);
    folio("Card");
    category("Food");
    const QString picked = photo("shop.jpg", 3000, "JPEG");
    app()->push("/tx?type=expense");
    ASSERT_TRUE(waitUntil([&] { return shown("scan-card") && form(); }));

    // Cancelled: the scan ends and nothing is sent.
    click("scan-gallery");
    QFileDialog* first = openedDialog();
    ASSERT_TRUE(first);
    cancel(first);
    ASSERT_TRUE(waitUntil([&] { return !form()->scanning(); })) << "the scan never ended after a cancel";
    EXPECT_TRUE(server.requests("POST", "/ai/receipts/scan").empty());
    EXPECT_EQ(textOf("scan-title"), "Scan receipt");

    click("scan-gallery");
    QFileDialog* second = openedDialog();
    ASSERT_TRUE(second) << "the scan button did nothing after a cancelled dialog";
    choose(second, picked);
    ASSERT_TRUE(waitUntil([&] { return shown("review-sheet"); }));
    EXPECT_EQ(textOf("review-amount"), "12.50");

    // The photo, reduced to 2400 pixels wide, went to the reader and waits in the outbox.
    const auto files = outboxFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".jpg");
    EXPECT_EQ(QImage(QString::fromStdString(files[0].string())).width(), 2400);
    const auto scans = server.requests("POST", "/ai/receipts/scan");
    ASSERT_EQ(scans.size(), 1u);
    const testkit::RecordedPart* image = scans[0].part("image");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->fileName, "shop.jpg");
    EXPECT_EQ(image->content, testkit::slurp(files[0]));

    click("review-accept");
    ASSERT_TRUE(waitUntil([&] { return !shown("review-sheet") && !form()->scanning(); }));
    EXPECT_EQ(form()->localPath().toStdString(), files[0].string());
    ASSERT_TRUE(waitUntil([&] { return thumbnailShows(); }));
    EXPECT_EQ(textOf("scan-title"), "Scan again");
}

}  // namespace

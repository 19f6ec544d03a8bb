/*
 * Checks the page kit's colours, measures, painting, prompts, sheets and toasts, along with the
 * image providers it draws with. Most tests drive the loaded gallery: they change the theme or
 * send input, then read item properties, the counters the gallery keeps, or the pixels of a window
 * grab. Prompts and sheets hand back a task that is left pending while the test operates the
 * dialog, and is then run with a time limit to get the answer. Focus and visibility settle after a
 * request returns, so tests wait for them before typing or clicking. The last tests need no window
 * and call the providers and the colour mixing directly.
 */
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QElapsedTimer>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlProperty>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "hub/src/theme/hub_tokens.h"
#include "hub/src/theme/qml/hub_theme.h"
#include "hub/tests/page_kit_fixture.h"
#include "kit/qml/kit_images.h"
#include "hub/src/ui_kit/qml/notice_host.h"
#include "hub/src/ui_kit/qml/page_kit.h"
#include "testkit/qml_harness.h"
#include "testkit/run_task.h"

namespace {

QColor q(Color c) { return QColor(c.red, c.green, c.blue, c.alpha); }

// Colours as drawn into the window image: channels may be off by a rounding step or two.
bool near(QColor a, QColor b, int tolerance) {
    // Alpha is not compared. With a tolerance of 6, a channel of 100 matches 106 but not 107.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Includes alpha, as #aarrggbb, so a failure message also shows a difference in transparency.
QString describe(QColor c) { return c.name(QColor::HexArgb); }

// One gallery goes through both modes, so the second pass also proves that bindings let go of the
// first mode's colours. The colours are read right after the mode changes, with no wait, so they
// must follow at once.
TEST_F(KitGallery, ColoursFollowTheThemeAndItsModeWithoutReloading) {
    const struct {
        ThemeMode mode;
        HubPalette palette;
    } cases[] = {{ThemeMode::light, HubTokens::builtIn().light}, {ThemeMode::dark, HubTokens::builtIn().dark}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode == ThemeMode::light ? "light" : "dark");
        theme->setMode(c.mode);
        const HubPalette& p = c.palette;
        // The root is still the object found at set-up, which shows the page was not loaded again.
        EXPECT_EQ(qml.root(), gallery);
        EXPECT_EQ(colorOf("card.plain.fill"), q(p.card));
        EXPECT_EQ(colorOf("card.plain.fill", "border.color"), q(p.border));
        EXPECT_EQ(colorOf("card.strong.fill"), q(p.glassStrong));
        // The tint is looked up by name and dereferenced unchecked, so both built-in palettes must
        // contain "sky".
        EXPECT_EQ(colorOf("card.tinted.fill"), q(*p.tint("sky")));
        EXPECT_EQ(colorOf("dot.ok.dot"), q(p.success));
        EXPECT_EQ(colorOf("dot.warn.dot"), q(p.warning));
        EXPECT_EQ(colorOf("dot.ok.label"), q(p.mutedForeground));
        EXPECT_EQ(colorOf("section.text"), q(p.mutedForeground));
        EXPECT_EQ(colorOf("empty.action.badge"), q(p.accent));
        EXPECT_EQ(colorOf("empty.action.title"), q(p.foreground));
        EXPECT_EQ(colorOf("empty.action.message"), q(p.mutedForeground));
        EXPECT_EQ(colorOf("header.title"), q(p.foreground));
        EXPECT_EQ(colorOf("header.subtitle"), q(p.mutedForeground));
        EXPECT_EQ(colorOf("wall.base"), q(p.wallBase));
        EXPECT_EQ(colorOf("brand.letter"), q(p.primaryForeground));
    }
}

TEST_F(KitGallery, CornersFollowTheThemeRadiiAndTheirDefaults) {
    HubTokens rounded = HubTokens::builtIn();
    // 7 and 31 differ from the defaults 18 and 24 expected below, so a fixed radius in the page
    // could not pass both cases.
    rounded.radius = 7;
    rounded.radiusLg = 31;
    // A theme document without "radius" and "radius-lg".
    auto document = nlohmann::json::parse(R"({"light": {"primary": "#4F5BD5", "background": "#F2F4F8"},
                                              "dark": {"primary": "#7B86F2", "background": "#11131C"}})");
    // Parsing must accept a document with no radii and fill in 18 for cards and 24 for the sheet.
    const auto withoutRadii = HubTokens::fromDocument(document);
    ASSERT_TRUE(withoutRadii.has_value());

    // The sheet's surface does not exist until a sheet is requested, so one has to be open before
    // its radius can be read. It stays open while the tokens change.
    auto sheet = openSheet();
    const struct {
        HubTokens tokens;
        double card;
        double sheet;
    } cases[] = {{rounded, 7, 31}, {*withoutRadii, 18, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        theme->setTokens(c.tokens);
        EXPECT_EQ(item("card.plain.fill")->property("radius").toDouble(), c.card);
        EXPECT_EQ(item("card.tap.fill")->property("radius").toDouble(), c.card);
        EXPECT_EQ(item("sheet.surface")->property("radius").toDouble(), c.sheet);
    }
    // Closing the sheet finishes the pending task, and Escape counts as no answer.
    key(Qt::Key_Escape);
    EXPECT_EQ(testkit::runTask(std::move(sheet), 2s), std::nullopt);
}

TEST_F(KitGallery, SizesAndTypeOfTheSmallViews) {
    EXPECT_EQ(sceneRect("empty.action.badge").size(), QSizeF(56, 56));
    // Half of the 56 side, which makes the badge a circle.
    EXPECT_EQ(item("empty.action.badge")->property("radius").toDouble(), 28);
    EXPECT_EQ(sceneRect("dot.ok.dot").size(), QSizeF(8, 8));
    EXPECT_EQ(sceneRect("brand").size(), QSizeF(52, 52));
    EXPECT_EQ(sceneRect("brand.small").size(), QSizeF(28, 28));

    const auto section = item("section.text")->property("font").value<QFont>();
    EXPECT_EQ(section.pixelSize(), 12);  // 11.5 in whole pixels
    EXPECT_EQ(section.weight(), QFont::DemiBold);
    // QFont keeps letter spacing in steps of 1/64, so 0.8 cannot be stored exactly: 51/64 is about
    // 0.797, within the tolerance.
    EXPECT_NEAR(section.letterSpacing(), 0.8, 1.0 / 64);
    EXPECT_EQ(item("dot.ok.label")->property("font").value<QFont>().pixelSize(), 13);  // 12.5
    const auto letter = item("brand.letter")->property("font").value<QFont>();
    EXPECT_EQ(letter.pixelSize(), 24);  // 0.46 × 52
    EXPECT_EQ(letter.weight(), QFont::Bold);
    EXPECT_EQ(letter.families(), theme->fontFamilies());
}

TEST_F(KitGallery, CardPadsItsChildAndOnlyATappableCardReacts) {
    const QRectF card = sceneRect("card.plain");
    const QRectF text = sceneRect("card.plain.text");
    // The padding is 20 on each side, which is why the card is 40 taller than its text.
    EXPECT_EQ(text.topLeft() - card.topLeft(), QPointF(20, 20));
    EXPECT_EQ(card.height(), text.height() + 40);

    // Both cards have a tap area; the plain one's is disabled, and the cursor and ripple must
    // agree with that.
    QQuickItem* tapArea = item("card.tap.tap");
    QQuickItem* plainArea = item("card.plain.tap");
    ASSERT_TRUE(tapArea && plainArea);
    EXPECT_EQ(tapArea->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(plainArea->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(plainArea->property("enabled").toBool());
    EXPECT_TRUE(item("card.tap.ripple")->isVisible());
    EXPECT_FALSE(item("card.plain.ripple")->isVisible());

    // The plain card goes first, while the counter is still 0, so a tap leaking through would
    // show. Two taps on the other card then prove that it keeps reacting.
    click("card.plain");
    EXPECT_EQ(gallery->property("taps").toInt(), 0);
    click("card.tap");
    click("card.tap");
    EXPECT_EQ(gallery->property("taps").toInt(), 2);
}

TEST_F(KitGallery, EmptyStateEndsWithItsLastPartAndHeadingsLayOut) {
    // Without an action the column ends with the message; with one, 18 below it.
    const double plainTop = sceneRect("empty.plain.badge").top();
    // Measuring from the badge's top to the message's bottom and comparing with the implicit
    // height shows that no spacing is left over for the absent button.
    EXPECT_DOUBLE_EQ(sceneRect("empty.plain.message").bottom() - plainTop,
                     item("empty.plain")->implicitHeight());
    const double actionTop = sceneRect("empty.action.badge").top();
    const QRectF message = sceneRect("empty.action.message");
    const QRectF button = sceneRect("empty.action.button");
    EXPECT_NEAR(button.top() - message.bottom(), 18, 1e-6);
    EXPECT_DOUBLE_EQ(button.bottom() - actionTop, item("empty.action")->implicitHeight());
    EXPECT_NEAR(sceneRect("empty.action.title").top() - sceneRect("empty.action.badge").bottom(), 16, 1e-6);
    EXPECT_NEAR(message.top() - sceneRect("empty.action.title").bottom(), 6, 1e-6);
    // An upper bound, not a fixed width: the column may be narrower than 380.
    EXPECT_LE(sceneRect("empty.action").width(), 380);

    // The text property itself holds capitals, so the change of case is not merely a font setting.
    EXPECT_EQ(item("section.text")->property("text").toString(), "RECENT NOTES");

    // The header's action sits on the bottom edge of the title column.
    const QRectF header = sceneRect("header");
    const QRectF subtitle = sceneRect("header.subtitle");
    const QRectF action = sceneRect("header.action");
    // The header keeps 32 at the sides, 28 above the title, 4 between title and subtitle, and 16
    // below the subtitle.
    EXPECT_NEAR(sceneRect("header.title").left() - header.left(), 32, 1e-6);
    EXPECT_NEAR(sceneRect("header.title").top() - header.top(), 28, 1e-6);
    EXPECT_NEAR(subtitle.top() - sceneRect("header.title").bottom(), 4, 1e-6);
    EXPECT_NEAR(header.bottom() - subtitle.bottom(), 16, 1e-6);
    EXPECT_DOUBLE_EQ(action.bottom(), subtitle.bottom());
    EXPECT_NEAR(header.right() - action.right(), 32, 1);  // layouts round to whole pixels

    // A status dot is as wide as its content, and cut when it gets less room.
    QQuickItem* ok = item("dot.ok");
    // The 16 beyond the label is the 8 wide dot plus 8 more.
    EXPECT_NEAR(ok->width(), 16 + item("dot.ok.label")->implicitWidth(), 1);
    EXPECT_FALSE(item("dot.ok.label")->property("truncated").toBool());
    // Staying within 120 is not enough, since the label could spill over; it must also report that
    // it was cut.
    EXPECT_LE(item("dot.narrow")->width(), 120);
    EXPECT_TRUE(item("dot.narrow.label")->property("truncated").toBool());
}

TEST_F(KitGallery, BrandMarkAndWallpaperArePainted) {
    const auto& p = HubTokens::builtIn().light;
    const QColor start = q(p.primary);
    // The gradient's far end is not a palette colour itself but lies 45 % of the way from the
    // primary colour to the fourth chart colour.
    const QColor end = PageKit::mix(start, q(p.charts[3]), 0.45);
    const QRectF mark = sceneRect("brand");
    QImage image;
    // Takes fractions of the mark's size and reads the latest grab, so an image must have been
    // grabbed first. On the 52 wide mark, 0.2 is about 10 pixels in, -0.1 about 5 pixels outside,
    // and 0.01 falls in the very corner. Item coordinates are used as image pixels directly, which
    // needs a device pixel ratio of 1.
    const auto at = [&](double fx, double fy) {
        return QColor(image.pixel(static_cast<int>(mark.x() + fx * mark.width()),
                                  static_cast<int>(mark.y() + fy * mark.height())));
    };
    // Canvases paint a few frames after the first.
    ASSERT_TRUE(testkit::waitUntil([&] {
        // Grabs anew on each try until a point inside the mark differs from one just left of it,
        // which means the canvas has been painted. The last grab is the one the checks below read.
        image = qml.window()->grabWindow();
        return !image.isNull() && at(0.2, 0.2) != at(-0.1, 0.2);
    }, 2s));
    // A diagonal gradient: 20 % of the way near the top left, 80 % near the bottom right.
    const QColor topLeft = at(0.2, 0.2);
    const QColor bottomRight = at(0.8, 0.8);
    EXPECT_TRUE(near(topLeft, PageKit::mix(start, end, 0.2), 6)) << describe(topLeft).toStdString();
    EXPECT_TRUE(near(bottomRight, PageKit::mix(start, end, 0.8), 6)) << describe(bottomRight).toStdString();
    // Rounded: the very corner shows what lies below.
    EXPECT_FALSE(near(at(0.01, 0.01), start, 40));

    // Near the top-left corner the first glow is almost at full strength; at the middle
    // of the left edge it is fainter, and both are "wall-1" over "wall-base".
    const QColor corner(image.pixel(4, 4));
    // The full-strength colour is the translucent glow laid over the base. The tolerance of 8
    // leaves room for the glow having already weakened slightly four pixels in.
    const QColor base = q(p.wallBase);
    const QColor full = q(p.wall1.over(p.wallBase));
    EXPECT_TRUE(near(corner, full, 8)) << describe(corner).toStdString() << " vs " << describe(full).toStdString();
    // Halfway down the left edge, at y 410.
    const QColor edge(image.pixel(4, windowSize.height() / 2));
    // Strength is judged by the red channel's distance from the base alone, so this needs a glow
    // whose red differs from the base's. The edge must lie strictly between base and corner:
    // fainter, yet not gone.
    EXPECT_LT(std::abs(edge.red() - base.red()), std::abs(corner.red() - base.red()));
    EXPECT_GT(std::abs(edge.red() - base.red()), 0);
}

TEST_F(KitGallery, AskTextAnswersTheTypedTextOrNone) {
    enum class Close { submitButton, enter, cancelButton, escape, tapOutside };
    const struct {
        const char* name;
        QString initial;
        QString typed;
        Close close;
        // None means the prompt was dismissed, while a present but empty string means it was
        // submitted empty. The QString() case relies on Qt treating null and empty strings as
        // equal.
        std::optional<QString> answer;
    } cases[] = {
        {"typed text is not trimmed", "", " Groceries ", Close::submitButton, " Groceries "},
        {"empty field answers empty text", "", "", Close::submitButton, QString()},
        {"Enter submits the initial text", "Work", "", Close::enter, "Work"},
        {"Enter submits typed text after the initial", "Work", " 2", Close::enter, "Work 2"},
        {"Cancel answers none", "", "Home", Close::cancelButton, std::nullopt},
        {"Escape answers none", "Work", "", Close::escape, std::nullopt},
        {"a tap outside answers none", "", "Home", Close::tapOutside, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog is up once this returns, but the answer stays pending until the user's action
        // below. The cases share one gallery, so each also checks that the previous text and state
        // were cleared.
        auto answer = hub::askText(gallery, "Add", "New list", "Name", c.initial);
        QQuickItem* field = item("ask.field");
        ASSERT_NE(field, nullptr);
        // Keys go to whichever item has focus, so typing before the field has it would lose
        // characters.
        ASSERT_TRUE(testkit::waitUntil([&] { return field->hasActiveFocus(); }, 2s));
        EXPECT_EQ(item("ask.title")->property("text").toString(), "New list");
        EXPECT_EQ(field->property("placeholderText").toString(), "Name");
        EXPECT_EQ(field->property("text").toString(), c.initial);
        EXPECT_EQ(item("ask.submit")->property("text").toString(), "Add");
        EXPECT_NE(host->prompt(), nullptr);

        // Typing continues after the initial text, so "Work" and " 2" give "Work 2".
        type(c.typed);
        switch (c.close) {
        case Close::submitButton: click("ask.submit"); break;
        case Close::enter: key(Qt::Key_Return); break;
        case Close::cancelButton: click("ask.cancel"); break;
        case Close::escape: key(Qt::Key_Escape); break;
        case Close::tapOutside: clickAt({10, 10}); break;
        }
        const auto got = testkit::runTask(std::move(answer), 2s);
        EXPECT_EQ(got, c.answer);
        // The host must have let go of the prompt by the time its answer arrives, otherwise the
        // next case would meet a stale one.
        EXPECT_EQ(host->prompt(), nullptr);
    }
    // Nothing stays open, and a tap reaches the page again.
    ASSERT_TRUE(testkit::waitUntil([&] { return !item("ask.field")->isVisible(); }, 2s));
    // The count of 1 comes from this tap alone, so none of the clicks made while dialogs were open
    // reached the card.
    click("card.tap");
    EXPECT_EQ(gallery->property("taps").toInt(), 1);
}

TEST_F(KitGallery, AskTextAndShowSheetCallBackInQml) {
    // Untyped parameters of a QML function are QVariants to the meta-object system, so the
    // arguments have to be passed as QVariant for the call to be found.
    QMetaObject::invokeMethod(gallery, "ask", Q_ARG(QVariant, QVariant::fromValue(gallery)), Q_ARG(QVariant, "Work"));
    ASSERT_TRUE(testkit::waitUntil([&] { return item("ask.field")->hasActiveFocus(); }, 2s));
    type(" list");
    // This is the keypad's Enter, a different key code from the Return used in the test above;
    // both must submit.
    key(Qt::Key_Enter);
    // Read with no wait: the callback has to run while the key is being handled.
    EXPECT_EQ(gallery->property("askCalls").toInt(), 1);
    EXPECT_EQ(gallery->property("askAnswer").toString(), "Work list");

    QMetaObject::invokeMethod(gallery, "ask", Q_ARG(QVariant, QVariant::fromValue(gallery)), Q_ARG(QVariant, ""));
    ASSERT_TRUE(testkit::waitUntil([&] { return item("ask.field")->hasActiveFocus(); }, 2s));
    click("ask.cancel");
    EXPECT_EQ(gallery->property("askCalls").toInt(), 2);
    // Dismissal reaches QML as null, which a script can tell apart from an empty string.
    EXPECT_TRUE(gallery->property("askAnswer").isNull());

    QMetaObject::invokeMethod(gallery, "openSheet", Q_ARG(QVariant, QVariant::fromValue(gallery)));
    // The save button belongs to the sheet's body, so its appearance shows that the body has been
    // created.
    ASSERT_TRUE(testkit::waitUntil([&] { return qml.item("sheet.save") != nullptr; }, 2s));
    click("sheet.save");
    EXPECT_EQ(gallery->property("sheetCalls").toInt(), 1);
    // 42 is the value the gallery's sheet body closes with.
    EXPECT_EQ(gallery->property("sheetAnswer").toInt(), 42);
}

TEST_F(KitGallery, SideSheetSitsAtTheRightAndAnswersHowItWasClosed) {
    enum class Close { withValue, closeButton, barrier, escape };
    const struct {
        const char* name;
        Close close;
        // None stands for a sheet closed without a value; a QVariant is whatever the body passed
        // when closing.
        std::optional<QVariant> answer;
    } cases[] = {
        {"closed by its body with a value", Close::withValue, QVariant(42)},
        {"close button", Close::closeButton, std::nullopt},
        {"tap on the barrier", Close::barrier, std::nullopt},
        {"Escape", Close::escape, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = openSheet();
        // 12 from the right, top and bottom edges, 440 wide.
        EXPECT_EQ(sceneRect("sheet.surface"), QRectF(748, 12, 440, windowSize.height() - 24));
        EXPECT_EQ(item("sheet.title")->property("text").toString(), "Transaction");
        EXPECT_EQ(item("sheet.close")->property("toolTip").toString(), "Close");
        // The body fills the sheet below the header.
        const QRectF body = sceneRect("sheet.body");
        // That is 12 + 820 - 24 = 808, the bottom edge of the sheet itself.
        EXPECT_DOUBLE_EQ(body.bottom(), 12 + windowSize.height() - 24);
        EXPECT_NEAR(body.width(), 440, 1e-6);

        switch (c.close) {
        case Close::withValue: click("sheet.save"); break;
        case Close::closeButton: click("sheet.close"); break;
        // Aimed at the tappable card beneath the barrier on purpose: if the barrier let the tap
        // through, the counter checked at the end would no longer be 0.
        case Close::barrier: clickAt(sceneRect("card.tap").center().toPoint()); break;
        case Close::escape: key(Qt::Key_Escape); break;
        }
        const auto got = testkit::runTask(std::move(answer), 2s);
        // Fatal, because the comparison below dereferences both optionals and needs them to agree
        // on holding a value.
        ASSERT_EQ(got.has_value(), c.answer.has_value());
        if (got) {
            EXPECT_EQ(got->toInt(), c.answer->toInt());
        }
        EXPECT_EQ(host->sheet(), nullptr);
        // The body goes once the sheet has closed.
        EXPECT_TRUE(testkit::waitUntil([&] { return qml.item("sheet.save") == nullptr; }, 2s));
    }
    // The tap on the barrier did not reach the card below it.
    EXPECT_EQ(gallery->property("taps").toInt(), 0);
}

TEST_F(KitGallery, ANewerSheetOrPromptDismissesTheOneStillOpen) {
    // The two requests follow each other with no wait, so the first is replaced before its field
    // was seen to take focus. Its caller must still get an answer, none, rather than wait forever.
    auto first = hub::askText(gallery, "Add", "First");
    auto second = hub::askText(gallery, "Add", "Second");
    EXPECT_EQ(testkit::runTask(std::move(first), 1s), std::nullopt);
    ASSERT_TRUE(testkit::waitUntil([&] { return item("ask.field")->hasActiveFocus(); }, 2s));
    // The dialog shows the newer request, and the text typed next goes to that one alone.
    EXPECT_EQ(item("ask.title")->property("text").toString(), "Second");
    type("x");
    click("ask.submit");
    EXPECT_EQ(testkit::runTask(std::move(second), 1s), std::optional<QString>("x"));

    // Opened directly rather than through the waiting helper, so the second request may arrive
    // while this sheet is still on its way in.
    auto sheetOne = hub::showSheet(gallery, "One", sheetBody());
    auto sheetTwo = openSheet();
    EXPECT_EQ(testkit::runTask(std::move(sheetOne), 1s), std::nullopt);
    EXPECT_EQ(item("sheet.title")->property("text").toString(), "Transaction");
    click("sheet.save");
    EXPECT_EQ(testkit::runTask(std::move(sheetTwo), 1s)->toInt(), 42);
}

// A window that never asks for text or a sheet never makes the dialog or the sheet; the
// first request makes its own, which then shows it.
TEST_F(KitGallery, TheDialogAndTheSheetAreMadeWhenFirstAskedFor) {
    // Uses the harness's own lookup, since item() would record a failure for the null expected
    // here.
    EXPECT_EQ(qml.item("ask.field"), nullptr);
    EXPECT_EQ(qml.item("sheet.title"), nullptr);

    auto answer = hub::askText(gallery, "Add", "New list");
    // The dialog exists as soon as the request returns; only its focus needs waiting for.
    ASSERT_NE(qml.item("ask.field"), nullptr);
    ASSERT_TRUE(testkit::waitUntil([&] { return item("ask.field")->hasActiveFocus(); }, 2s));
    EXPECT_EQ(item("ask.title")->property("text").toString(), "New list");
    // Asking for text must not create the sheet as a side effect.
    EXPECT_EQ(qml.item("sheet.title"), nullptr);
    type("x");
    click("ask.submit");
    EXPECT_EQ(testkit::runTask(std::move(answer), 1s), std::optional<QString>("x"));

    auto sheet = openSheet();
    ASSERT_NE(qml.item("sheet.title"), nullptr);
    EXPECT_EQ(item("sheet.title")->property("text").toString(), "Transaction");
    click("sheet.save");
    EXPECT_EQ(testkit::runTask(std::move(sheet), 1s)->toInt(), 42);
}

TEST_F(KitGallery, ToastShowsItsTextAndAReplacingOneGetsItsFullTime) {
    constexpr int duration = 600;
    // Set before the first toast so that both notices run for the same 600 ms.
    host->setToastDuration(duration);
    hub::toast(gallery, "Saved.");
    ASSERT_TRUE(host->toastShown());
    QQuickItem* text = item("toast.text");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(testkit::waitUntil([&] { return text->isVisible(); }, 1s));
    EXPECT_EQ(text->property("text").toString(), "Saved.");
    // Plain text makes the markup in the second notice appear literally instead of as bold type.
    EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText);

    // Let half of the first notice's time pass, then replace it. A replacement that kept
    // the first one's timer would go after about half the time; a slow machine only makes
    // the wait longer, never the replacement's time shorter.
    QElapsedTimer clock;
    // The first wait lasts 300 ms. The clock is then restarted just before the replacement is
    // shown, so the time measured later belongs to the replacement.
    clock.start();
    testkit::waitUntil([&] { return clock.elapsed() >= duration / 2; }, 5s);
    clock.restart();
    QMetaObject::invokeMethod(gallery, "say", Q_ARG(QVariant, QVariant::fromValue(gallery)),
                              Q_ARG(QVariant, "<b>Deleted.</b>"));
    EXPECT_EQ(text->property("text").toString(), "<b>Deleted.</b>");
    EXPECT_TRUE(host->toastShown());
    // The least time accepted after the replacement is 600 * 95 / 100 - 5 = 565 ms. Had the first
    // notice's timer kept running, the toast would have gone after about 300.
    ASSERT_TRUE(testkit::waitUntil([&] { return !host->toastShown(); }, 5s));
    // A coarse timer may fire up to 5 % early.
    EXPECT_GE(clock.elapsed(), duration * 95 / 100 - 5);
    // The state flips first and the text may stay visible a little longer, hence a separate wait.
    EXPECT_TRUE(testkit::waitUntil([&] { return !text->isVisible(); }, 2s));
}

TEST_F(KitGallery, CallsFromAViewWithoutANoticeHostDoNothing) {
    // Another window without a host: nothing reaches the gallery's host.
    QQuickWindow other;
    // Declared after the window, so it is destroyed before it. Setting the parent item is what
    // places it in that window, since it was constructed without a parent.
    QQuickItem inOther;
    inOther.setParentItem(other.contentItem());
    hub::toast(&inOther, "Elsewhere");
    EXPECT_FALSE(host->toastShown());
    // With no host to show anything, the task must still finish within the limit and answer none.
    EXPECT_EQ(testkit::runTask(hub::askText(&inOther, "Add", "New list"), 1s), std::nullopt);
    EXPECT_EQ(testkit::runTask(hub::showSheet(&inOther, "Sheet", sheetBody()), 1s), std::nullopt);
    EXPECT_EQ(host->prompt(), nullptr);
    EXPECT_EQ(host->sheet(), nullptr);

    // A view that is in no window at all, from QML: no notice, and the answer is none.
    QObject* detached = gallery->property("detached").value<QObject*>();
    // Needed because a null view would test something other than an existing item outside any
    // window.
    ASSERT_NE(detached, nullptr);
    QMetaObject::invokeMethod(gallery, "say", Q_ARG(QVariant, QVariant::fromValue(detached)), Q_ARG(QVariant, "Hi"));
    EXPECT_FALSE(host->toastShown());
    QMetaObject::invokeMethod(gallery, "ask", Q_ARG(QVariant, QVariant::fromValue(detached)), Q_ARG(QVariant, "x"));
    EXPECT_EQ(gallery->property("askCalls").toInt(), 0);  // not before the caller has returned
    ASSERT_TRUE(testkit::waitUntil([&] { return gallery->property("askCalls").toInt() == 1; }, 1s));
    // The callback is called once even though nothing was shown, with the same null a cancelled
    // prompt gives.
    EXPECT_TRUE(gallery->property("askAnswer").isNull());
    EXPECT_EQ(host->prompt(), nullptr);
}

// Pressing the button is tested in the workspace window, where a hub answers the prompt.
TEST_F(KitGallery, ReconnectCardNamesTheApp) {
    // The app's label has to appear in both the title and the message.
    EXPECT_EQ(item("reconnect.title")->property("text").toString(), "Budget needs your password again");
    EXPECT_EQ(item("reconnect.message")->property("text").toString(),
              "Your sign-in for Budget ended. Everything on this PC is kept. Enter your password to reconnect.");
    EXPECT_EQ(item("reconnect.reconnect")->property("text").toString(), "Reconnect");
    // Labels are looked up by exact, case-sensitive name: "notes" gives "Notes", while "Notes"
    // itself and the unlisted "tasks" give an empty string.
    const struct {
        const char* app;
        const char* label;
    } apps[] = {{"notes", "Notes"}, {"budget", "Budget"}, {"focus", "Focus"}, {"radar", "Radar"}, {"tasks", ""}, {"Notes", ""}};
    for (const auto& a : apps) EXPECT_EQ(PageKit::appLabel(QString::fromLatin1(a.app)), QString::fromLatin1(a.label)) << a.app;
}

TEST_F(KitGallery, AnsweringAfterTheHostIsGoneLeavesNobodyWaiting) {
    auto answer = hub::askText(gallery, "Add", "New list");
    // The prompt must really be open, otherwise the test would merely repeat the case of a view
    // without a host.
    ASSERT_NE(host->prompt(), nullptr);
    // Destroying the host has to settle the pending request with none; without that the caller
    // would wait until the limit. The fixture's pointer is cleared because it would dangle.
    delete host;
    host = nullptr;
    EXPECT_EQ(testkit::runTask(std::move(answer), 1s), std::nullopt);
}

TEST(KitImageProviders, EveryIconOfTheSetIsDrawnInOneColourAndCached) {
    // Two steps up from the tests directory is the root that holds the assets. This needs the
    // configured path to have no trailing slash, since parent_path() would then strip just the
    // slash on its first step.
    const auto dir = testsDir.parent_path().parent_path() / "assets" / "icons";
    kit::IconImageProvider icons;
    // The same colour as the hexadecimal 0c8cc8 in the requests: 0c is 12, 8c is 140 and c8 is
    // 200.
    const QColor tint(12, 140, 200);
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".svg") continue;
        ++seen;
        const QString name = QString::fromStdString(entry.path().stem().string());
        SCOPED_TRACE(name.toStdString());
        QSize size;
        const QImage image = icons.requestImage(name + "?color=0c8cc8", &size, QSize(32, 32));
        ASSERT_EQ(image.size(), QSize(32, 32));
        EXPECT_EQ(size, QSize(32, 32));
        int covered = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = QColor::fromRgba(image.pixel(x, y));
                // Edge pixels are partly transparent, and their colour may be off by rounding, so
                // exact comparison is limited to fully opaque ones.
                if (pixel.alpha() < 255) continue;
                ++covered;
                EXPECT_EQ(pixel.rgb(), tint.rgb()) << x << "," << y;
            }
        // Without a minimum of opaque pixels, a blank image would pass the colour check above by
        // having nothing to compare.
        EXPECT_GT(covered, 8) << "the shape is drawn";
    }
    // Guards against a directory without icons, where the loop would check nothing and still pass.
    EXPECT_GT(seen, 0);
    const int drawn = icons.rendered();

    // The same name, size and colour come from the cache; any other one is drawn again.
    icons.requestImage("close?color=0c8cc8", nullptr, QSize(32, 32));
    // The counter rises when an icon is drawn, not when it is requested, so an unchanged value
    // means a cache hit. The next two requests change the colour and then the size, hence two more
    // drawings.
    EXPECT_EQ(icons.rendered(), drawn);
    icons.requestImage("close?color=0c8cc9", nullptr, QSize(32, 32));
    icons.requestImage("close?color=0c8cc8", nullptr, QSize(64, 64));
    EXPECT_EQ(icons.rendered(), drawn + 2);

    // A half-transparent tint keeps its alpha.
    const QImage faint = icons.requestImage("close?color=800c8cc8", nullptr, QSize(64, 64));
    // An icon's edges are fainter than its inside, so the highest alpha is the one that shows the
    // tint's own: 80 in hexadecimal is 128.
    int maxAlpha = 0;
    for (int y = 0; y < faint.height(); ++y)
        for (int x = 0; x < faint.width(); ++x) maxAlpha = std::max(maxAlpha, qAlpha(faint.pixel(x, y)));
    EXPECT_NEAR(maxAlpha, 128, 1);

    // Unknown names and names reaching outside the set draw nothing.
    for (const QString bad : {"no-such-icon", "../icons/close", "/close"}) {
        // A refused name gives a transparent image of the requested size, not a null one.
        const QImage none = icons.requestImage(bad, nullptr, QSize(16, 16));
        EXPECT_EQ(none.size(), QSize(16, 16));
        bool empty = true;
        for (int y = 0; y < none.height(); ++y)
            for (int x = 0; x < none.width(); ++x) empty = empty && qAlpha(none.pixel(x, y)) == 0;
        EXPECT_TRUE(empty) << bad.toStdString();
    }
}

// Its plugin links Qt's shader compiler, whose start-up work every launch would pay.
TEST(KitImageProviders, NoScreenImportsTheGraphicalEffectsModule) {
    const auto root = testsDir.parent_path().parent_path();
    int screens = 0;
    for (const char* folder : {"hub", "kit", "budget", "notes", "radar"}) {
        // A folder that is absent is skipped, so the count at the end is what catches a wrong
        // root.
        if (!std::filesystem::exists(root / folder)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            if (entry.path().extension() != ".qml") continue;
            ++screens;
            std::ifstream in(entry.path());
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            // The search covers the whole text, so even a mention in a QML comment fails the test.
            EXPECT_EQ(text.find("Qt5Compat"), std::string::npos) << entry.path();
        }
    }
    // Shows that the scan really found the screens; an empty scan would otherwise pass.
    EXPECT_GT(screens, 10);
}

TEST(KitImageProviders, AShadowIsASymmetricNinePatchOfItsColour) {
    const QColor colour(200, 40, 10);
    const QImage image = kit::renderShadow(6, 24, colour);
    // The border is the width of the unstretched edge. One middle pixel lies between two borders,
    // so its index equals the border and the side is twice the border plus one.
    const int border = kit::shadowBorder(6, 24);
    ASSERT_EQ(image.size(), QSize(2 * border + 1, 2 * border + 1));
    // The middle is the shape at full colour; the picture's corners are beyond the glow.
    EXPECT_EQ(QColor::fromRgba(image.pixel(border, border)), colour);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    // It fades outwards and is the same on every side.
    EXPECT_GT(qAlpha(image.pixel(border, 24 - 12)), qAlpha(image.pixel(border, 24 - 18)));
    // Row 3 is compared with its own mirror image and then with column 3, which ties the
    // horizontal and vertical sides together.
    for (int i = 0; i < image.width(); ++i) {
        EXPECT_EQ(image.pixel(i, 3), image.pixel(image.width() - 1 - i, 3));
        EXPECT_EQ(image.pixel(i, 3), image.pixel(3, i));
    }
    // The rows and columns next to the stretched middle equal it, so stretching shows no seam.
    for (int i = 0; i < image.width(); ++i) {
        // The three middle rows are alike, and so are the three middle columns. Scaling that
        // blends neighbouring pixels therefore meets no change of colour at the joint.
        EXPECT_EQ(image.pixel(i, border - 1), image.pixel(i, border));
        EXPECT_EQ(image.pixel(i, border + 1), image.pixel(i, border));
        EXPECT_EQ(image.pixel(border - 1, i), image.pixel(border, i));
    }

    kit::ShadowImageProvider shadows;
    QSize size;
    // The request carries the same two numbers and the same colour, c8 28 0a being 200, 40, 10, so
    // the provider must return exactly the picture rendered directly.
    EXPECT_EQ(shadows.requestImage("6/24?color=c8280a", &size, {}), image);
    EXPECT_EQ(size, image.size());
    // A size that is not a number or is too large gives a null image, unlike an unknown icon,
    // which gives a transparent one.
    EXPECT_TRUE(shadows.requestImage("6/huge", &size, {}).isNull());
    EXPECT_TRUE(shadows.requestImage("6/100000", &size, {}).isNull()) << "sizes are bounded";
}

TEST(PageKitHelpers, MixMovesEveryChannelIncludingAlpha) {
    // 45 % of 255 is 114.75, which rounds to 115.
    EXPECT_EQ(PageKit::mix(QColor(0, 0, 0), QColor(255, 255, 255), 0.45), QColor(115, 115, 115));
    // Halfway, red goes from 10 to 60, blue from 30 to 130 and alpha from 0 to 100, while green
    // stays at 20 because both ends share it.
    EXPECT_EQ(PageKit::mix(QColor(10, 20, 30, 0), QColor(110, 20, 230, 200), 0.5), QColor(60, 20, 130, 100));
    EXPECT_EQ(PageKit::mix(QColor(1, 2, 3), QColor(200, 200, 200), 0), QColor(1, 2, 3));
}

}  // namespace

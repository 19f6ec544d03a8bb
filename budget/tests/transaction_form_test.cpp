// The transaction form's rules without a screen: folio default, categories by use, item
// checks, receipt file names in the outbox, and the scan review's checks and texts.
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "budget/core/formatting.h"
#include "budget/features/transaction/image_picker.h"
#include "budget/features/transaction/transaction_form.h"
#include "testkit/temp_dir.h"

#include <QtGui/QImage>
#include <QtGui/QImageReader>

namespace {

using namespace budget;

// The name repeats the ulid, so a test can tell rows apart by one short word. Leaving out system
// gives a folio without a system tag, the kind that stays on offer when an expense is split.
AccountRow folioRow(std::string ulid, bool tracked, std::optional<std::string> system = std::nullopt) {
    AccountRow row;
    row.ulid = std::move(ulid);
    row.name = row.ulid;
    row.tracked = tracked;
    row.system = std::move(system);
    return row;
}

// Kind is "expense", "income" or "both", and a "both" category is expected under either type. The
// icon is the same on each row because the review label test expects it in front of the name.
CategoryRow categoryRow(std::string ulid, std::string kind) {
    CategoryRow row;
    row.ulid = std::move(ulid);
    row.name = row.ulid;
    row.kind = std::move(kind);
    row.icon = "\U0001F354";
    return row;
}

TEST(TransactionFormRules, FolioDefaultKeepsAnOfferedFolioElseTakesTheFirstOffered) {
    // The order matters. The untracked folio stands first, so "first offered" depends on the type:
    // an expense gets "tag", while income and transfer have to pass over it and get "card".
    const std::vector<AccountRow> folios{folioRow("tag", false), folioRow("card", true), folioRow("cash", true)};
    struct Case {
        std::optional<std::string> remembered;
        TxnType type;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"cash", TxnType::expense, "cash"},
        {"tag", TxnType::expense, "tag"},        // a payment tag may pay an expense
        {"tag", TxnType::income, "card"},        // but income needs a tracked folio
        {"gone", TxnType::expense, "tag"},       // a deleted folio
        {std::nullopt, TxnType::transfer, "card"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(defaultFolio(c.remembered, folios, c.type), c.want) << c.remembered.value_or("none");
    }
    // The one folio here is untracked, so income has nothing to choose from. The remembered value
    // then comes back unchanged, even though "x" is in no list.
    EXPECT_EQ(defaultFolio(std::string("x"), {folioRow("tag", false)}, TxnType::income), "x");

    // With a split only folios without a system tag are offered; "To" leaves out the source.
    const std::vector<AccountRow> withShared{folioRow("card", true), folioRow("shared", true, "shared")};
    // The last argument says whether the expense is split. With true the "shared" folio drops out
    // and one is left; with false both stay.
    EXPECT_EQ(sourceFolios(withShared, TxnType::expense, true).size(), 1u);
    EXPECT_EQ(sourceFolios(withShared, TxnType::expense, false).size(), 2u);
    // Two of the three folios fall away: "card" because it is the source, and "tag" because it is
    // untracked. That leaves "cash".
    const auto to = destinationFolios(folios, std::string("card"));
    ASSERT_EQ(to.size(), 1u);
    EXPECT_EQ(to[0].ulid, "cash");
}

TEST(TransactionFormRules, CategoriesOfTheTypeMostUsedFirst) {
    const std::vector<CategoryRow> categories{categoryRow("food", "expense"), categoryRow("rent", "expense"),
                                              categoryRow("pay", "income"), categoryRow("gift", "both")};
    std::vector<TransactionRow> rows;
    // These rows add up to pay 3, rent 2, gift 1 and food 0. For an expense the order is therefore
    // rent, gift, food: pay has the most uses but is of the wrong kind, and an unused category
    // still appears, at the end.
    for (const char* used : {"rent", "gift", "rent", "pay", "pay", "pay"}) {
        TransactionRow row;
        row.categoryUlid = used;
        rows.push_back(row);
    }
    std::vector<std::string> order;
    for (const auto& c : categoriesByUse(categories, rows, TxnType::expense)) order.push_back(c.ulid);
    EXPECT_EQ(order, (std::vector<std::string>{"rent", "gift", "food"}));
    order.clear();
    for (const auto& c : categoriesByUse(categories, rows, TxnType::income)) order.push_back(c.ulid);
    EXPECT_EQ(order, (std::vector<std::string>{"pay", "gift"}));
    // A transfer carries no category, so even the "both" kind is not offered.
    EXPECT_TRUE(categoriesByUse(categories, rows, TxnType::transfer).empty());
}

TEST(TransactionFormRules, CollectItemsSkipsBlankRowsAndStopsAtTheFirstBadOne) {
    // An empty error means that items must come back, and count is compared in that case alone.
    struct Case {
        std::vector<ItemDraftText> drafts;
        std::string error;
        std::size_t count;
    };
    // A row is skipped when its name and amount are both blank, so the first case keeps one item
    // of two. A row with an amount but no name is not blank. In the last case it comes before the
    // unpriced rice, so its message is the one reported.
    const Case cases[] = {
        {{{"", "  ", " "}, {"i1", " rice ", "50"}}, "", 1},
        {{{"", "rice", ""}}, "Enter an amount for \"rice\".", 0},
        {{{"", "rice", "0"}}, "Enter an amount for \"rice\".", 0},
        {{{"", "rice", "abc"}}, "Enter an amount for \"rice\".", 0},
        {{{"", "  ", "5"}, {"", "rice", ""}}, "Every item needs a name.", 0},
    };
    for (const Case& c : cases) {
        const CollectedItems got = collectItems(c.drafts, TxnType::expense);
        EXPECT_EQ(got.error, c.error);
        EXPECT_EQ(got.items.has_value(), c.error.empty());
        // On an error the optional is empty, so its size may be read only behind this check.
        if (got.items) {
            EXPECT_EQ(got.items->size(), c.count);
        }
    }
    // The comma is a thousands separator: "1,250.5" is read as 1250.50 and stored as 125050 minor
    // units. The name is trimmed, and an empty ulid text becomes no ulid, while "i1" is kept.
    const CollectedItems kept = collectItems({{"i1", " rice ", "1,250.5"}, {"", "milk", "2"}}, TxnType::income);
    ASSERT_TRUE(kept.items);
    EXPECT_EQ((*kept.items)[0].ulid, "i1");
    EXPECT_EQ((*kept.items)[0].name, "rice");
    EXPECT_EQ((*kept.items)[0].amountMinor, 125050);
    EXPECT_FALSE((*kept.items)[1].ulid);
    // A transfer has no items, whatever the drafts say.
    const CollectedItems transfer = collectItems({{"", "rice", ""}}, TxnType::transfer);
    ASSERT_TRUE(transfer.items);
    EXPECT_TRUE(transfer.items->empty());
}

TEST(TransactionFormRules, AmountTextsAndTheItemiseLine) {
    // The cast picks the overload. An integer counts minor units, so 500 is 5.00, whereas a double
    // is already in whole units, so 12.5 is 12.50.
    EXPECT_EQ(twoDecimals(std::int64_t{500}), "5.00");
    // Below one whole unit both the leading zero and the padded cent digit have to be filled in.
    EXPECT_EQ(twoDecimals(std::int64_t{7}), "0.07");
    EXPECT_EQ(twoDecimals(std::int64_t{-1250}), "-12.50");
    EXPECT_EQ(twoDecimals(12.5), "12.50");
    // In binary floating point this sum is slightly more than 0.3, and rounding to two places
    // hides the difference.
    EXPECT_EQ(twoDecimals(0.1 + 0.2), "0.30");

    // Texts that are no amount, here "bad" and the empty one, add nothing to the sum, so a
    // half-typed row does not upset the line.
    const ItemiseLine under = itemiseLine({"4.50", "bad", ""}, "10", "USD");
    EXPECT_EQ(under.text, "$4.50 of $10.00 itemised");
    EXPECT_FALSE(under.over);
    EXPECT_TRUE(itemiseLine({"6", "6"}, "10", "USD").over);
    // Without an amount nothing is "over".
    EXPECT_FALSE(itemiseLine({"6"}, "", "USD").over);
}

TEST(TransactionFormRules, OutboxNamesTakeOnlyImageExtensions) {
    struct Case {
        const char* picked;
        const char* ext;
    };
    // The last dot of the last path part decides, in lower case. A name with no dot, or with just
    // a leading one, has no extension and gets .jpg, as does one that is not on the list. So
    // "x.png/../y" is judged by "y", and "x.jpg\n.sh" by ".sh". A .pdf is accepted as well.
    const Case cases[] = {{"IMG_1.JPG", ".jpg"}, {"scan.png", ".png"},   {"a.b.webp", ".webp"},
                          {"noext", ".jpg"},     {".hidden", ".jpg"},    {"evil.sh", ".jpg"},
                          {"x.png/../y", ".jpg"}, {"x.jpg\n.sh", ".jpg"}, {"doc.PDF", ".pdf"}};
    for (const Case& c : cases) EXPECT_EQ(outboxExtension(c.picked), c.ext) << c.picked;
    EXPECT_EQ(scanFileName("/tmp/photos/r1.png"), "r1.png");
    EXPECT_EQ(scanFileName(""), "receipt.jpg");
}

TEST(TransactionFormRules, OutboxFilesAreNewFilesInsideTheFolder) {
    testkit::TempDir dir;
    const std::filesystem::path folder = dir.path();
    // Under mask 022 a file created with the usual 0666 would end up as 0644, readable by others.
    // Owner-only rights must therefore come from the writer itself. The mask belongs to the whole
    // process, so it is put back right after the call.
    const mode_t oldMask = ::umask(022);
    // The picked name lends nothing but its extension. The file is named after the last argument,
    // a time in microseconds, so the "../" parts cannot lead out of the folder.
    const auto first = writeOutboxFile(folder, "../../etc/r.PNG", "one", 1000);
    ::umask(oldMask);
    EXPECT_EQ(first, folder / "1000.png");
    // Only its owner may read it, whatever the umask.
    EXPECT_EQ(std::filesystem::status(first).permissions() & std::filesystem::perms::mask,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The same microsecond never replaces a file: the next free one is taken.
    const auto second = writeOutboxFile(folder, "r.png", "two", 1000);
    EXPECT_EQ(second, folder / "1001.png");
    // Reading the first file back shows that the second write left its content alone.
    std::ifstream in(first);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "one");
    // A link planted under the next name is not followed.
    const std::filesystem::path outside = folder / "outside.txt";
    { std::ofstream(outside) << "keep"; }
    // The link occupies 2000.jpg and points at a file with known text. A writer that opened the
    // name without asking for a new file would overwrite that text through the link; this one has
    // to move on to 2001.
    std::filesystem::create_symlink(outside, folder / "2000.jpg");
    const auto third = writeOutboxFile(folder, "r", "three", 2000);
    EXPECT_EQ(third, folder / "2001.jpg");
    std::ifstream kept(outside);
    std::string keptText((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(keptText, "keep");
    // The folder has to exist beforehand: the writer does not create it and throws instead.
    EXPECT_THROW(writeOutboxFile(folder / "missing", "r.jpg", "x", 1), std::runtime_error);
}

TEST(TransactionFormRules, PickedImagesAreReducedAndUnreadableFilesSayWhy) {
    testkit::TempDir dir;
    QImage wide(3000, 1000, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const std::string png = dir.file("wide.png");
    ASSERT_TRUE(wide.save(QString::fromStdString(png)));
    // The last argument limits the longer side. The width goes from 3000 to 2000, and the height
    // follows in proportion: 1000 * 2000 / 3000 is 666.7, rounded to 667.
    const PickedImage picked = reencodeImageFile(png, 85, 2000);
    EXPECT_EQ(picked.name, "wide.png");
    QImage back;
    ASSERT_TRUE(back.loadFromData(QByteArray::fromStdString(picked.bytes)));
    EXPECT_EQ(back.width(), 2000);
    EXPECT_EQ(back.height(), 667);

    const std::string bmp = dir.file("small.bmp");
    ASSERT_TRUE(QImage(10, 10, QImage::Format_RGB32).save(QString::fromStdString(bmp)));
    // A BMP comes back as JPEG, and its name changes to match. At 10 pixels it is far below the
    // limit of 2400 and is not enlarged.
    const PickedImage jpeg = reencodeImageFile(bmp, 88, 2400);
    EXPECT_EQ(jpeg.name, "small.jpg");
    back = QImage();
    // Naming the format makes Qt read the bytes as JPEG, so this fails if they are still a BMP
    // under a new name.
    ASSERT_TRUE(back.loadFromData(QByteArray::fromStdString(jpeg.bytes), "JPEG"));
    EXPECT_EQ(back.width(), 10);

    // The extension promises an image but the content is plain text, so the failure has to come
    // from decoding. The test asks for some message without fixing its words.
    const std::string text = dir.file("note.jpg");
    { std::ofstream(text) << "not an image"; }
    try {
        reencodeImageFile(text, 85, 2000);
        FAIL() << "an unreadable file was read";
    } catch (const std::runtime_error& e) {
        EXPECT_FALSE(std::string(e.what()).empty());
    }
}

// Fills in just the three values that the texts under test read; the rest of the result keeps its
// defaults.
ReceiptScanResult scanWith(double confidence, std::string label, std::string model) {
    ReceiptScanResult r;
    r.provider.label = std::move(label);
    r.provider.model = std::move(model);
    r.draft.confidence = confidence;
    return r;
}

TEST(TransactionFormRules, ScanTextsAndTheConfidenceLine) {
    EXPECT_EQ(scanSubtitle(std::nullopt), "We fill in the amount, day and items for you");
    EXPECT_EQ(scanSubtitle(scanWith(0.874, "Zavrik AI", "m")), "Read by Zavrik AI · 87% sure · check the numbers");
    EXPECT_EQ(reviewBannerLine(scanWith(0.9, "Zavrik AI", "gemini-flash")), "Zavrik AI · gemini-flash · confidence 90%");
    // A model called "none" and an empty one are both left out together with their separator, so
    // no stray dot remains in the line.
    EXPECT_EQ(reviewBannerLine(scanWith(0.9, "Mine", "none")), "Mine · confidence 90%");
    EXPECT_EQ(reviewBannerLine(scanWith(0.9, "Mine", "")), "Mine · confidence 90%");
    EXPECT_TRUE(lowConfidence(0.74));
    EXPECT_FALSE(lowConfidence(0.75));
    // The limit is applied to the rounded percentage, the one the user sees: 0.744 shows as 74%
    // and is low, while 0.745 rounds to 75% and is not.
    EXPECT_TRUE(lowConfidence(0.744));
    EXPECT_FALSE(lowConfidence(0.745));
}

TEST(TransactionFormRules, ReviewStartCategoryIsTheFormsElseTheSuggestedOneWhenOffered) {
    // The review offers categories for an expense, so "pay" is dropped and the order of the others
    // is kept.
    const auto offers = reviewCategories({categoryRow("food", "expense"), categoryRow("pay", "income"),
                                          categoryRow("gift", "both")});
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0].label, "\U0001F354  food");
    const std::optional<std::string> none;
    EXPECT_EQ(reviewStartCategory(std::string("gift"), std::string("food"), offers), "gift");
    EXPECT_EQ(reviewStartCategory(none, std::string("food"), offers), "food");
    // A suggestion that is not among the offers is ignored rather than preselected.
    EXPECT_EQ(reviewStartCategory(none, std::string("pay"), offers), none);
    // The form's category wins even when it is not offered: then there is none.
    EXPECT_EQ(reviewStartCategory(std::string("pay"), std::string("food"), offers), none);
}

TEST(TransactionFormRules, AcceptingTheReview) {
    struct Case {
        std::vector<ReviewItemText> rows;
        std::string error;
    };
    // A wholly blank row is skipped, but an amount without a name is an error. Missing, zero and
    // negative amounts all get the same message.
    const Case cases[] = {
        {{{"", ""}, {" Bread ", " 1,234.5 "}}, ""},
        {{{"", "4"}}, "Every item needs a name."},
        {{{"Milk", "0"}}, "Enter an amount for \"Milk\"."},
        {{{"Milk", "-2"}}, "Enter an amount for \"Milk\"."},
        {{{"Milk", ""}}, "Enter an amount for \"Milk\"."},
    };
    for (const Case& c : cases) {
        const ReviewAnswer a = acceptReview("12.50", std::nullopt, "", std::nullopt, c.rows);
        EXPECT_EQ(a.error, c.error);
        EXPECT_EQ(a.result.has_value(), c.error.empty());
    }
    const date::year_month_day day{date::year{2025}, date::month{3}, date::day{1}};
    // Texts are trimmed and amounts turned into minor units: " 12.50 " becomes 1250 and "1,234.5"
    // becomes 123450. The item is far larger than the total, and the review is accepted all the
    // same.
    const ReviewAnswer a = acceptReview(" 12.50 ", day, "  Corner Shop ", std::string("food"), {{" Bread ", "1,234.5"}});
    ASSERT_TRUE(a.result);
    EXPECT_EQ(a.result->amountMinor, 1250);
    EXPECT_EQ(a.result->date, day);
    EXPECT_EQ(a.result->note, "Corner Shop");
    EXPECT_EQ(a.result->category, "food");
    EXPECT_EQ(a.result->items, (std::vector<ReviewedItem>{{"Bread", 123450}}));
    // An emptied total and a blank note answer none.
    const ReviewAnswer empty = acceptReview("", std::nullopt, "   ", std::nullopt, {});
    ASSERT_TRUE(empty.result);
    EXPECT_FALSE(empty.result->amountMinor);
    EXPECT_FALSE(empty.result->note);
    // A total of 0 is no error: the review is accepted and answers without an amount, just as with
    // an empty text.
    EXPECT_FALSE(acceptReview("0", std::nullopt, "", std::nullopt, {}).result->amountMinor);
}

TEST(TransactionFormRules, ReviewItemsHint) {
    // The items add up to 12.50 against a total of 10.00, and the text names the difference, 2.50.
    const ReviewItemsHint over = reviewItemsHint({"8", "4.5"}, "10", "USD");
    EXPECT_EQ(over.text, "Items exceed the total by $2.50");
    EXPECT_TRUE(over.over);
    const ReviewItemsHint fits = reviewItemsHint({"8", "bad"}, "10", "EUR");
    EXPECT_FALSE(fits.over);
    // The unreadable amount counts as nothing, which leaves 800 of 1000. Building the expected
    // text with money() keeps this test independent of how euros are written.
    EXPECT_EQ(fits.text, money(800, "EUR") + " of " + money(1000, "EUR"));
    // Without a total the sum is never "over".
    EXPECT_FALSE(reviewItemsHint({"8"}, "", "USD").over);
}

}  // namespace

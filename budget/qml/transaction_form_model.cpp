/*
 * Backs the form that creates, edits, splits, scans and deletes one transaction, and the sheet on
 * which a scanned receipt is checked before it fills that form. The form's methods test what can
 * be told at once, raise a busy flag and detach a coroutine of TxnFormTasks. Such a coroutine
 * holds the form through a QPointer and mostly gets its scope as a ScopeRef, and it asks gone() or
 * owns() again after a wait. The ulid and the start type count only before start(), which connects
 * the live lists and loads an edited row. Photos pass through an outbox folder, where those not
 * handed to the ledger are deleted on closing.
 */
#include "budget/qml/budget_kit.h"
#include "budget/qml/transaction_form_model.h"

#include <chrono>
#include <filesystem>

#include <QtCore/QLoggingCategory>
#include <QtWidgets/QFileDialog>
#include <qcoro/qcorosignal.h>

#include "budget/app/scope.h"
#include "budget/core/formatting.h"
#include "budget/core/local_date.h"
#include "budget/core/receipt_outbox.h"
#include "budget/core/screen_helpers.h"
#include "budget/core/ulid.h"
#include "budget/qml/day_chips_model.h"
#include "budget/qml/payer_sheet_model.h"
#include "budget/widgets/amount_entry.h"
#include "budget/widgets/sub_items.h"
#include "platform/async/detach.h"
#include "platform/folders/folders.h"
#include "platform/http/api_exception.h"
#include "platform/text/qtext.h"

namespace budget {

namespace {

Q_LOGGING_CATEGORY(lcTxnForm, "budget.txnform")

using platform::qtext;

// Written by rememberFolio after a save and read by start(), so a new transaction begins on the
// folio used last.
constexpr char kLastFolioKey[] = "last_folio_ulid";

// Turns an empty text into an absent value, so an unwritten note or a cleared pick reaches the
// repositories as nothing. It does not trim: the save steps pass the note already trimmed, or a
// note of spaces would be stored.
std::optional<std::string> nonEmptyText(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return text.toStdString();
}

// Wall-clock microseconds since the Unix epoch, given to writeOutboxFile with each photo.
std::int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The clock time is dropped on purpose: a fresh form carries a local day, not the moment at which
// it was opened.
QDateTime todayMidnight() {
    const TimePoint now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    return DayChipsModel::toQt(localMidnight(localDate(now)));
}

// Handed out by reference, so setConnectivityWait changes it for the whole process. It bounds the
// single wait in splitOnline.
std::chrono::milliseconds& splitConnectivityWait() {
    static std::chrono::milliseconds wait = std::chrono::seconds(1);
    return wait;
}

// One slot for all forms of the process. It is empty until setImagePicker fills it or
// currentPicker puts the desktop picker in.
std::shared_ptr<ImagePicker>& pickerSlot() {
    static std::shared_ptr<ImagePicker> picker;
    return picker;
}

// Deleter that leaves the destruction to Qt's event loop. As part of a unique_ptr it also runs
// when the coroutine is left early or by an exception.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// The desktop's source: an image file picked in a dialog, reduced to the width and quality asked for.
class DesktopImagePicker : public ImagePicker {
public:
    // The source is ignored, so a camera request opens the same file dialog as a gallery one. An
    // absent result means that nothing was chosen. Quality and width come from the caller:
    // pickImage asks for 85 and 2000, scan for 88 and 2400.
    QCoro::Task<std::optional<PickedImage>> pick(ImageSource, int quality, int maxWidth) override {
        // The dialog is kept until its answer has been read, and then let go later: the answer
        // arrives queued on the dialog, so one deleted on close would drop it and this pick
        // would never finish; one deleted at once would go in the middle of its own event.
        const std::unique_ptr<QFileDialog, DeleteLater> dialog(new QFileDialog(nullptr, QStringLiteral("Choose a photo")));
        dialog->setObjectName(QStringLiteral("receipt-file-dialog"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setNameFilter(QStringLiteral("Images (*.jpg *.jpeg *.png *.webp *.heic *.bmp *.gif)"));
        // open() shows the dialog and returns at once, so the coroutine can wait for the answer
        // below; exec() would block here in a nested event loop.
        dialog->open();
        // A timeout of -1 ms means no limit, as the user may browse for as long as they like. The
        // overload with a timeout yields an optional, hence the test for an absent code.
        const std::optional<int> code =
            co_await qCoro(dialog.get(), &QFileDialog::finished, std::chrono::milliseconds(-1));
        if (!code || *code != QDialog::Accepted) co_return std::nullopt;
        const QStringList files = dialog->selectedFiles();
        if (files.isEmpty()) co_return std::nullopt;
        const std::string path = files.first().toStdString();
        co_return reencodeImageFile(path, quality, maxWidth);
    }
};

// A picker set earlier wins, and after a null one was set the desktop picker is made again. The
// caller gets its own share of the pointer, so a pick in progress survives the slot being changed.
std::shared_ptr<ImagePicker> currentPicker() {
    if (!pickerSlot()) pickerSlot() = std::make_shared<DesktopImagePicker>();
    return pickerSlot();
}

}  // namespace

// ---- ReceiptReviewModel ----

ReceiptReviewModel::ReceiptReviewModel(const ReceiptScanResult& scan, const std::string& currency,
                                       std::vector<CategoryOffer> offers, const std::optional<std::string>& formCategory,
                                       QObject* parent)
    : QObject(parent), _currency(currency), _offers(std::move(offers)) {
    // A value the scan did not find leaves its field at the default: an empty amount or note, or
    // an invalid day, which dateLabel() reports as not read.
    if (scan.draft.total) _amount = qtext(twoDecimals(*scan.draft.total));
    if (scan.draft.merchant) _note = qtext(*scan.draft.merchant);
    if (const auto parsed = scan.draft.parsedDate()) _day = DayChipsModel::toQt(localMidnight(*parsed));
    // When no start category results, _category stays empty and categoryIndex() gives -1.
    if (const auto start = reviewStartCategory(formCategory, scan.suggestedCategory, _offers)) _category = qtext(*start);
    _items.setCurrency(qtext(currency));
    for (const ReceiptDraftItem& item : scan.draft.items) _items.add(qtext(item.name), qtext(twoDecimals(item.amount)));
    _low = lowConfidence(scan.draft.confidence);
    _bannerLine = qtext(reviewBannerLine(scan));
    for (const std::string& warning : scan.draft.warnings) _warnings.push_back(qtext("• " + warning));
    // itemsHint() and itemsOver() are worked out on reading, so an edited row has to announce
    // changed() or the sheet would go on showing the old sum.
    connect(&_items, &SubItemDrafts::edited, this, &ReceiptReviewModel::changed);
}

// The return on an equal text stops an echo: a bound field that writes back what it has just read
// would otherwise set off changed() again. The other setters here do the same.
void ReceiptReviewModel::setAmount(const QString& text) {
    if (_amount == text) return;
    _amount = text;
    emit changed();
}

void ReceiptReviewModel::setNote(const QString& text) {
    if (_note == text) return;
    _note = text;
    emit changed();
}

// Unlike the form's own setDay, this one accepts an invalid day, which puts the date back to not
// read.
void ReceiptReviewModel::setDay(const QDateTime& day) {
    if (_day == day) return;
    _day = day;
    emit changed();
}

QString ReceiptReviewModel::dateLabel() const {
    if (!_day.isValid()) return QStringLiteral("Not read — click to pick");
    return qtext(dayLabel(DayChipsModel::fromQt(_day)));
}

void ReceiptReviewModel::setCategory(const QString& ulid) {
    if (_category == ulid) return;
    _category = ulid;
    emit changed();
}

// The entries keep the order of _offers, so an entry's position is the index that chooseCategory()
// takes and categoryIndex() returns.
QVariantList ReceiptReviewModel::categories() const {
    QVariantList out;
    for (const CategoryOffer& offer : _offers) out.push_back(QVariantMap{{"value", qtext(offer.ulid)}, {"label", qtext(offer.label)}});
    return out;
}

// Gives -1 when no offer matches, as when no category is chosen.
int ReceiptReviewModel::categoryIndex() const {
    for (std::size_t i = 0; i < _offers.size(); ++i) {
        if (qtext(_offers[i].ulid) == _category) return static_cast<int>(i);
    }
    return -1;
}

// An index outside the offers, such as the -1 of a list without a selection, is ignored and leaves
// the category as it was.
void ReceiptReviewModel::chooseCategory(int index) {
    if (index < 0 || index >= static_cast<int>(_offers.size())) return;
    setCategory(qtext(_offers[static_cast<std::size_t>(index)].ulid));
}

// Works on the texts as typed and keeps no result, so it cannot lag behind the rows. itemsOver()
// asks the same helper with the same input, which keeps the flag and the text in step.
QString ReceiptReviewModel::itemsHint() const {
    std::vector<std::string> amounts;
    for (const auto& item : _items.items()) amounts.push_back(item.amount.toStdString());
    return qtext(reviewItemsHint(amounts, _amount.toStdString(), _currency).text);
}

bool ReceiptReviewModel::itemsOver() const {
    std::vector<std::string> amounts;
    for (const auto& item : _items.items()) amounts.push_back(item.amount.toStdString());
    return reviewItemsHint(amounts, _amount.toStdString(), _currency).over;
}

// Has acceptReview check the typed texts and keeps both halves of its answer, the error and the
// result. Each call replaces _result, so a refused second try also clears an earlier success. True
// means that review() can take the result over into the form.
bool ReceiptReviewModel::accept() {
    std::vector<ReviewItemText> rows;
    for (const auto& item : _items.items()) rows.push_back({item.name.toStdString(), item.amount.toStdString()});
    std::optional<date::year_month_day> day;
    // An unread date goes in as absent, not as today. review() sets the form's day only when the
    // result carries one, so the form's own day can stay.
    if (_day.isValid()) day = localDate(DayChipsModel::fromQt(_day));
    ReviewAnswer answer = acceptReview(_amount.toStdString(), day, _note.toStdString(), nonEmptyText(_category), rows);
    _error = qtext(answer.error);
    _result = std::move(answer.result);
    emit changed();
    return _result.has_value();
}

// ---- the form's awaited steps ----

// The scope an action began on. A pane closed and opened again during a wait has another
// scope, possibly at the same address; the token tells them apart.
struct ScopeRef {
    // Reads the token from the scope, so the pointer must not be null: start(), save(),
    // scanReceipt() and confirmDelete() test it before they start a coroutine. The conversion is
    // implicit so that they can pass a plain Scope*.
    ScopeRef(Scope* s) : scope(s), alive(s->aliveToken()) {}  // NOLINT: taken where a Scope* is
    Scope* operator->() const { return scope; }
    // A scope has ended when its token is destroyed or when the flag behind the token is false.
    // Past that point the raw pointer may still be compared but must not be followed.
    bool live() const {
        const std::shared_ptr<const bool> token = alive.lock();
        return token && *token;
    }

    Scope* scope;
    std::weak_ptr<const bool> alive;
};

// The coroutines are static and take their arguments by value, because their frame outlives the
// call that started them: a plain this or a reference parameter could dangle after the first wait.
struct TxnFormTasks {
    using Self = QPointer<TransactionFormModel>;

    // The pointer is tested first, since a deleted form leaves it null and _alive() could not be
    // called on it.
    static bool gone(const Self& self) { return !self || !self->_alive(); }
    // The form is there and still on the scope a step started on, which is still alive.
    static bool owns(const Self& self, const ScopeRef& scope) {
        return !gone(self) && scope.live() && self->_scope() == scope.scope;
    }

    // Once the row or split is stored, remembering its folio is a convenience: a failure
    // must not read as a failed save, whose retry would store it twice.
    static QCoro::Task<> rememberFolio(std::shared_ptr<BudgetPrefs> prefs, std::string folio) {
        try {
            QCoro::Task<> remembering = prefs->setString(kLastFolioKey, folio);
            co_await remembering;
        } catch (const std::exception& e) {
            qCWarning(lcTxnForm) << "the folio of a saved transaction was not remembered:" << e.what();
        }
    }

    // The end of a save or a delete: the form says why it failed, or closes as saved.
    static void finish(const Self& self, const QString& failure) {
        if (gone(self)) return;
        // The test is isNull, not isEmpty: a default-built QString stands for success, while an
        // empty but non-null text still counts as a failure.
        if (!failure.isNull()) return self->_fail(failure);
        self->_saving = false;
        self->_close(true);
    }

    // An action whose scope went while it waited stops there. A form that another scope
    // backs by now keeps all its input and may save again; nothing reads as saved.
    static void ended(const Self& self) {
        if (gone(self)) return;
        self->_saving = false;
        emit self->changed();
    }

    // As finish, but a failure after the action's scope went (its cancellation) only ends it.
    static void finishOn(const Self& self, const ScopeRef& scope, const QString& failure) {
        // A success goes on to finish() even when the scope went meanwhile. The row is stored by
        // then, and a form left open would invite a second save of it.
        if (!failure.isNull() && !owns(self, scope)) return ended(self);
        finish(self, failure);
    }

    // How the split save's steps ended.
    struct SplitEnd {
        // saved closes the form, failed keeps it open and shows the message, and ended keeps it
        // open without one. The message is filled for failed alone.
        enum Kind { saved, failed, ended } kind;
        QString message;
        static SplitEnd fail(QString text) { return {failed, std::move(text)}; }
    };

    // Reads the row and its items, then fills the form. For a row of a split the server's record
    // is tried first, and the local row fills the fields only when loadSplit gives false. _loaded
    // is raised at the very end, so confirmDelete() refuses while the load runs or after it
    // failed.
    static QCoro::Task<> load(Self self, ScopeRef scope, std::string ulid) {
        std::optional<TransactionRow> row;
        std::vector<TransactionItemRow> items;
        try {
            row = co_await scope->transactionRepository().find(ulid);
            if (!owns(self, scope)) co_return;
            if (row) {
                std::string itemsOf = ulid;
                // Items belong to a row, and the row that now stands for the split may be another
                // than the one opened. If row A belongs to split S and splitItemRow finds row B
                // for S, the items of B are read; if it finds none, those of A are.
                if (row->splitUlid) {
                    const std::string split = *row->splitUlid;
                    std::optional<TransactionRow> live = co_await scope->database().splitItemRow(split);
                    if (!owns(self, scope)) co_return;
                    if (live) itemsOf = live->ulid;
                }
                items = co_await scope->transactionRepository().items(itemsOf);
            }
        } catch (const std::exception& e) {
            qCWarning(lcTxnForm) << "the transaction could not be loaded:" << e.what();
            // Dropped even if the row itself was read and only its items failed: a form without
            // the items could otherwise be saved and lose them.
            row.reset();
        }
        // The waits above can end with an answer or an exception, and in both cases the scope may
        // have gone meanwhile. The form's fields are not touched then.
        if (!owns(self, scope)) co_return;
        if (!row) {
            self->_notFound = true;
            emit self->changed();
            co_return;
        }
        bool fromSplit = false;
        if (row->splitUlid) {
            // Set before the server is asked. If only the local row can be shown, saving it as an
            // expense must still go through saveSplit and not overwrite the split's row as if it
            // were a plain one.
            self->_splitUlid = row->splitUlid;
            try {
                QCoro::Task<bool> read = loadSplit(self, scope, *row->splitUlid);
                fromSplit = co_await read;
            } catch (const std::exception& e) {
                qCWarning(lcTxnForm) << "the split could not be read:" << e.what();
                if (owns(self, scope)) {
                    self->_notFound = true;
                    emit self->changed();
                }
                co_return;
            }
            if (!owns(self, scope)) co_return;
        }
        TransactionFormModel* f = self.data();
        // Also taken when the server's record was read but names people this device cannot match.
        // The local row then overwrites the fields that loadSplit has just set, while the split
        // note stays.
        if (!fromSplit) {
            f->_type = TxnTypeName::fromWire(row->type);
            f->_amountText = qtext(amountText(row->amountMinor));
            f->_note = qtext(row->note.value_or(""));
            f->_folio = row->accountUlid;
            f->_destination = row->destAccountUlid;
            f->_category = row->categoryUlid;
            f->_day = DayChipsModel::toQt(row->occurredOn.instant());
            f->_paidByName = row->paidByName;
        }
        // A photo whose removal is still waiting to be sent counts as gone already, though the row
        // still says that it has one.
        f->_storedImage = row->hasImage && !row->pendingImageRemoval;
        f->_pendingImagePath = row->pendingImagePath;
        std::vector<ItemDraftText> drafts;
        for (const TransactionItemRow& item : items) drafts.push_back({item.ulid, item.name, twoDecimals(item.amountMinor)});
        // Needed at save time: a split whose items were all deleted sends an empty list, while one
        // that never showed any sends no list. _legacyItems() relies on it too.
        f->_itemsAtLoad = !drafts.empty();
        f->_setDrafts(drafts);
        f->_itemsOpen = !drafts.empty();
        f->_loaded = true;
        f->_syncItemsAmount();
        emit f->changed();
    }

    // The row's split from the server, with the form filled from it; false (with the
    // split note set) when the form has to show the local row instead. Server failures
    // become the note; any other failure is thrown.
    static QCoro::Task<bool> loadSplit(Self self, ScopeRef scope, std::string splitUlid) {
        std::optional<SplitRecord> record;
        std::optional<std::string> note;
        try {
            QCoro::Task<SplitRecord> found = scope->splitRepository().find(splitUlid);
            record = co_await found;
        } catch (const platform::http::ApiException& e) {
            // Without a status code no answer came from the server, which the user reads as a
            // missing connection. With one, the server's own first error is shown.
            note = e.statusCode() ? e.firstError() : std::string("Editing a split needs a connection.");
        }
        if (!owns(self, scope)) co_return false;
        if (!record) {
            // The note and _splitUnread together make splitSteps refuse a save while no split is
            // set, so a failed read is not mistaken for a split the user removed.
            self->_splitNote = note;
            self->_splitUnread = true;
            co_return false;
        }
        // The people of the record are matched against the groups, so these must be ready first.
        // The one second bounds a single wait, not the loop: ready() is asked again even without a
        // signal, until the groups are there or the scope goes.
        while (owns(self, scope) && !scope->sharedGroups().ready()) {
            auto next = qCoro(&scope->sharedGroups(), &LiveSignal::changed, std::chrono::seconds(1));
            co_await next;
        }
        if (!owns(self, scope)) co_return false;
        const std::vector<SharedGroupBundle> groups = scope->sharedGroups().get();
        std::optional<SplitChoice> choice = choiceFromRecord(*record, buildFriends(groups), groups);
        TransactionFormModel* f = self.data();
        f->_type = TxnType::expense;
        f->_amountText = qtext(amountText(record->amountMinor));
        f->_note = qtext(record->note.value_or(""));
        // A record without a folio leaves the form's folio alone, whereas the category is taken
        // over even when it is absent.
        if (record->accountUlid) f->_folio = record->accountUlid;
        f->_category = record->categoryUlid;
        f->_day = DayChipsModel::toQt(record->occurredOn.instant());
        f->_split = choice;
        if (!choice) {
            // A record that was read but cannot be matched is treated like one that was not read,
            // so a save cannot drop the split.
            f->_splitNote = "This split is with people this device does not know yet. Sync and try again.";
            f->_splitUnread = true;
        } else {
            f->_splitNote.reset();
            f->_splitUnread = false;
        }
        co_return choice.has_value();
    }

    // Writes the chosen photo to the outbox and notes its path; the ledger gets it only when the
    // form is saved. No scope is held, because a picked photo stays useful when another scope
    // backs the form by then. _outbox() asks for the current scope and throws if there is none,
    // which ends as an error text.
    static QCoro::Task<> pickImage(Self self, ImageSource source) {
        std::shared_ptr<ImagePicker> picker = currentPicker();
        QString failure;
        std::optional<std::string> path;
        try {
            std::optional<PickedImage> picked = co_await picker->pick(source, 85, 2000);
            if (gone(self)) co_return;
            if (picked) {
                const std::filesystem::path folder = self->_outbox();
                const std::filesystem::path written = writeOutboxFile(folder, picked->name, picked->bytes, nowMicros());
                path = written.string();
                // Noted as soon as the file exists, so that _dropUnkept() deletes it if the form
                // closes without a save that used it. A photo replaced by a later pick goes the
                // same way.
                self->_written.insert(*path);
            }
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        // Asked again because the handler above can also run after a wait during which the form
        // went.
        if (gone(self)) co_return;
        TransactionFormModel* f = self.data();
        // Lowered after a pick, a cancel and a failure alike. While it is up, the form's
        // pickImage() opens no further dialog.
        f->_picking = false;
        if (!failure.isNull()) {
            f->_error = QStringLiteral("Could not pick an image. ") + failure;
        } else if (path) {
            // A cancelled dialog reaches neither branch, so the earlier photo stays. A new photo
            // also withdraws a removal that was noted before.
            f->_newImagePath = path;
            f->_imageRemoved = false;
            f->_error.clear();
        }
        emit f->changed();
    }

    // Picks a photo, stores it in the outbox, sends it to be read and lets review() bring the
    // result into the form. The form stays usable meanwhile, so the state is tested again after
    // each of these waits.
    static QCoro::Task<> scan(Self self, ScopeRef scope, ImageSource source) {
        std::shared_ptr<ImagePicker> picker = currentPicker();
        std::optional<std::string> savedPhoto;
        try {
            std::optional<PickedImage> picked = co_await picker->pick(source, 88, 2400);
            if (gone(self)) co_return;
            // The pane closed and opened again while the dialog was up: the scope this scan
            // started on has gone, so the scan ends without a photo.
            if (!owns(self, scope)) picked.reset();
            if (picked) {
                const std::filesystem::path folder = self->_outbox();
                const std::filesystem::path written = writeOutboxFile(folder, picked->name, picked->bytes, nowMicros());
                // The file is written before the request is made, so a photo is left to attach
                // when the reading fails.
                savedPhoto = written.string();
                self->_written.insert(*savedPhoto);
                std::optional<std::string> account = self->_folio;
                std::optional<std::string> currency = scope->currency();
                std::string fileName = scanFileName(picked->name);
                // Moved, since the photo is on disk by now. picked->bytes must not be read after
                // this line.
                std::string bytes = std::move(picked->bytes);
                ReceiptScanResult result =
                    co_await scope->aiRepository().scanReceipt(account, std::move(bytes), currency, fileName);
                if (gone(self)) co_return;
                // As above, during the request: nothing of that scope is reached again.
                if (owns(self, scope)) {
                    QCoro::Task<> reviewed = review(self, scope, std::move(result), *savedPhoto);
                    co_await reviewed;
                    if (gone(self)) co_return;
                }
            }
        } catch (const ScanProblem& problem) {
            if (gone(self)) co_return;
            TransactionFormModel* f = self.data();
            f->_scanProblem = problem;
            f->_scanResult.reset();
            // Only a failed reading attaches the photo, so the receipt is not lost and the details
            // can be typed in. For another kind of problem the file stays unattached and is
            // deleted when the form closes.
            if (problem.kind == ScanProblemKind::failed && savedPhoto) {
                f->_newImagePath = savedPhoto;
                f->_imageRemoved = false;
            }
        } catch (const platform::http::ApiException& e) {
            if (gone(self)) co_return;
            // Here only the message is taken over. The photo is not attached, and its file goes
            // when the form closes.
            self->_error = qtext(e.firstError());
        } catch (const std::exception& e) {
            if (gone(self)) co_return;
            self->_error = QStringLiteral("Could not scan the receipt. ") + QString::fromUtf8(e.what());
        }
        if (gone(self)) co_return;
        // Reached after a cancel, a lost scope, a failure and a finished review alike. Were it
        // left up on one of these ways, scanReceipt() would refuse from then on.
        self->_scanning = false;
        emit self->changed();
    }

    // Shows the review sheet and waits for its reply. The scan result and the photo go into the
    // form whatever the reply is; the amount, day, note, category and items change only when the
    // review was accepted.
    static QCoro::Task<> review(Self self, ScopeRef scope, ReceiptScanResult result, std::string photo) {
        TransactionFormModel* f = self.data();
        const std::vector<CategoryOffer> offers = reviewCategories(scope->categories().get());
        // The last review stays until the next one: its sheet may still be closing.
        if (f->_review) f->_review->deleteLater();
        // The form is the parent, so the model is destroyed with it at the latest, while
        // deleteLater above lets an older one go sooner.
        auto* sheetModel = new ReceiptReviewModel(result, scope->currency(), offers, f->_category, f);
        f->_review = sheetModel;
        emit f->changed();
        std::optional<ReceiptReviewResult> answer;
        if (f->_app) {
            kit::SheetRequest* request = f->_app->sheets()->show(f->_reviewSheet.data());
            std::optional<QVariant> reply = co_await request->result();
            if (reply && reply->toBool() && sheetModel == self->_review.data() && sheetModel->result()) {
                answer = sheetModel->result();
            }
        }
        if (gone(self)) co_return;
        f = self.data();
        f->_scanResult = std::move(result);
        f->_newImagePath = photo;
        f->_imageRemoved = false;
        if (answer) {
            // What the review left absent does not clear anything: the form keeps its own value,
            // and an empty item list leaves its rows in place.
            if (answer->amountMinor) f->_amountText = qtext(amountText(*answer->amountMinor));
            if (answer->date) f->_day = DayChipsModel::toQt(localMidnight(*answer->date));
            if (answer->note) f->_note = qtext(*answer->note);
            if (answer->category) f->_category = answer->category;
            if (!answer->items.empty()) {
                std::vector<ItemDraftText> drafts;
                // The ulid stays empty because no stored item stands behind these rows. load()
                // fills it for the rows it reads.
                for (const ReviewedItem& item : answer->items) drafts.push_back({"", item.name, twoDecimals(item.amountMinor)});
                f->_setDrafts(drafts);
                f->_itemsOpen = true;
            }
            f->_keypadOpen = false;
            f->_syncItemsAmount();
        }
        emit f->changed();
    }

    // Stores a form without a split. The fields are copied before the first wait, so what is typed
    // while the save runs does not change what is stored. _folio must be set here; the form's
    // save() has tested it.
    static QCoro::Task<> save(Self self, ScopeRef scope, std::int64_t amount, std::string currency,
                              std::vector<SubItemInput> items) {
        TransactionFormModel* f = self.data();
        const TxnType type = f->_type;
        const std::string folio = *f->_folio;
        // The type decides what is stored, not what the form still holds: a transfer has no
        // category, and nothing but a transfer has a destination.
        const std::optional<std::string> category = type == TxnType::transfer ? std::nullopt : f->_category;
        const std::optional<std::string> destination = type == TxnType::transfer ? f->_destination : std::nullopt;
        const std::optional<std::string> note = nonEmptyText(f->_note.trimmed());
        const DateTime day = DateTime::local(DayChipsModel::fromQt(f->_day));
        const std::optional<std::string> newImage = f->_newImagePath;
        const bool imageRemoved = f->_imageRemoved;
        const std::string ulid = f->_ulid.toStdString();
        // Held by value: the scope may go while the row is written.
        const std::shared_ptr<BudgetPrefs> prefs = scope->budgetPrefs();
        QString failure;
        bool created = false;
        try {
            if (!f->isEdit()) {
                // A new transfer is stored without its photo. The file then never enters _kept and
                // is deleted when the form closes.
                const std::optional<std::string> pending = type == TxnType::transfer ? std::nullopt : newImage;
                co_await scope->transactionRepository().create(folio, amount, category, currency, note, day, type,
                                                               destination, items, pending);
                created = true;
                // From here on the file belongs to the ledger and _dropUnkept() passes over it. If
                // create throws, this line is not reached, so the photo remains for a retry and
                // goes after a cancel.
                if (pending && self) self->_kept.insert(*pending);
            } else {
                std::optional<std::string> code = currency;
                co_await scope->transactionRepository().update(ulid, folio, amount, category, destination, note, day,
                                                               type, code, items);
                if (!owns(self, scope)) {
                    // Its photo is not stored yet: a save on the new scope finishes it.
                    ended(self);
                    co_return;
                }
                // The row is written first and its photo second. A new photo goes before a noted
                // removal, and with neither the stored photo is left alone.
                if (newImage) {
                    std::string path = *newImage;
                    co_await scope->transactionRepository().attachImage(ulid, path);
                    if (self) self->_kept.insert(path);
                } else if (imageRemoved) {
                    co_await scope->transactionRepository().removeImage(ulid);
                }
            }
        } catch (const TxnRuleViolation& violation) {
            // A broken rule is shown in its own words; only other exceptions get the general text
            // in front.
            failure = qtext(violation.message);
        } catch (const std::exception& e) {
            failure = QStringLiteral("Could not save. ") + QString::fromUtf8(e.what());
        }
        // Editing an older row does not move the remembered folio, only creating one does. It
        // stands after the try block, so it cannot affect the failure text.
        if (created && !gone(self)) co_await rememberFolio(prefs, folio);
        finishOn(self, scope, failure);
    }

    // An unknown connection gets a short while to answer; no answer counts as online.
    static QCoro::Task<bool> splitOnline(ScopeRef scope) {
        // The source may go with its scope during the wait, hence the QPointer. In that case the
        // answer is true, and the owns() test in saveSplit ends the save.
        QPointer<platform::connectivity::Connectivity> source = &scope->connectivity();
        if (auto known = source->online()) co_return *known;
        auto answered = qCoro(source.data(), &platform::connectivity::Connectivity::changed, splitConnectivityWait());
        // Whether a signal came or the time ran out is not looked at: the state is read afresh
        // below either way.
        co_await answered;
        if (!source) co_return true;
        co_return source->online().value_or(true);
    }

    // The split save's steps after the connection check: saved, stopped with a message, or
    // ended because the scope it began on went during a wait.
    static QCoro::Task<SplitEnd> splitSteps(Self self, ScopeRef scope, std::int64_t amount, std::string currency) {
        TransactionFormModel* f = self.data();
        const std::optional<std::string> note = nonEmptyText(f->_note.trimmed());
        const DateTime day = DateTime::local(DayChipsModel::fromQt(f->_day));
        const std::optional<std::string> folio = f->_folio;
        const std::optional<std::string> category = f->_category;
        const std::string ulid = f->_ulid.toStdString();
        const std::optional<std::string> splitUlid = f->_splitUlid;
        // Collected here for both ways below but reported later, so that a missing folio or shares
        // that do not work out are named before a faulty item.
        CollectedItems collected = collectItems(f->_draftTexts(), TxnType::expense);
        const QString itemsMessage = collected.error.empty() ? QStringLiteral("Check the items.") : qtext(collected.error);

        // Without a split the expense becomes a plain row, and a split it had before is removed.
        // The order is fixed: store the plain row, remove the split, and take the row back if the
        // removal is refused.
        if (!f->_split) {
            // A split that could not be read is never removed by accident.
            if (f->_splitUnread && f->_splitNote) co_return SplitEnd::fail(qtext(*f->_splitNote));
            if (!folio) co_return SplitEnd::fail(QStringLiteral("Pick a folio."));
            if (!collected.items) co_return SplitEnd::fail(itemsMessage);
            if (!category) co_return SplitEnd::fail(QStringLiteral("Pick a category."));
            std::vector<SubItemInput> plain = *collected.items;
            // The drafts may carry the ulids of items that belong to the split's row. The plain
            // row is another row, so its items go in as new ones.
            for (SubItemInput& item : plain) item.ulid.reset();
            // The plain row is stored (unsent) before the split goes for everyone, so no
            // interruption in between loses the expense. A retry writes the same row again.
            if (f->_plainUlid) {
                const std::string kept = *f->_plainUlid;
                std::optional<std::string> code = currency;
                QCoro::Task<> updated = scope->transactionRepository().update(
                    kept, *folio, amount, category, std::nullopt, note, day, TxnType::expense, code, plain);
                co_await updated;
            } else {
                QCoro::Task<std::string> created = scope->transactionRepository().create(
                    *folio, amount, category, currency, note, day, TxnType::expense, std::nullopt, plain, std::nullopt);
                std::string made = co_await created;
                if (self) self->_plainUlid = made;
            }
            if (!owns(self, scope)) co_return SplitEnd{SplitEnd::ended, {}};
            if (splitUlid) {
                // Kept aside because co_await is not allowed inside a catch handler, and the undo
                // below has to wait.
                std::exception_ptr refused;
                try {
                    QCoro::Task<> removed = scope->splitRepository().remove(*splitUlid);
                    co_await removed;
                } catch (const platform::http::ApiException&) {
                    // Only this kind of exception leads to the undo. Any other leaves the plain
                    // row stored, and the next try updates that row through _plainUlid.
                    refused = std::current_exception();
                }
                if (!owns(self, scope)) co_return SplitEnd{SplitEnd::ended, {}};
                if (refused) {
                    // The split stays: the plain row goes again, or the expense would count twice.
                    const std::string kept = *self->_plainUlid;
                    QCoro::Task<> undone = scope->transactionRepository().softDelete(kept);
                    co_await undone;
                    // Forgotten, so the next try creates a new row and does not update the deleted
                    // one.
                    if (self) self->_plainUlid.reset();
                    // Passed on to saveSplit, which turns it into the text shown on the form.
                    std::rethrow_exception(refused);
                }
            }
            co_return SplitEnd{SplitEnd::saved, {}};
        }

        SplitChoice split = *f->_split;
        const SplitEvaluation evaluation = split.evaluate(amount);
        if (!evaluation.ok) co_return SplitEnd::fail(qtext(evaluation.message.value_or("Check how it is split.")));
        if (!collected.items) co_return SplitEnd::fail(itemsMessage);
        // The shares were made from items, but no usable row is left. The split falls back to
        // equal shares and the save stops, so the user sees the new shares before they count for
        // everyone. A loaded split whose items never reached this form is spared by
        // _legacyItems().
        if (splitItemsFollowForm(split) && f->_formItems().empty() && !f->_legacyItems()) {
            SplitChoice::Changes equal;
            equal.mode = std::string("equal");
            equal.items = std::vector<SplitItemShare>{};
            f->_split = split.copyWith(std::move(equal));
            co_return SplitEnd::fail(QStringLiteral("No items any more, so it's split equally. Check it and save again."));
        }
        if (split.payersOff(amount)) {
            co_return SplitEnd::fail(qtext("What everyone paid must add up to " + moneyAbs(amount, split.currency) +
                                           ". Click who paid to fix it."));
        }
        const bool iPay = split.iPay();
        // A folio is asked for only when this user pays; if others paid, the save can go on
        // without one.
        if (iPay && !folio) co_return SplitEnd::fail(QStringLiteral("Pick the folio you paid from."));
        // Shares are counted in minor units, so anything below 1 is no share at all.
        if (!iPay && !split.funderCovers() && split.myShare(amount) < 1) {
            co_return SplitEnd::fail(QStringLiteral("You have no share, so there is nothing for your ledger."));
        }

        std::optional<std::string> replaces;
        bool deleteAfter = false;
        // Only a stored plain row that is turned into a split needs this step: a new form has
        // nothing to replace, and an existing split is saved under its own ulid.
        if (f->isEdit() && !splitUlid) {
            QCoro::Task<std::optional<TransactionRow>> found = scope->transactionRepository().find(ulid);
            std::optional<TransactionRow> row = co_await found;
            if (!owns(self, scope)) co_return SplitEnd{SplitEnd::ended, {}};
            if (row && row->type != "expense") {
                // A row of another type is not passed on as replaced. It is deleted in a step of
                // its own, and only once the split has been saved.
                deleteAfter = true;
            } else if (row) {
                if (row->dirty) {
                    // Unsent changes of the row go out first. The sync's report is not used; the
                    // row is read again instead, and if it is still dirty the save stops and
                    // nothing has been sent for the split.
                    QCoro::Task<std::optional<SyncReport>> synced = scope->sync().syncNow();
                    co_await synced;
                    if (!owns(self, scope)) co_return SplitEnd{SplitEnd::ended, {}};
                    QCoro::Task<std::optional<TransactionRow>> again = scope->transactionRepository().find(ulid);
                    row = co_await again;
                    if (!owns(self, scope)) co_return SplitEnd{SplitEnd::ended, {}};
                }
                if (row && row->dirty) {
                    co_return SplitEnd::fail(QStringLiteral("This expense has not synced yet. Sync, then try again."));
                }
                replaces = ulid;
            }
        }

        // Absent and empty mean different things here. With rows the list carries them, with all
        // loaded rows deleted it is empty, and when none were loaded it stays absent, so items the
        // form never showed are not reported as removed.
        std::optional<std::vector<SplitItem>> lineItems;
        if (!collected.items->empty()) {
            lineItems.emplace();
            for (const SubItemInput& item : *collected.items) lineItems->push_back({item.amountMinor, item.name});
        } else if (self->_itemsAtLoad) {
            lineItems.emplace();
        }
        SplitRequest request = split.request(folio, amount, category, note, day, std::move(lineItems));
        const std::shared_ptr<BudgetPrefs> prefs = scope->budgetPrefs();
        // A new split keeps one id for every try of this form, so a retry after a lost
        // answer finds the first one instead of making a second split for everyone.
        if (!splitUlid && !self->_postedSplit) self->_postedSplit = newUlid();
        // Exactly one of the two ids is set: splitUlid for a split that exists, postAs for a new
        // one.
        const std::optional<std::string> postAs = splitUlid ? std::nullopt : self->_postedSplit;
        QCoro::Task<std::optional<SplitRecord>> saved =
            scope->splitRepository().save(std::move(request), replaces, splitUlid, postAs);
        co_await saved;
        // Everyone in the split sees it now: what follows is logged when it fails, never
        // reported as a failed save.
        if (!owns(self, scope)) co_return SplitEnd{SplitEnd::ended, {}};
        if (deleteAfter) {
            try {
                QCoro::Task<> deleted = scope->transactionRepository().softDelete(ulid);
                co_await deleted;
            } catch (const std::exception& e) {
                qCWarning(lcTxnForm) << "the row a saved split replaces was not deleted:" << e.what();
            }
            if (!owns(self, scope)) co_return SplitEnd{SplitEnd::ended, {}};
        }
        // If someone else paid, the folio in the form says little about the one to offer next
        // time, so it is not remembered.
        if (iPay && folio) co_await rememberFolio(prefs, *folio);
        co_return SplitEnd{SplitEnd::saved, {}};
    }

    // Prepares the split, checks the connection and runs splitSteps. Results and exceptions all
    // become a SplitEnd, so the form is closed, released or given its error in one place below.
    static QCoro::Task<> saveSplit(Self self, ScopeRef scope, std::int64_t amount, std::string currency) {
        TransactionFormModel* f = self.data();
        const std::vector<SplitFormItem> formItems = f->_formItems();
        // The shares date from when the split was last set, and the rows may have been edited
        // since. They are brought up to date before the first wait; the case of no rows left is
        // settled in splitSteps.
        if (f->_split && splitItemsFollowForm(*f->_split) && !formItems.empty()) {
            f->_split = refreshSplitItems(*f->_split, formItems);
        }
        SplitEnd end{SplitEnd::failed, {}};
        try {
            QCoro::Task<bool> check = splitOnline(scope);
            const bool online = co_await check;
            if (!owns(self, scope)) {
                end = {SplitEnd::ended, {}};
            } else if (!online) {
                end = SplitEnd::fail(QStringLiteral("Splitting needs a connection. Try again when you are online."));
            } else {
                QCoro::Task<SplitEnd> steps = splitSteps(self, scope, amount, currency);
                end = co_await steps;
            }
        } catch (const platform::http::ApiException& e) {
            // Without a status code the server was not reached, although the check before had
            // passed. The user reads the same text as when offline.
            end = SplitEnd::fail(e.statusCode() ? qtext(e.firstError())
                                                : QStringLiteral("Splitting needs a connection. Try again when you are online."));
        } catch (const TxnRuleViolation& violation) {
            end = SplitEnd::fail(qtext(violation.message));
        } catch (const std::exception& e) {
            end = SplitEnd::fail(QStringLiteral("Could not save. ") + QString::fromUtf8(e.what()));
        }
        if (end.kind == SplitEnd::ended || gone(self)) {
            ended(self);
            co_return;
        }
        if (end.kind == SplitEnd::failed) {
            // A failure after the scope went is its cancellation: the save only ended.
            if (owns(self, scope)) {
                self->_fail(end.message);
            } else {
                ended(self);
            }
            co_return;
        }
        // The server writes the split's ledger rows; the next sync brings them.
        if (owns(self, scope)) platform::async::detach(scope->sync().syncNow(), "sync after a split save");
        self->_saving = false;
        self->_close(true);
    }

    // Builds the sheet's model from the current split, rows and amount, then waits for the answer.
    // A sheet closed without an answer leaves the split as it was. The form's openSplit() raised
    // _splitOpen, and it is lowered here.
    static QCoro::Task<> openSplit(Self self, std::string currency) {
        TransactionFormModel* f = self.data();
        // The last sheet's model stays until the next one: its sheet may still be closing.
        if (f->_splitModel) f->_splitModel->deleteLater();
        auto* model = new SplitSheetModel(f->_app, f->_split, f->_formItems(), f->_legacyItems(), std::move(currency),
                                          f->_amountMinor(), f);
        f->_splitModel = model;
        emit f->changed();
        QCoro::Task<std::optional<SplitSheetResult>> shown =
            showSplitSheet(f->_app, f->_splitSheet, QPointer<SplitSheetModel>(model));
        std::optional<SplitSheetResult> answer = co_await shown;
        if (gone(self)) co_return;
        f = self.data();
        f->_splitOpen = false;
        if (answer) {
            f->_split = std::move(answer->choice);
            // The user has decided about the split now, so an earlier one that could not be read
            // no longer holds back a save.
            f->_splitUnread = false;
            f->_error.clear();
        }
        emit f->changed();
    }

    // _split must be set when this starts. A copy feeds the sheet, because setType() can drop the
    // split while the sheet is open; for the same reason it is tested again after the wait.
    static QCoro::Task<> payer(Self self) {
        TransactionFormModel* f = self.data();
        const SplitChoice split = *f->_split;
        QCoro::Task<std::optional<PayerResult>> shown =
            showPayerSheet(f, split.currency, split.payers, split.payerPeople(), split.paidBy, split.severalBlocked(),
                           f->_amountMinor());
        std::optional<PayerResult> answer = co_await shown;
        if (gone(self)) co_return;
        f = self.data();
        f->_splitOpen = false;
        if (answer && f->_split) {
            SplitChoice::Changes changes;
            // paidBy names one person even when several paid, and largestPayer() then chooses
            // which. payers keeps the whole answer beside it.
            changes.paidBy = answer->single ? answer->single : largestPayer(answer->payers);
            changes.payers = answer->payers;
            // Applied to the split as it is now and not to the copy taken before the sheet, so a
            // change made in between is kept.
            f->_split = f->_split->copyWith(std::move(changes));
            f->_error.clear();
        }
        emit f->changed();
    }

    // Asks first and raises _saving only after a yes, so a dismissed sheet leaves the form as it
    // was. Without an app there is no sheet to ask with, and nothing is deleted.
    static QCoro::Task<> remove(Self self, ScopeRef scope) {
        TransactionFormModel* f = self.data();
        bool confirmed = false;
        if (f->_app) {
            kit::SheetRequest* request = f->_app->sheets()->show(f->_deleteSheet.data());
            std::optional<QVariant> reply = co_await request->result();
            confirmed = reply && reply->toBool();
        }
        if (!confirmed || !owns(self, scope)) co_return;
        const std::optional<std::string> split = self->_splitUlid;
        const std::string ulid = self->_ulid.toStdString();
        self->_saving = true;
        emit self->changed();
        QString failure;
        try {
            if (!split) {
                co_await scope->transactionRepository().softDelete(ulid);
            } else {
                const std::string splitUlid = *split;
                co_await scope->splitRepository().remove(splitUlid);
                // The split was removed through its own repository, not in the local rows, so a
                // sync follows to bring the ledger up to date. It is detached, and the form does
                // not wait for it.
                if (owns(self, scope)) platform::async::detach(scope->sync().syncNow(), "sync after a split delete");
            }
        } catch (const platform::http::ApiException& e) {
            failure = e.statusCode() ? qtext(e.firstError())
                                     : QStringLiteral("You're offline. Connect to the internet to do this.");
        } catch (const std::exception& e) {
            failure = QStringLiteral("Could not save. ") + QString::fromUtf8(e.what());
        }
        finishOn(self, scope, failure);
    }
};

// ---- TransactionFormModel ----

TransactionFormModel::TransactionFormModel(QObject* parent) : QObject(parent) {
    _day = todayMidnight();
    connect(&_items, &SubItemDrafts::edited, this, &TransactionFormModel::changed);
}

// Raises the flag without emitting closed(), since the object is already going. The photos of a
// form destroyed without _close() are deleted here; after a _close() the list is empty.
TransactionFormModel::~TransactionFormModel() {
    _closedDone = true;
    _dropUnkept();
}

void TransactionFormModel::setImagePicker(std::shared_ptr<ImagePicker> picker) { pickerSlot() = std::move(picker); }

void TransactionFormModel::setConnectivityWait(std::chrono::milliseconds wait) { splitConnectivityWait() = wait; }

// Asked for anew at each call and never stored, because the scope can be replaced while the form
// lives. Null means that there is none at the moment, so callers have to test it.
Scope* TransactionFormModel::_scope() const {
    return BudgetAppModel::liveScope(_app);
}

// Before start() the app is only noted. Afterwards the connections have to move to the new app's
// scope, or the form would go on listening to the old one.
void TransactionFormModel::setApp(BudgetAppModel* app) {
    if (_app == app) return;
    _app = app;
    if (_started) _connect();
    emit changed();
}

// Refused after start(), which has by then begun to load this row or set the form up for a new
// one.
void TransactionFormModel::setUlid(const QString& ulid) {
    if (_ulid == ulid || _started) return;
    _ulid = ulid;
    emit changed();
}

void TransactionFormModel::setStartType(const QString& type) {
    const TxnType t = TxnTypeName::fromWire(type.toStdString());
    if (_started) return;
    _startType = t;
    _type = t;
    emit changed();
}

void TransactionFormModel::setFriendUlid(const QString& ulid) {
    if (_friend == ulid) return;
    _friend = ulid;
    emit changed();
}

void TransactionFormModel::setReviewSheet(QQmlComponent* sheet) {
    _reviewSheet = sheet;
    emit changed();
}

void TransactionFormModel::setDeleteSheet(QQmlComponent* sheet) {
    _deleteSheet = sheet;
    emit changed();
}

void TransactionFormModel::setSplitSheet(QQmlComponent* sheet) {
    _splitSheet = sheet;
    emit changed();
}

// Runs once, and its order matters. The remembered folio is set before _connect(), which hands it
// to defaultFolio as the present choice, and _started must be up before _applyFriend(), which does
// nothing without it.
void TransactionFormModel::start() {
    if (_started) return;
    _started = true;
    // The type of an edited row is unknown until load() has read it, so expense stands in
    // meanwhile.
    _type = isEdit() ? TxnType::expense : _startType;
    _keypadOpen = !isEdit();
    Scope* scope = _scope();
    if (!isEdit() && scope) {
        if (auto remembered = scope->budgetPrefs()->getString(kLastFolioKey)) _folio = remembered;
    }
    _connect();
    _applyFriend();
    if (isEdit() && scope) {
        platform::async::detach(TxnFormTasks::load(QPointer<TransactionFormModel>(this), scope, _ulid.toStdString()),
                                "transaction load");
    }
    _syncItemsAmount();
    emit changed();
}

// Drops the old connections before making new ones, so a second call after a change of app neither
// doubles the handlers nor keeps those of the former scope.
void TransactionFormModel::_connect() {
    for (auto& c : _connections) disconnect(c);
    _connections.clear();
    Scope* scope = _scope();
    if (!scope) return;
    const std::vector<LiveSignal*> inputs{&scope->accounts(), &scope->categories(), &scope->allTransactions()};
    for (LiveSignal* input : inputs) {
        _connections.push_back(connect(input, &LiveSignal::changed, this, [this] {
            _applyFolioDefault();
            emit changed();
        }));
    }
    // A friend's page opens a new expense split with that friend, once the friends are known.
    const std::vector<LiveSignal*> shared{&scope->friends(), &scope->sharedGroups()};
    for (LiveSignal* input : shared) {
        _connections.push_back(connect(input, &LiveSignal::changed, this, [this] {
            _applyFriend();
            emit changed();
        }));
    }
    _connections.push_back(connect(&scope->settings(), &SettingsNotifier::changed, this, [this] {
        _syncItemsAmount();
        emit changed();
    }));
    // Called once directly, because lists that are already filled may send no further change to
    // trigger it.
    _applyFolioDefault();
}

// Tried by start() and again whenever the friends or groups change, until the friends are known.
// After that _friendApplied blocks it, or a later change would bring back a split the user has
// altered or removed.
void TransactionFormModel::_applyFriend() {
    if (_friendApplied || _friend.isEmpty() || !_started) return;
    Scope* scope = _scope();
    if (!scope) return;
    const std::vector<FriendView> friends = scope->friends().get();
    if (friends.empty()) return;
    _friendApplied = true;
    _split = buildSplitChoice({_friend.toStdString()}, friends, scope->sharedGroups().get());
}

// Text that is no amount counts as 0, which suits the summaries. save() parses the text itself, so
// that it can refuse it.
std::int64_t TransactionFormModel::_amountMinor() const {
    return parseAmountMinor(_amountText.toStdString()).value_or(0);
}

std::vector<SplitFormItem> TransactionFormModel::_formItems() const { return splitFormItems(_draftTexts()); }

// True for an edited split that was loaded without items and still has none. Such a split may have
// items that this form does not know, so splitSteps does not turn it into an equal one.
bool TransactionFormModel::_legacyItems() const {
    return isEdit() && !_itemsAtLoad && _splitUlid && _formItems().empty();
}

QString TransactionFormModel::splitSubtitle() const {
    return _split ? qtext("With " + _split->withLabel) : QString();
}

QString TransactionFormModel::splitFooter() const {
    // The qualified name reaches the free function of the namespace; without it the lookup would
    // stop at this method.
    const auto footer = budget::splitFooter(_splitNote, _split, _amountMinor());
    return footer ? qtext(*footer) : QString();
}

QString TransactionFormModel::summaryPayer() const { return _split ? qtext(_split->payerLabel()) : QString(); }

// Worked out from the amount at each read, so the shares shown follow the typing while _split
// itself stays unchanged.
QString TransactionFormModel::summaryHow() const {
    return _split ? qtext(_split->summaryParts(_amountMinor()).how) : QString();
}

QString TransactionFormModel::summaryDetail() const {
    if (!_split) return {};
    const auto detail = _split->summaryParts(_amountMinor()).detail;
    return detail ? qtext(*detail) : QString();
}

bool TransactionFormModel::summaryProblem() const { return _split && _split->summaryParts(_amountMinor()).problem; }

// Skipped for an edited row, whose own folio must not be swapped for a default when the lists or
// the type change.
void TransactionFormModel::_applyFolioDefault() {
    if (isEdit()) return;
    Scope* scope = _scope();
    if (!scope) return;
    // While the folios load (none offered yet) the remembered one stays.
    _folio = defaultFolio(_folio, scope->accounts().get(), _type);
}

QString TransactionFormModel::saveLabel() const {
    if (isEdit()) return QStringLiteral("Save changes");
    switch (_type) {
        case TxnType::income: return QStringLiteral("Add income");
        case TxnType::transfer: return QStringLiteral("Add transfer");
        case TxnType::expense: break;
    }
    return QStringLiteral("Add expense");
}

// The fixed code is for display while no scope is there. save() takes the currency from its scope,
// so this one is not stored.
QString TransactionFormModel::currency() const {
    Scope* scope = _scope();
    return scope ? qtext(scope->currency()) : QStringLiteral("USD");
}

void TransactionFormModel::setAmountText(const QString& text) {
    if (_amountText == text) return;
    _amountText = text;
    _error.clear();
    _syncItemsAmount();
    emit changed();
}

void TransactionFormModel::setNote(const QString& text) {
    if (_note == text) return;
    _note = text;
    emit changed();
}

// An invalid day is refused. With the day set in the constructor this lets the save steps convert
// _day without testing it.
void TransactionFormModel::setDay(const QDateTime& day) {
    if (_day == day || !day.isValid()) return;
    _day = day;
    emit changed();
}

QVariantList TransactionFormModel::folioChoices() const {
    Scope* scope = _scope();
    if (!scope) return {};
    const bool withSplit = _type == TxnType::expense && _split;
    return folioChoiceList(sourceFolios(scope->accounts().get(), _type, withSplit));
}

QVariantList TransactionFormModel::destinationChoices() const {
    Scope* scope = _scope();
    if (!scope) return {};
    return folioChoiceList(destinationFolios(scope->accounts().get(), _folio));
}

QVariantList TransactionFormModel::categoryChoices() const {
    QVariantList out;
    Scope* scope = _scope();
    if (!scope) return out;
    // The order also depends on the transactions, which is one reason why _connect() listens to
    // them and not only to the categories.
    for (const CategoryRow& c : categoriesByUse(scope->categories().get(), scope->allTransactions().get(), _type)) {
        out.push_back(QVariantMap{{"value", qtext(c.ulid)}, {"emoji", qtext(c.icon)}, {"label", qtext(c.name)},
                                  {"color", qtext(c.color)}});
    }
    return out;
}

QString TransactionFormModel::folioEmptyText() const {
    switch (_type) {
        case TxnType::transfer: return QStringLiteral("Transfers need two tracked folios. Add one under Folios.");
        case TxnType::income: return QStringLiteral("Income needs a tracked folio. Add one under Folios.");
        case TxnType::expense: break;
    }
    return QStringLiteral("Add a folio first.");
}

QString TransactionFormModel::itemiseSubtitle() const {
    if (_items.count() == 0) return QStringLiteral("Optional · e.g. rice 50, cheese 90");
    std::vector<std::string> amounts;
    for (const auto& item : _items.items()) amounts.push_back(item.amount.toStdString());
    return qtext(itemiseLine(amounts, _amountText.toStdString(), currency().toStdString()).text);
}

bool TransactionFormModel::itemiseOver() const {
    if (_items.count() == 0) return false;
    std::vector<std::string> amounts;
    for (const auto& item : _items.items()) amounts.push_back(item.amount.toStdString());
    return itemiseLine(amounts, _amountText.toStdString(), currency().toStdString()).over;
}

// A photo picked in this form goes before one still waiting from an earlier save. An empty path
// means there is no local file, and imageSubtitle() then looks at the stored photo.
QString TransactionFormModel::localPath() const {
    if (_newImagePath) return qtext(*_newImagePath);
    if (_pendingImagePath) return qtext(*_pendingImagePath);
    return {};
}

QString TransactionFormModel::imageSubtitle() const {
    if (!localPath().isEmpty()) return QStringLiteral("Uploads with the next sync");
    if (_storedImage) return QStringLiteral("Click to view");
    return QStringLiteral("Optional · a photo or PDF up to 5 MB");
}

bool TransactionFormModel::cameraAvailable() const { return supportsImageSource(); }

QString TransactionFormModel::scanProblemKind() const {
    if (!_scanProblem) return {};
    return _scanProblem->kind == ScanProblemKind::notConfigured ? QStringLiteral("notConfigured") : QStringLiteral("failed");
}

QString TransactionFormModel::scanProblemMessage() const { return _scanProblem ? qtext(_scanProblem->message) : QString(); }

QString TransactionFormModel::paidByFooter() const {
    if (!_paidByName) return {};
    return qtext(*_paidByName + " paid this for your household. It counts as your spending that day, and you owe them "
                                "until you settle up. Changes made in the group update this row.");
}

QString TransactionFormModel::deleteText() const {
    return _splitUlid ? QStringLiteral("The split is removed for everyone in it, and from your ledger.")
                      : QStringLiteral("It is removed from your ledger on every device.");
}

// Drops what the new type cannot hold. Going from a split expense to income, the split goes and
// the category stays; going on to a transfer, the category goes too. The folio default comes last,
// because it depends on the new type.
void TransactionFormModel::setType(const QString& type) {
    const TxnType t = TxnTypeName::fromWire(type.toStdString());
    _type = t;
    _error.clear();
    if (t != TxnType::expense) _split.reset();
    if (t == TxnType::transfer) _category.reset();
    if (t != TxnType::transfer) _destination.reset();
    _applyFolioDefault();
    emit changed();
}

// The amount stays a text between key presses and is parsed only when a number is needed. Unlike
// setAmountText(), this emits even when the key changed nothing.
void TransactionFormModel::pressKey(const QString& key) {
    if (key == QLatin1String("clear")) {
        _amountText.clear();
    } else {
        _amountText = qtext(applyAmountKey(_amountText.toStdString(), key.toStdString()));
    }
    _error.clear();
    _syncItemsAmount();
    emit changed();
}

void TransactionFormModel::toggleKeypad() {
    _keypadOpen = !_keypadOpen;
    emit changed();
}

void TransactionFormModel::textFieldFocused() {
    if (!_keypadOpen) return;
    _keypadOpen = false;
    emit changed();
}

// A transfer cannot lead back to its own folio, so the newly chosen source wins. With B as
// destination, picking B as source leaves no destination, and the user has to choose one again.
void TransactionFormModel::pickFolio(const QString& ulid) {
    _folio = nonEmptyText(ulid);
    if (_destination && _folio && *_destination == *_folio) _destination.reset();
    _error.clear();
    emit changed();
}

void TransactionFormModel::pickDestination(const QString& ulid) {
    _destination = nonEmptyText(ulid);
    _error.clear();
    emit changed();
}

void TransactionFormModel::pickCategory(const QString& ulid) {
    _category = nonEmptyText(ulid);
    _error.clear();
    emit changed();
}

// Opening an empty list adds a blank row, so there is something to type into. Closing it hides the
// rows but does not remove them.
void TransactionFormModel::toggleItems() {
    _itemsOpen = !_itemsOpen;
    if (_itemsOpen && _items.count() == 0) _items.add();
    emit changed();
}

void TransactionFormModel::addItem() { _items.add(); }

void TransactionFormModel::removeItem(int index) { _items.remove(index); }

void TransactionFormModel::pickImage(const QString& source) {
    if (_picking || !_scope()) return;
    // Raised before the coroutine starts, so a second click finds it up and opens no second
    // dialog.
    _picking = true;
    const ImageSource from = source == QLatin1String("camera") ? ImageSource::camera : ImageSource::gallery;
    platform::async::detach(TxnFormTasks::pickImage(QPointer<TransactionFormModel>(this), from), "receipt pick");
}

void TransactionFormModel::clearImage() {
    // Tested before the fields are cleared below. The ledger has a photo to remove only if one was
    // stored or waiting; dropping a photo just picked on a row without one leaves the flag down,
    // and save() then calls no removeImage.
    if (_storedImage || _pendingImagePath) _imageRemoved = true;
    _newImagePath.reset();
    _pendingImagePath.reset();
    _storedImage = false;
    emit changed();
}

void TransactionFormModel::scanReceipt(const QString& source) {
    Scope* scope = _scope();
    if (_scanning || !scope) return;
    _error.clear();
    _scanProblem.reset();
    _scanning = true;
    emit changed();
    const ImageSource from = source == QLatin1String("camera") ? ImageSource::camera : ImageSource::gallery;
    platform::async::detach(TxnFormTasks::scan(QPointer<TransactionFormModel>(this), scope, from), "receipt scan");
}

void TransactionFormModel::dismissScanProblem() {
    _scanProblem.reset();
    emit changed();
}

void TransactionFormModel::openScanSettings() {
    if (_app) _app->push(QStringLiteral("/settings/ai"));
}

// Tests what can be told at once, then hands over to one of the two save coroutines. _saving is
// raised before these tests and lowered again by _fail(), so a further click is ignored until the
// save has ended one way or the other.
void TransactionFormModel::save() {
    Scope* scope = _scope();
    if (_saving || !scope || !ready()) return;
    const std::string code = scope->currency();
    const std::optional<std::int64_t> amount = parseAmountMinor(_amountText.toStdString());
    _error.clear();
    _saving = true;
    emit changed();
    if (!amount) return _fail(QStringLiteral("Enter an amount greater than zero."));
    // A loaded split comes this way even when _split is empty now, because the split then has to
    // be removed, which the plain save does not do.
    if (_type == TxnType::expense && (_split || _splitUlid)) {
        platform::async::detach(TxnFormTasks::saveSplit(QPointer<TransactionFormModel>(this), scope, *amount, code),
                                "split save");
        return;
    }
    if (!_folio) {
        return _fail(_type == TxnType::transfer ? QStringLiteral("Pick the folio to move from.")
                                                : QStringLiteral("Pick a folio."));
    }
    CollectedItems collected = collectItems(_draftTexts(), _type);
    if (!collected.items) return _fail(qtext(collected.error));
    platform::async::detach(
        TxnFormTasks::save(QPointer<TransactionFormModel>(this), scope, *amount, code, std::move(*collected.items)),
        "transaction save");
}

// Counts as the user's own decision, so _splitUnread goes down. With an empty value on a loaded
// split, the next save as an expense removes that split for everyone.
void TransactionFormModel::setSplit(std::optional<SplitChoice> split) {
    _split = std::move(split);
    _splitUnread = false;
    _error.clear();
    emit changed();
}

void TransactionFormModel::openSplit() {
    Scope* scope = _scope();
    // _splitOpen is shared with openSplitPayer(), so only one of the two sheets is open at a time.
    if (_saving || _splitOpen || !scope || !_app) return;
    _splitOpen = true;
    platform::async::detach(TxnFormTasks::openSplit(QPointer<TransactionFormModel>(this), scope->currency()),
                            "split sheet");
}

void TransactionFormModel::openSplitPayer() {
    if (_splitOpen || !summaryPayerTappable()) return;
    _splitOpen = true;
    platform::async::detach(TxnFormTasks::payer(QPointer<TransactionFormModel>(this)), "split payer sheet");
}

void TransactionFormModel::confirmDelete() {
    Scope* scope = _scope();
    // Waiting for _loaded matters: before it, _splitUlid may not be known yet, and a split would
    // be deleted as if it were a plain row.
    if (_saving || !scope || !isEdit() || !_loaded) return;
    platform::async::detach(TxnFormTasks::remove(QPointer<TransactionFormModel>(this), scope), "transaction delete");
}

void TransactionFormModel::cancel() { _close(false); }

// Ends a save that can be tried again: the input stays and only the error and the busy flag
// change.
void TransactionFormModel::_fail(const QString& message) {
    _error = message;
    _saving = false;
    emit changed();
}

void TransactionFormModel::_close(bool result) {
    if (_closedDone) return;
    // Raised before the signals go out, so a handler that calls cancel() finds the form closed and
    // closed() is sent once. Nothing of the form is touched after that last signal, as its
    // receiver may let the form go.
    _closedDone = true;
    _dropUnkept();
    emit changed();
    emit closed(result);
}

void TransactionFormModel::_setDrafts(const std::vector<ItemDraftText>& drafts) {
    while (_items.count() > 0) _items.remove(_items.count() - 1);
    for (const ItemDraftText& d : drafts) _items.add(qtext(d.name), qtext(d.amount), qtext(d.ulid));
}

std::vector<ItemDraftText> TransactionFormModel::_draftTexts() const {
    std::vector<ItemDraftText> out;
    for (const auto& item : _items.items()) {
        out.push_back({item.ulid.toStdString(), item.name.toStdString(), item.amount.toStdString()});
    }
    return out;
}

// The rows' model holds its own copy of the total, in minor units, and of the currency, so this
// has to follow a change of either. Text that is no amount counts as 0.
void TransactionFormModel::_syncItemsAmount() {
    _items.setAmount(static_cast<double>(parseAmountMinor(_amountText.toStdString()).value_or(0)));
    _items.setCurrency(currency());
}

// A folder from the embedding configuration is offered first, with the documents folder as the
// other input. Without a scope it throws instead of giving an empty path, and pickImage and scan
// turn that into their error text.
std::filesystem::path TransactionFormModel::_outbox() {
    Scope* scope = _scope();
    if (!scope) throw std::runtime_error("The budget app has closed.");
    std::optional<std::filesystem::path> configured;
    if (scope->embedConfig().receiptOutboxDir) configured = *scope->embedConfig().receiptOutboxDir;
    return receiptOutboxDirectory(configured, platform::folders::documents());
}

// Photos written here but not handed to the ledger go when the form closes; nothing else
// in the outbox is touched.
void TransactionFormModel::_dropUnkept() {
    for (const std::string& path : _written) {
        if (_kept.count(path)) continue;
        // The overload with an error code does not throw. This also runs in the destructor, where
        // an escaping exception would end the program, and a file that cannot be deleted is no
        // reason to stop.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    // Emptied so that the destructor, which runs after _close() as well, does not go through the
    // same files again.
    _written.clear();
}

}  // namespace budget

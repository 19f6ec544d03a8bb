/*
 * Holds the state behind a QML form in two QObject types. Property setters and invokable methods
 * feed TransactionFormModel, which keeps plain fields and optionals, and most of what the screen
 * shows is derived from those on each read rather than stored. A receipt scan leaves a result in
 * the form, and a ReceiptReviewModel carries an editable copy of it whose outcome is collected
 * from result() once accept() returns true. Both types announce changes through one coarse
 * changed() signal, so a field that is altered without an emit leaves the screen stale. The form
 * ends by emitting closed(), after which _alive() is false as soon as _closedDone is set.
 */
#pragma once
// The transaction form's state: a new or loaded transaction, its type, amount, folios,
// category, day, note, items and receipt photo, the receipt scan with its review sheet,
// the save and the delete. The screen only lays it out.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/QQmlComponent>
#include <QtQml/qqmlregistration.h>

#include "budget/app/ai.h"
#include "budget/domain/transaction_rules.h"
#include "budget/features/transaction/image_picker.h"
#include "budget/features/transaction/transaction_form.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/split_sheet_model.h"
#include "budget/qml/sub_item_drafts.h"

namespace budget {

// A forward declaration is enough here because the class is only returned by pointer.
class Scope;

// The review sheet of a scan: total, day, note, category and items as read, editable.
class ReceiptReviewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the transaction form")
    Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    // Local midnight of the day; invalid when none was read or picked.
    Q_PROPERTY(QDateTime day READ day WRITE setDay NOTIFY changed)
    Q_PROPERTY(QString dateLabel READ dateLabel NOTIFY changed)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY changed)
    // [{value, label}] of the offered categories, and the index of the chosen one (-1: none).
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
    Q_PROPERTY(int categoryIndex READ categoryIndex NOTIFY changed)
    Q_PROPERTY(QString currency READ currency CONSTANT)
    Q_PROPERTY(budget::SubItemDrafts* items READ items CONSTANT)
    Q_PROPERTY(QString itemsHint READ itemsHint NOTIFY changed)
    Q_PROPERTY(bool itemsOver READ itemsOver NOTIFY changed)
    Q_PROPERTY(bool lowConfidence READ isLowConfidence CONSTANT)
    Q_PROPERTY(QString bannerLine READ bannerLine CONSTANT)
    Q_PROPERTY(QStringList warnings READ warnings CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    // Currency, categories, confidence, banner line and warnings are CONSTANT properties, so they
    // have to be complete when construction ends; QML does not read them again afterwards.
    ReceiptReviewModel(const ReceiptScanResult& scan, const std::string& currency, std::vector<CategoryOffer> offers,
                       const std::optional<std::string>& formCategory, QObject* parent = nullptr);

    // The amount stays raw text while it is edited, so what has been typed so far may not be a
    // valid number yet.
    QString amount() const { return _amount; }
    void setAmount(const QString& text);
    QString note() const { return _note; }
    void setNote(const QString& text);
    QDateTime day() const { return _day; }
    void setDay(const QDateTime& day);
    QString dateLabel() const;
    QString category() const { return _category; }
    void setCategory(const QString& ulid);
    QVariantList categories() const;
    int categoryIndex() const;
    QString currency() const { return QString::fromStdString(_currency); }
    // Points at a member, so the pointer is valid exactly as long as this model. Whoever holds it
    // must not delete it.
    SubItemDrafts* items() { return &_items; }
    QString itemsHint() const;
    bool itemsOver() const;
    bool isLowConfidence() const { return _low; }
    QString bannerLine() const { return _bannerLine; }
    QStringList warnings() const { return _warnings; }
    QString error() const { return _error; }

    // Checks the rows; true when the sheet may close with `result()`.
    Q_INVOKABLE bool accept();
    // The index counts through the same offers that categories() lists, with the first at 0,
    // whereas setCategory() takes the ulid itself.
    Q_INVOKABLE void chooseCategory(int index);
    // Has no value on a fresh model, so test it, or wait for accept() to return true, before
    // reading through it.
    const std::optional<ReceiptReviewResult>& result() const { return _result; }

signals:
    // One signal serves the editable and the derived properties alike: after a single emit QML
    // reads dateLabel, categoryIndex, itemsHint and error again along with the field that changed.
    void changed();

private:
    std::string _currency;
    // The order is part of the contract with QML, which speaks in indexes. As categories is
    // CONSTANT, reordering or trimming this list later would make an index on screen stand for a
    // different category.
    std::vector<CategoryOffer> _offers;
    QString _amount;
    QString _note;
    QDateTime _day;
    QString _category;
    SubItemDrafts _items;
    bool _low = false;
    QString _bannerLine;
    QStringList _warnings;
    QString _error;
    std::optional<ReceiptReviewResult> _result;
};

// The app, the route's arguments and the sheet components are plain properties that QML sets one
// by one, in no promised order. That is why loading waits for start() instead of happening in a
// setter or in the constructor.
class TransactionFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app READ app WRITE setApp NOTIFY changed)
    // So that sheets opened from here find the pane.
    Q_PROPERTY(budget::BudgetAppModel* budgetApp READ app NOTIFY changed)
    // The route's arguments: the ulid to edit (empty: new), the start type and the friend.
    Q_PROPERTY(QString ulid READ ulid WRITE setUlid NOTIFY changed)
    Q_PROPERTY(QString startType READ startType WRITE setStartType NOTIFY changed)
    Q_PROPERTY(QString friendUlid READ friendUlid WRITE setFriendUlid NOTIFY changed)
    // The sheets the form opens in its pane.
    Q_PROPERTY(QQmlComponent* reviewSheet READ reviewSheet WRITE setReviewSheet NOTIFY changed)
    Q_PROPERTY(QQmlComponent* deleteSheet READ deleteSheet WRITE setDeleteSheet NOTIFY changed)
    Q_PROPERTY(QQmlComponent* splitSheet READ splitSheet WRITE setSplitSheet NOTIFY changed)
    // The open split sheet's model (the last one until the next opens).
    Q_PROPERTY(budget::SplitSheetModel* splitModel READ splitModel NOTIFY changed)

    Q_PROPERTY(bool isEdit READ isEdit NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool notFound READ notFound NOTIFY changed)
    Q_PROPERTY(QString type READ type NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString topSaveLabel READ topSaveLabel NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
    Q_PROPERTY(QString currency READ currency NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    Q_PROPERTY(QString folio READ folio NOTIFY changed)
    Q_PROPERTY(QString destination READ destination NOTIFY changed)
    Q_PROPERTY(QString category READ category NOTIFY changed)
    Q_PROPERTY(QDateTime day READ day WRITE setDay NOTIFY changed)
    Q_PROPERTY(bool keypadOpen READ keypadOpen NOTIFY changed)
    // [{value, emoji, label, color}]
    Q_PROPERTY(QVariantList folioChoices READ folioChoices NOTIFY changed)
    Q_PROPERTY(QVariantList destinationChoices READ destinationChoices NOTIFY changed)
    Q_PROPERTY(QVariantList categoryChoices READ categoryChoices NOTIFY changed)
    Q_PROPERTY(QString folioLabel READ folioLabel NOTIFY changed)
    Q_PROPERTY(QString folioEmptyText READ folioEmptyText NOTIFY changed)
    Q_PROPERTY(bool canItemise READ canItemise NOTIFY changed)
    Q_PROPERTY(bool itemsOpen READ itemsOpen NOTIFY changed)
    Q_PROPERTY(budget::SubItemDrafts* items READ items CONSTANT)
    Q_PROPERTY(QString itemiseSubtitle READ itemiseSubtitle NOTIFY changed)
    Q_PROPERTY(bool itemiseOver READ itemiseOver NOTIFY changed)
    Q_PROPERTY(bool storedImage READ storedImage NOTIFY changed)
    Q_PROPERTY(QString localPath READ localPath NOTIFY changed)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY changed)
    Q_PROPERTY(QString imageSubtitle READ imageSubtitle NOTIFY changed)
    Q_PROPERTY(bool cameraAvailable READ cameraAvailable CONSTANT)
    Q_PROPERTY(bool showScan READ showScan NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(QString scanTitle READ scanTitle NOTIFY changed)
    Q_PROPERTY(QString scanSubtitle READ scanSubtitle NOTIFY changed)
    Q_PROPERTY(bool hasScanProblem READ hasScanProblem NOTIFY changed)
    // "notConfigured" or "failed".
    Q_PROPERTY(QString scanProblemKind READ scanProblemKind NOTIFY changed)
    Q_PROPERTY(QString scanProblemMessage READ scanProblemMessage NOTIFY changed)
    Q_PROPERTY(bool scanProblemSettings READ scanProblemSettings NOTIFY changed)
    Q_PROPERTY(budget::ReceiptReviewModel* review READ review NOTIFY changed)
    Q_PROPERTY(QString paidByName READ paidByName NOTIFY changed)
    Q_PROPERTY(QString paidByFooter READ paidByFooter NOTIFY changed)
    Q_PROPERTY(bool splitRow READ splitRow NOTIFY changed)
    // The split section: shown for expenses without a paid-by name.
    Q_PROPERTY(bool splitShown READ splitShown NOTIFY changed)
    Q_PROPERTY(bool hasSplit READ hasSplit NOTIFY changed)
    Q_PROPERTY(QString splitSubtitle READ splitSubtitle NOTIFY changed)
    Q_PROPERTY(QString splitValue READ splitValue NOTIFY changed)
    Q_PROPERTY(QString splitFooter READ splitFooter NOTIFY changed)
    Q_PROPERTY(QString summaryPayer READ summaryPayer NOTIFY changed)
    Q_PROPERTY(QString summaryHow READ summaryHow NOTIFY changed)
    Q_PROPERTY(QString summaryDetail READ summaryDetail NOTIFY changed)
    Q_PROPERTY(bool summaryProblem READ summaryProblem NOTIFY changed)
    Q_PROPERTY(bool summaryUnsplit READ summaryUnsplit NOTIFY changed)
    Q_PROPERTY(bool summaryPayerTappable READ summaryPayerTappable NOTIFY changed)
    // The folio row: hidden when the split says someone else pays.
    Q_PROPERTY(bool showFolio READ showFolio NOTIFY changed)
    Q_PROPERTY(QString deleteText READ deleteText NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    // QML creates the object itself and can pass no more than a parent, so everything else the
    // form needs comes in through properties.
    explicit TransactionFormModel(QObject* parent = nullptr);
    ~TransactionFormModel() override;

    // The photo source of every form; none: the desktop's image file dialog.
    static void setImagePicker(std::shared_ptr<ImagePicker> picker);
    // How long a split save waits for an unknown connection before it goes ahead (tests).
    static void setConnectivityWait(std::chrono::milliseconds wait);

    // Reads the arguments and the remembered folio, or loads the row to edit.
    Q_INVOKABLE void start();

    // Null before the app is set and again after the app model is destroyed, since the field is a
    // QPointer. Check it on each use.
    BudgetAppModel* app() const { return _app; }
    void setApp(BudgetAppModel* app);
    QString ulid() const { return _ulid; }
    void setUlid(const QString& ulid);
    // The name is handed to fromUtf8() as a bare pointer, which reads up to the terminating zero,
    // so the names must be zero-terminated strings.
    QString startType() const { return QString::fromUtf8(TxnTypeName::name(_startType).data()); }
    void setStartType(const QString& type);
    QString friendUlid() const { return _friend; }
    void setFriendUlid(const QString& ulid);
    QQmlComponent* reviewSheet() const { return _reviewSheet; }
    void setReviewSheet(QQmlComponent* sheet);
    QQmlComponent* deleteSheet() const { return _deleteSheet; }
    void setDeleteSheet(QQmlComponent* sheet);
    QQmlComponent* splitSheet() const { return _splitSheet; }
    void setSplitSheet(QQmlComponent* sheet);
    SplitSheetModel* splitModel() const { return _splitModel; }

    // The ulid alone decides between editing and creating. Changing it also flips title,
    // topSaveLabel, ready and showScan.
    bool isEdit() const { return !_ulid.isEmpty(); }
    // A new transaction is ready at once, as there is nothing to load. With a ulid set this stays
    // false until _loaded turns true, so a row that is still loading does not look like an empty
    // form.
    bool ready() const { return !isEdit() || _loaded; }
    bool notFound() const { return _notFound; }
    QString type() const { return QString::fromUtf8(TxnTypeName::name(_type).data()); }
    // The enum for C++ callers; QML gets the same value as text from type().
    TxnType txnType() const { return _type; }
    QString title() const { return isEdit() ? "Edit transaction" : "New transaction"; }
    QString topSaveLabel() const { return isEdit() ? "Save" : "Add"; }
    QString saveLabel() const;
    QString currency() const;
    QString amountText() const { return _amountText; }
    void setAmountText(const QString& text);
    QString note() const { return _note; }
    void setNote(const QString& text);
    // QML has no optional here, so an unset folio reads as an empty string. The same holds for
    // destination and category below.
    QString folio() const { return _folio ? QString::fromStdString(*_folio) : QString(); }
    QString destination() const { return _destination ? QString::fromStdString(*_destination) : QString(); }
    QString category() const { return _category ? QString::fromStdString(*_category) : QString(); }
    QDateTime day() const { return _day; }
    void setDay(const QDateTime& day);
    bool keypadOpen() const { return _keypadOpen; }
    QVariantList folioChoices() const;
    QVariantList destinationChoices() const;
    QVariantList categoryChoices() const;
    // Only income changes the wording. A transfer keeps "Paid from" because its folio is the side
    // the money leaves, while the other side is held in _destination.
    QString folioLabel() const { return _type == TxnType::income ? "Into folio" : "Paid from"; }
    QString folioEmptyText() const;
    bool canItemise() const { return _type != TxnType::transfer; }
    bool itemsOpen() const { return _itemsOpen; }
    SubItemDrafts* items() { return &_items; }
    QString itemiseSubtitle() const;
    bool itemiseOver() const;
    bool storedImage() const { return _storedImage; }
    QString localPath() const;
    // Either source is enough: a photo stored with the row counts even when localPath() is empty,
    // and a local file counts before anything is stored.
    bool hasImage() const { return _storedImage || !localPath().isEmpty(); }
    QString imageSubtitle() const;
    // Declared CONSTANT, so QML does not ask again while the form lives.
    bool cameraAvailable() const;
    // Both conditions must hold. An existing expense gets no scan row, and a new income or
    // transfer gets none either.
    bool showScan() const { return !isEdit() && _type == TxnType::expense; }
    bool scanning() const { return _scanning; }
    QString scanTitle() const { return _scanResult ? "Scan again" : "Scan receipt"; }
    // The budget:: prefix is required: inside the class the plain name finds this member, which
    // hides the free function and takes no argument.
    QString scanSubtitle() const { return QString::fromStdString(budget::scanSubtitle(_scanResult)); }
    bool hasScanProblem() const { return _scanProblem.has_value(); }
    QString scanProblemKind() const;
    QString scanProblemMessage() const;
    // The first test guards the access, as reading through an empty optional is undefined. With no
    // problem the answer is false.
    bool scanProblemSettings() const { return _scanProblem && _scanProblem->offerSettings; }
    ReceiptReviewModel* review() const { return _review; }
    QString paidByName() const { return _paidByName ? QString::fromStdString(*_paidByName) : QString(); }
    QString paidByFooter() const;
    // Looks at _splitUlid, whereas hasSplit() looks at _split. The two are separate fields and can
    // disagree, for instance when the row's split could not be loaded, so one cannot stand in for
    // the other.
    bool splitRow() const { return _splitUlid.has_value(); }
    bool splitShown() const { return _type == TxnType::expense && !_paidByName; }
    bool hasSplit() const { return _split.has_value(); }
    QString splitSubtitle() const;
    // Gives text only when there is no split; with one, the summary properties describe it
    // instead.
    QString splitValue() const { return _split ? QString() : QStringLiteral("Not split"); }
    QString splitFooter() const;
    QString summaryPayer() const;
    QString summaryHow() const;
    QString summaryDetail() const;
    bool summaryProblem() const;
    // True only for a split that exists but divides nothing between people, being solo or covered
    // by its funder. With no split at all it is false, and hasSplit() has to be asked for that
    // case.
    bool summaryUnsplit() const { return _split && (_split->solo() || _split->funderCovers()); }
    // Depends on _saving as well as on the split, so changed() must be emitted when a save starts
    // or ends.
    bool summaryPayerTappable() const { return _split && splitPayerTappable(*_split, _saving); }
    bool showFolio() const { return !_split || _split->iPay(); }
    const std::optional<SplitChoice>& split() const { return _split; }
    // Replaces the expense's split, as the split and payer sheets do.
    void setSplit(std::optional<SplitChoice> split);
    const std::optional<std::string>& splitNote() const { return _splitNote; }
    QString deleteText() const;
    bool saving() const { return _saving; }
    bool saveEnabled() const { return !_saving; }
    QString error() const { return _error; }

    Q_INVOKABLE void setType(const QString& type);
    Q_INVOKABLE void pressKey(const QString& key);
    Q_INVOKABLE void toggleKeypad();
    // The note or another text field took the focus.
    Q_INVOKABLE void textFieldFocused();
    Q_INVOKABLE void pickFolio(const QString& ulid);
    Q_INVOKABLE void pickDestination(const QString& ulid);
    Q_INVOKABLE void pickCategory(const QString& ulid);
    Q_INVOKABLE void toggleItems();
    Q_INVOKABLE void addItem();
    Q_INVOKABLE void removeItem(int index);
    // "camera" or "gallery".
    Q_INVOKABLE void pickImage(const QString& source);
    Q_INVOKABLE void clearImage();
    Q_INVOKABLE void scanReceipt(const QString& source);
    Q_INVOKABLE void dismissScanProblem();
    Q_INVOKABLE void openScanSettings();
    // Returns nothing to the caller. Success arrives as closed(true), so QML must not pop the
    // route right after the call.
    Q_INVOKABLE void save();
    // The split sheet, and the payer sheet of the summary line.
    Q_INVOKABLE void openSplit();
    Q_INVOKABLE void openSplitPayer();
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancel();

    // The files this form wrote into the receipt outbox (tests).
    const std::set<std::string>& writtenFiles() const { return _written; }

signals:
    // Every property except items and cameraAvailable hangs on this signal. One emit after a new
    // type therefore refreshes folioLabel, canItemise, showScan and splitShown together; set all
    // related fields first, so that QML does not read a half-updated form.
    void changed();
    // Saved or deleted (true), or cancelled (false): the screen pops the route.
    void closed(bool result);

private:
    // This struct reaches the private fields directly, so renaming them or changing their meaning
    // affects it too.
    friend struct TxnFormTasks;

    Scope* _scope() const;
    // Tells whether the form may still act. Both halves are needed: a form can have closed while
    // its scope still exists, and the scope can be gone while the form is open. _closedDone is
    // tested first, so _scope() is not called after closing.
    bool _alive() const { return !_closedDone && _scope() != nullptr; }
    void _connect();
    void _applyFolioDefault();
    void _fail(const QString& message);
    void _close(bool result);
    void _setDrafts(const std::vector<ItemDraftText>& drafts);
    std::vector<ItemDraftText> _draftTexts() const;
    void _syncItemsAmount();
    std::filesystem::path _outbox();
    void _applyFriend();
    std::int64_t _amountMinor() const;
    std::vector<SplitFormItem> _formItems() const;
    bool _legacyItems() const;
    void _dropUnkept();

    // QPointer does not own its object and turns null when that object is destroyed. The sheet
    // components, the review and the split model are held the same way, so none of them may be
    // assumed present.
    QPointer<BudgetAppModel> _app;
    QPointer<QQmlComponent> _reviewSheet;
    QPointer<QQmlComponent> _deleteSheet;
    // Dropping a handle from this list does not cut its connection; each one needs
    // QObject::disconnect() first.
    std::vector<QMetaObject::Connection> _connections;
    bool _started = false;
    bool _closedDone = false;

    QString _ulid;
    // The route's wish, kept apart from _type, which is what the form currently shows. Both begin
    // as expense, so a form given no start type is an expense.
    TxnType _startType = TxnType::expense;
    QString _friend;
    TxnType _type = TxnType::expense;
    QString _amountText;
    QString _note;
    std::optional<std::string> _folio;
    std::optional<std::string> _destination;
    std::optional<std::string> _category;
    QDateTime _day;
    bool _keypadOpen = false;
    SubItemDrafts _items;
    bool _itemsAtLoad = false;
    bool _itemsOpen = false;
    // hasImage() stays true while this is set, whatever localPath() returns, so removing the photo
    // means clearing this flag as well as the paths.
    bool _storedImage = false;
    std::optional<std::string> _pendingImagePath;
    std::optional<std::string> _newImagePath;
    bool _imageRemoved = false;
    bool _scanning = false;
    // Any value here, even one from an earlier scan, turns the button into "Scan again".
    std::optional<ReceiptScanResult> _scanResult;
    std::optional<ScanProblem> _scanProblem;
    QPointer<ReceiptReviewModel> _review;
    std::optional<std::string> _splitUlid;
    // The id every try of this form posts its new split under.
    std::optional<std::string> _postedSplit;
    // The plain row a split's removal stored before the split went.
    std::optional<std::string> _plainUlid;
    std::optional<SplitChoice> _split;
    std::optional<std::string> _splitNote;
    bool _friendApplied = false;
    // Loading the row's split failed, and no split was picked since.
    bool _splitUnread = false;
    bool _splitOpen = false;
    QPointer<QQmlComponent> _splitSheet;
    QPointer<SplitSheetModel> _splitModel;
    std::optional<std::string> _paidByName;
    // Matters only with a ulid set, because ready() ignores it for a new transaction.
    bool _loaded = false;
    bool _notFound = false;
    // Drives saveEnabled() and summaryPayerTappable(). If it were left true after a failed save,
    // the form could not be submitted again.
    bool _saving = false;
    bool _picking = false;
    QString _error;

    std::set<std::string> _written;  // outbox files this form made
    // What is in _written but not here belongs to no saved transaction. With a and b written and a
    // kept, only b may be dropped; deleting a would take a file the ledger was given. A name must
    // therefore be added here before leftovers are cleared.
    std::set<std::string> _kept;     // of those, the ones a save handed to the ledger
};

}  // namespace budget

/*
 * Builds the budget app's objects on first request and keeps them for later calls. Apart from
 * linkOpener(), accessors check that the scope is not disposed, fill an empty slot from an
 * override or a new object, and call one another for what they depend on. Database watches feed
 * streams, and derived values recompute from those in memory. Work that may outlive the scope
 * carries a shared flag that dispose() turns off. Teardown then runs from dependents to what they
 * depend on, with the database last.
 */
#include "budget/app/scope.h"

#include <stdexcept>

#include <QtCore/QPointer>
#include <QtCore/QVariant>

#include "budget/data/auth/secure_token_store.h"
#include "platform/async/detach.h"
#include "platform/folders/folders.h"
#include "platform/prefs/prefs.h"

namespace budget {

namespace {

using ImageLive = Live<std::optional<std::string>>;

// The pull cursors live in the database they describe. A read or write may outlive the
// scope, so it holds this by value and reaches the database and the preferences only
// while the scope lives (a given database outlives the scope that borrows it).
struct CursorPlace {
    std::weak_ptr<bool> alive;
    AppDatabase* database = nullptr;
    std::shared_ptr<BudgetPrefs> prefs;

    // The place is usable only while the flag both exists and is true: the flag can be gone with
    // the scope, or still be held by other waiting work after dispose() has set it to false.
    bool living() const {
        const auto a = alive.lock();
        return a && *a;
    }
};

// A file in use before it kept its own cursors still has them in the preferences: both
// are taken over at the first read of either, and the preference keys go.
QCoro::Task<std::optional<std::string>> readCursor(CursorPlace place, std::string key) {
    if (!place.living()) co_return std::nullopt;
    std::optional<std::string> cursor = co_await place.database->syncValue(key);
    // The database's answer wins, so the preferences are looked at only for a key it does not
    // have. The flag is tested again because the scope may have ended during the await.
    if (cursor || !place.living()) co_return cursor;
    const bool inPreferences = co_await place.database->syncValuesInPreferences();
    if (!inPreferences || !place.living()) co_return std::nullopt;
    // Both cursors are collected whichever one was asked for, since they are handed over in a
    // single call. A cursor the preferences lack is left out of the map.
    std::map<std::string, std::string> values;
    for (const char* name : {kLedgerCursorKey, kSharedCursorKey}) {
        if (auto value = place.prefs->getString(name)) values.emplace(name, std::move(*value));
    }
    const bool taken = co_await place.database->takeOverSyncValues(values);
    if (!place.living()) co_return std::nullopt;
    // On a false answer the collected values are dropped, the preference keys stay, and the
    // database is asked again for what it holds now.
    if (!taken) co_return co_await place.database->syncValue(std::move(key));
    for (const char* name : {kLedgerCursorKey, kSharedCursorKey}) {
        // Removed only after the database has accepted the values, so an interruption in between
        // leaves a cursor in two places rather than in none.
        co_await place.prefs->remove(name);
        if (!place.living()) co_return std::nullopt;
    }
    const auto it = values.find(key);
    co_return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
}

QCoro::Task<> writeCursor(CursorPlace place, std::string key, std::string value) {
    if (place.living()) co_await place.database->setSyncValue(std::move(key), std::move(value));
}

QCoro::Task<> stopRuns(QPointer<SyncNotifier> sync) {
    if (sync) co_await sync->stop();
}

}  // namespace

Scope::Scope() : Scope(Overrides{}, Options{}) {}
Scope::Scope(Overrides overrides) : Scope(std::move(overrides), Options{}) {}

Scope::Scope(Overrides overrides, Options options)
    : _overrides(std::move(overrides)),
      _options(std::move(options)),
      _embedConfig(_overrides.embedConfig.value_or(EmbedConfig{})) {}

Scope::~Scope() { dispose(); }

void Scope::_check() const {
    if (_disposed) throw std::logic_error("the budget scope was disposed");
}

void Scope::addDisposer(std::function<void()> hook) {
    _check();
    _disposers.push_back(std::move(hook));
}

// A second call returns at once, as when the destructor follows an explicit dispose(). The
// disposed mark is set before anything is released, so an accessor called from a hook throws
// instead of creating a new object.
void Scope::dispose() {
    if (_disposed) return;
    _disposed = true;
    *_alive = false;

    // Timers first, then every watch, so nothing fires or emits from here on.
    _sync.reset();
    if (_accounts) _accounts->close();
    if (_categories) _categories->close();
    if (_allTransactions) _allTransactions->close();
    if (_allItems) _allItems->close();
    if (_transactions) _transactions->close();
    if (_sharedGroups) _sharedGroups->close();
    for (auto& [ulid, stream] : _sharedGroup) stream->close();
    if (_sharedInvites) _sharedInvites->close();
    if (_dirtyCount) _dirtyCount->close();

    // Hooks run in reverse order of registration, so a later one may still rely on what an earlier
    // one cleans up. The watches are closed by now, but the streams and repositories still exist.
    for (auto it = _disposers.rbegin(); it != _disposers.rend(); ++it) {
        if (*it) (*it)();
    }
    _disposers.clear();

    // Derived values hold raw pointers to their inputs, so they go before the streams they read;
    // for example _itemsByTransaction is released before _allItems.
    _reportSummary.reset();
    _byCategory.reset();
    _dailyTrend.reset();
    _sharedBalance.reset();
    _inFolios.reset();
    _balances.reset();
    _categoryByUlid.reset();
    _accountByUlid.reset();
    _itemsByTransaction.reset();
    _dirtyCount.reset();
    _friends.reset();
    _sharedInvites.reset();
    _sharedGroup.clear();
    _sharedGroups.reset();
    _transactions.reset();
    _allItems.reset();
    _allTransactions.reset();
    _categories.reset();
    _accounts.reset();
    _thumbs.clear();
    _fulls.clear();

    // Ends the sign-out connection first, since its handler holds a raw pointer to the image
    // repository.
    _receiptImagesListener.reset();
    _receiptImages.reset();
    _aiRepository.reset();
    _splitRepository.reset();
    _sharedRepository.reset();
    _syncService.reset();
    _sharedSync.reset();
    _sharedStore.reset();
    _transactionRepository.reset();
    _categoryRepository.reset();
    _accountRepository.reset();
    _auth.reset();
    _settings.reset();
    _authRepository.reset();
    _apiClient.reset();
    _tokenStore.reset();
    _budgetPrefs.reset();
    _connectivity.reset();
    // Only a database the scope opened is closed; a given one belongs to the host.
    _database = nullptr;
    _ownDatabase.reset();
}

// Borrows or opens the database on first use. _database is what callers get in both cases, while
// _ownDatabase is filled only for one opened here, which is how dispose() closes that one alone.
AppDatabase& Scope::database() {
    _check();
    if (!_database) {
        if (_overrides.database) {
            _database = _overrides.database;
        } else {
            const std::string folder = _options.documentsFolder.empty() ? platform::folders::documents().string()
                                                                        : _options.documentsFolder;
            _ownDatabase = AppDatabase::openStandalone(folder);
            _database = _ownDatabase.get();
        }
    }
    return *_database;
}

platform::prefs::Prefs& Scope::sharedPreferences() {
    _check();
    if (!_options.sharedPreferences) throw UnimplementedError(kPreferencesMissingMessage);
    return *_options.sharedPreferences;
}

std::shared_ptr<BudgetPrefs> Scope::budgetPrefs() {
    _check();
    if (!_budgetPrefs) {
        // The store is asked for only when no override is given, so its missing-store error cannot
        // hit a host that passes budgetPrefs. The empty prefix makes clear() empty the whole
        // store; a store shared with other keys needs a prefixed override.
        _budgetPrefs = _overrides.budgetPrefs ? _overrides.budgetPrefs
                                              : std::make_shared<SharedPreferencesBudgetPrefs>(sharedPreferences(), "");
    }
    return _budgetPrefs;
}

std::shared_ptr<TokenStore> Scope::tokenStore() {
    _check();
    if (!_tokenStore) _tokenStore = _overrides.tokenStore ? _overrides.tokenStore : std::make_shared<SecureTokenStore>();
    return _tokenStore;
}

std::shared_ptr<ApiClient> Scope::apiClient() {
    _check();
    if (!_apiClient) {
        if (_overrides.apiClient) {
            _apiClient = _overrides.apiClient;
        } else {
            // The client is shared and may outlive the scope, so the handler tests the flag before
            // using `this`. It reads the _auth slot instead of calling auth(), so an expiry before
            // there is a notifier is ignored.
            std::weak_ptr<bool> alive = _alive;
            _apiClient = std::make_shared<ApiClient>(tokenStore(), [this, alive] {
                const auto living = alive.lock();
                if (living && *living && _auth) _auth->sessionExpired();
            });
        }
    }
    return _apiClient;
}

AuthRepository& Scope::authRepository() {
    _check();
    if (!_authRepository) _authRepository = std::make_unique<AuthRepository>(apiClient(), tokenStore());
    return *_authRepository;
}

AuthNotifier& Scope::auth() {
    _check();
    if (!_auth) {
        AuthNotifier::Deps deps;
        // These callbacks call the accessors at the moment of use, so creating the notifier opens
        // neither the database nor the preferences. They may hold `this` because the scope owns
        // the notifier.
        deps.repository = [this]() -> AuthRepository& { return authRepository(); };
        deps.settings = [this]() -> SettingsNotifier& { return settings(); };
        deps.database = [this]() -> AppDatabase& { return database(); };
        deps.prefs = [this]() -> BudgetPrefs& { return *budgetPrefs(); };
        // Only a runner that exists can have a run to stop. Writes still waiting for the
        // database or the server end too: the wipe must not be followed by the old
        // account's rows.
        deps.stopSync = [this] {
            // Writes are cancelled at once, before the returned task that waits for the runner.
            // Empty slots are skipped, so stopping creates no repository.
            if (_accountRepository) _accountRepository->cancel();
            if (_categoryRepository) _categoryRepository->cancel();
            if (_transactionRepository) _transactionRepository->cancel();
            if (_splitRepository) _splitRepository->cancel();
            return stopRuns(QPointer<SyncNotifier>(_sync.get()));
        };
        std::weak_ptr<bool> alive = _alive;
        deps.resumeSync = [this, alive] {
            const auto living = alive.lock();
            if (living && *living && _sync) _sync->resume();
        };
        _auth = std::make_unique<AuthNotifier>(_embedConfig, std::move(deps));
    }
    return *_auth;
}

SettingsNotifier& Scope::settings() {
    _check();
    if (!_settings) _settings = std::make_unique<SettingsNotifier>(budgetPrefs(), _options.locale);
    return *_settings;
}

AccountRepository& Scope::accountRepository() {
    _check();
    if (!_accountRepository) _accountRepository = std::make_unique<AccountRepository>(database());
    return *_accountRepository;
}

CategoryRepository& Scope::categoryRepository() {
    _check();
    if (!_categoryRepository) _categoryRepository = std::make_unique<CategoryRepository>(database());
    return *_categoryRepository;
}

TransactionRepository& Scope::transactionRepository() {
    _check();
    if (!_transactionRepository) _transactionRepository = std::make_unique<TransactionRepository>(database());
    return *_transactionRepository;
}

Live<std::vector<AccountRow>>& Scope::accounts() {
    _check();
    if (!_accounts) {
        _accounts = std::make_unique<Stream<std::vector<AccountRow>>>();
        auto* target = _accounts.get();
        // The stream owns the watch that fills it, so the callback can use a raw pointer;
        // dispose() closes the watch before it releases the stream. The other stream accessors
        // work the same way.
        target->attach(accountRepository().watch([target](const auto& rows) { target->set(rows); }));
    }
    return *_accounts;
}

Live<std::vector<CategoryRow>>& Scope::categories() {
    _check();
    if (!_categories) {
        _categories = std::make_unique<Stream<std::vector<CategoryRow>>>();
        auto* target = _categories.get();
        target->attach(categoryRepository().watch([target](const auto& rows) { target->set(rows); }));
    }
    return *_categories;
}

Live<std::vector<TransactionRow>>& Scope::allTransactions() {
    _check();
    if (!_allTransactions) {
        _allTransactions = std::make_unique<Stream<std::vector<TransactionRow>>>();
        auto* target = _allTransactions.get();
        // Does not follow txnFilter() or dateRange(), so balances and reports start from the same
        // rows whatever the ledger shows.
        target->attach(database().watchTransactions(std::nullopt, std::nullopt,
                                                    [target](const auto& rows) { target->set(rows); }));
    }
    return *_allTransactions;
}

Live<std::map<std::string, std::vector<TransactionItemRow>>>& Scope::itemsByTransaction() {
    _check();
    if (!_itemsByTransaction) {
        _allItems = std::make_unique<Stream<std::vector<TransactionItemRow>>>();
        auto* items = _allItems.get();
        items->attach(database().watchAllItems([items](const auto& rows) { items->set(rows); }));
        _itemsByTransaction = std::make_unique<Derived<std::map<std::string, std::vector<TransactionItemRow>>>>(
            std::vector<LiveSignal*>{items}, [items] {
                std::map<std::string, std::vector<TransactionItemRow>> grouped;
                // Within a transaction the items keep the order in which the watch delivered them.
                // A transaction without items has no entry, so look-ups must allow for a missing
                // key.
                for (const auto& item : items->get()) grouped[item.transactionUlid].push_back(item);
                return grouped;
            });
    }
    return *_itemsByTransaction;
}

Live<TxnFilter>& Scope::txnFilter() {
    _check();
    if (!_txnFilter) _txnFilter = std::make_unique<Live<TxnFilter>>(TxnFilter{});
    return *_txnFilter;
}

Live<DateRange>& Scope::dateRange() {
    _check();
    // Worked out at the first call only: a scope that stays open from January into February keeps
    // January until a new range is set.
    if (!_dateRange) _dateRange = std::make_unique<Live<DateRange>>(DateRange::currentMonth());
    return *_dateRange;
}

// Replaces the watch with one for the current filter and period; the old rows stay visible until
// the new watch delivers. An empty search text is passed as no query at all.
void Scope::_restartTransactions() {
    if (_disposed || !_transactions) return;
    const TxnFilter filter = txnFilter().get();
    const DateRange range = dateRange().get();
    auto* target = _transactions.get();
    std::optional<std::string> query;
    if (!filter.query.empty()) query = filter.query;
    target->attach(transactionRepository().watch([target](const auto& rows) { target->set(rows); },
                                                 DateTime::local(range.from), DateTime::local(range.to), filter.type,
                                                 query));
}

Live<std::vector<TransactionRow>>& Scope::transactions() {
    _check();
    if (!_transactions) {
        _transactions = std::make_unique<Stream<std::vector<TransactionRow>>>();
        // The stream is the context of both connections, so they end with it. It has to be in its
        // slot before the first restart, which returns early on an empty one.
        QObject::connect(&txnFilter(), &LiveSignal::changed, _transactions.get(), [this] { _restartTransactions(); });
        QObject::connect(&dateRange(), &LiveSignal::changed, _transactions.get(), [this] { _restartTransactions(); });
        _restartTransactions();
    }
    return *_transactions;
}

// Creates the value on the first call; on later calls the slot is kept and the new inputs and
// function are discarded. Because of that, `compute` must read its inputs each time it runs rather
// than capture their values.
template <class T>
Live<T>& Scope::_derived(std::unique_ptr<Derived<T>>& slot, std::vector<LiveSignal*> inputs, std::function<T()> compute) {
    if (!slot) slot = std::make_unique<Derived<T>>(std::move(inputs), std::move(compute));
    return *slot;
}

Live<std::map<std::string, AccountRow>>& Scope::accountByUlid() {
    _check();
    auto* rows = &accounts();
    return _derived<std::map<std::string, AccountRow>>(_accountByUlid, {rows}, [rows] {
        std::map<std::string, AccountRow> out;
        // If two rows carried the same ulid, the later one would win.
        for (const auto& row : rows->get()) out.insert_or_assign(row.ulid, row);
        return out;
    });
}

Live<std::map<std::string, CategoryRow>>& Scope::categoryByUlid() {
    _check();
    auto* rows = &categories();
    return _derived<std::map<std::string, CategoryRow>>(_categoryByUlid, {rows}, [rows] {
        std::map<std::string, CategoryRow> out;
        for (const auto& row : rows->get()) out.insert_or_assign(row.ulid, row);
        return out;
    });
}

Live<BalanceMap>& Scope::balances() {
    _check();
    auto* a = &accounts();
    auto* t = &allTransactions();
    // Waits for both inputs: until accounts and transactions have each delivered, the value stays
    // absent instead of showing balances from half the data.
    return _derived<BalanceMap>(_balances, {a, t}, [a, t] { return BalanceCalculator::forAccounts(a->get(), t->get()); });
}

Live<std::int64_t>& Scope::inFolios() {
    _check();
    auto* a = &accounts();
    auto* t = &allTransactions();
    return _derived<std::int64_t>(_inFolios, {a, t}, [a, t] { return BalanceCalculator::inFolios(a->get(), t->get()); });
}

// The result itself may be empty, so get() returns nullopt both before the first result and for a
// computed nullopt; ready() tells the two apart.
Live<std::optional<std::int64_t>>& Scope::sharedBalance() {
    _check();
    auto* a = &accounts();
    auto* t = &allTransactions();
    return _derived<std::optional<std::int64_t>>(_sharedBalance, {a, t},
                                                 [a, t] { return BalanceCalculator::sharedBalance(a->get(), t->get()); });
}

// A change of period recomputes from the rows already in memory without a new query; the ledger's
// type and text filter have no effect here.
Live<std::vector<DailyTotal>>& Scope::dailyTrend() {
    _check();
    auto* t = &allTransactions();
    auto* r = &dateRange();
    return _derived<std::vector<DailyTotal>>(_dailyTrend, {t, r}, [t, r] {
        const DateRange range = r->get();
        return ReportService::dailyTrend(t->get(), range.from, range.to);
    });
}

Live<std::vector<ReportBucket>>& Scope::byCategory() {
    _check();
    auto* t = &allTransactions();
    auto* c = &categories();
    auto* r = &dateRange();
    return _derived<std::vector<ReportBucket>>(_byCategory, {t, c, r}, [t, c, r] {
        const DateRange range = r->get();
        return ReportService::byCategory(t->get(), c->get(), range.from, range.to);
    });
}

Live<ReportSummary>& Scope::reportSummary() {
    _check();
    auto* t = &allTransactions();
    auto* r = &dateRange();
    return _derived<ReportSummary>(_reportSummary, {t, r}, [t, r] {
        const DateRange range = r->get();
        return ReportService::summary(t->get(), range.from, range.to);
    });
}

AiRepository& Scope::aiRepository() {
    _check();
    if (!_aiRepository) {
        _aiRepository = std::make_unique<AiRepository>(apiClient(), _options.scanSendTimeout, _options.scanReceiveTimeout);
    }
    return *_aiRepository;
}

ReceiptImageRepository& Scope::receiptImageRepository() {
    _check();
    if (!_receiptImages) {
        _receiptImages = std::make_unique<ReceiptImageRepository>(apiClient());
        _receiptImagesListener = std::make_unique<QObject>();
        auto* images = _receiptImages.get();
        AuthNotifier* notifier = &auth();
        // Another account's receipts must not show after a sign-out.
        QObject::connect(notifier, &AuthNotifier::changed, _receiptImagesListener.get(), [images, notifier] {
            if (!notifier->signedIn()) images->clear();
        });
    }
    return *_receiptImages;
}

namespace {

// Parameters by value: the scope may end while the image is on its way. Only the latest
// fetch of an entry (after an invalidation) sets it.
QCoro::Task<> fetchInto(std::shared_ptr<bool> alive, QPointer<LiveSignal> target, qulonglong mine,
                        QCoro::Task<std::optional<std::string>> fetch) {
    std::optional<std::string> bytes = co_await std::move(fetch);
    // The target is tested separately from the flag, and its counter has to match as well, since a
    // slower earlier answer could otherwise overwrite a newer image.
    if (!*alive || !target || target->property("generation").toULongLong() != mine) co_return;
    // The cast back is valid because _fetchImage, the one caller, passes an ImageLive. Setting
    // nullopt still makes the value ready, so "no image" differs from "not loaded yet".
    static_cast<ImageLive*>(target.data())->set(std::move(bytes));
}

}  // namespace

void Scope::_fetchImage(ImageLive* target, const std::string& ulid, bool thumb) {
    // An unset property reads as 0, so the first fetch gets 1. If an invalidation starts fetch 2
    // before fetch 1 answers, the late answer carries 1, finds 2 and is dropped.
    const qulonglong next = target->property("generation").toULongLong() + 1;
    target->setProperty("generation", QVariant::fromValue(next));
    ReceiptImageRepository& repository = receiptImageRepository();
    auto fetch = thumb ? repository.thumb(ulid) : repository.full(ulid);
    platform::async::detach(fetchInto(_alive, QPointer<LiveSignal>(target), next, std::move(fetch)), "receipt image");
}

ImageLive& Scope::_image(std::map<std::string, std::unique_ptr<ImageLive>>& family, const std::string& ulid, bool thumb) {
    _check();
    // The entry is made once per ulid and its fetch starts with it, so repeated calls share one
    // request. Even an empty result is kept until the image is invalidated.
    auto& slot = family[ulid];
    if (!slot) {
        slot = std::make_unique<ImageLive>();
        _fetchImage(slot.get(), ulid, thumb);
    }
    return *slot;
}

Live<std::optional<std::string>>& Scope::receiptThumb(const std::string& ulid) { return _image(_thumbs, ulid, true); }
Live<std::optional<std::string>>& Scope::receiptFull(const std::string& ulid) { return _image(_fulls, ulid, false); }

// Returns quietly after disposal, unlike the accessors. The repository is told first, so the
// fetches that follow reach it after the invalidation. Only images already requested are fetched
// again, and the old ones stay visible meanwhile.
void Scope::invalidateReceiptImages(const std::string& ulid) {
    if (_disposed) return;
    if (_receiptImages) _receiptImages->invalidate(ulid);
    if (auto it = _thumbs.find(ulid); it != _thumbs.end()) _fetchImage(it->second.get(), ulid, true);
    if (auto it = _fulls.find(ulid); it != _fulls.end()) _fetchImage(it->second.get(), ulid, false);
}

SharedStore& Scope::sharedStore() {
    _check();
    if (!_sharedStore) _sharedStore = std::make_unique<SharedStore>(database());
    return *_sharedStore;
}

SharedSyncService& Scope::sharedSyncService() {
    _check();
    if (!_sharedSync) {
        // Copied into both callbacks and from there into each task, so a pending cursor read or
        // write needs nothing from the service or the scope's members.
        const CursorPlace place{_alive, &database(), budgetPrefs()};
        _sharedSync = std::make_unique<SharedSyncService>(
            database(), apiClient(), [place] { return readCursor(place, kSharedCursorKey); },
            [place](std::string text) { return writeCursor(place, kSharedCursorKey, std::move(text)); });
    }
    return *_sharedSync;
}

SharedRepository& Scope::sharedRepository() {
    _check();
    if (!_sharedRepository) _sharedRepository = std::make_unique<SharedRepository>(database(), apiClient(), sharedSyncService());
    return *_sharedRepository;
}

SplitRepository& Scope::splitRepository() {
    _check();
    if (!_splitRepository) _splitRepository = std::make_unique<SplitRepository>(database(), apiClient());
    return *_splitRepository;
}

Live<std::vector<SharedGroupBundle>>& Scope::sharedGroups() {
    _check();
    if (!_sharedGroups) {
        _sharedGroups = std::make_unique<Stream<std::vector<SharedGroupBundle>>>();
        auto* target = _sharedGroups.get();
        target->attach(sharedStore().watchSharedGroups([target](const auto& rows) { target->set(rows); }));
    }
    return *_sharedGroups;
}

Live<std::optional<SharedGroupBundle>>& Scope::sharedGroup(const std::string& ulid) {
    _check();
    // One stream per ulid, kept until disposal. Map entries do not move, so the returned reference
    // stays valid while other groups are added.
    auto& slot = _sharedGroup[ulid];
    if (!slot) {
        slot = std::make_unique<Stream<std::optional<SharedGroupBundle>>>();
        auto* target = slot.get();
        target->attach(sharedStore().watchSharedGroup(ulid, [target](const auto& bundle) { target->set(bundle); }));
    }
    return *slot;
}

Live<std::vector<FriendView>>& Scope::friends() {
    _check();
    if (!_friends) _friends = std::make_unique<FriendsProvider>(sharedGroups());
    return *_friends;
}

Live<std::vector<SharedInviteRow>>& Scope::sharedInvites() {
    _check();
    if (!_sharedInvites) {
        _sharedInvites = std::make_unique<Stream<std::vector<SharedInviteRow>>>();
        auto* target = _sharedInvites.get();
        target->attach(sharedStore().watchSharedInvites([target](const auto& rows) { target->set(rows); }));
    }
    return *_sharedInvites;
}

Live<std::optional<std::string>>& Scope::selectedSharedGroup() {
    _check();
    // Starts with a value that says "none selected", so it is ready at once and get() returns
    // nullopt.
    if (!_selectedSharedGroup) _selectedSharedGroup = std::make_unique<Live<std::optional<std::string>>>(std::nullopt);
    return *_selectedSharedGroup;
}

SyncService& Scope::syncService() {
    _check();
    if (!_syncService) {
        const CursorPlace place{_alive, &database(), budgetPrefs()};
        std::weak_ptr<bool> alive = _alive;
        _syncService = std::make_unique<SyncService>(
            [this, alive](const std::string& ulid) {
                const auto living = alive.lock();
                if (living && *living) invalidateReceiptImages(ulid);
            },
            database(), apiClient(), [place] { return readCursor(place, kLedgerCursorKey); },
            [place](std::string text) { return writeCursor(place, kLedgerCursorKey, std::move(text)); });
    }
    return *_syncService;
}

platform::connectivity::Connectivity& Scope::connectivity() {
    _check();
    if (!_connectivity) {
        _connectivity = _options.connectivity ? _options.connectivity
                                              : std::make_shared<platform::connectivity::SystemConnectivity>();
    }
    return *_connectivity;
}

Live<std::int64_t>& Scope::dirtyCount() {
    _check();
    if (!_dirtyCount) {
        _dirtyCount = std::make_unique<Stream<std::int64_t>>();
        auto* target = _dirtyCount.get();
        target->attach(database().watchDirtyCount([target](std::int64_t count) { target->set(count); }));
    }
    return *_dirtyCount;
}

SyncNotifier& Scope::sync() {
    _check();
    if (!_sync) {
        SyncNotifier::Deps deps;
        // The runner gets plain pointers to these three, so they are created now and must outlive
        // it; dispose() therefore releases the runner first. The two sync services are created
        // when first needed.
        deps.auth = &auth();
        deps.connectivity = &connectivity();
        deps.dirtyCount = &dirtyCount();
        deps.ledgerSync = [this](std::string currency) { return syncService().sync(std::move(currency)); };
        deps.sharedSync = [this] { return sharedSyncService().sync(); };
        // Looks at the slots instead of the accessors, so cancelling does not create a service
        // that has never run.
        deps.cancel = [this] {
            if (_syncService) _syncService->cancel();
            if (_sharedSync) _sharedSync->cancel();
        };
        deps.currency = [this] { return settings().currency(); };
        // Shown only: a file from before the cursors moved into it still has its cursor in the
        // preferences until the first pull takes it over.
        deps.storedCursor = [db = &database(), prefs = budgetPrefs()](SyncNotifier::Deps::CursorListener onText) {
            // Hands the watch back as an untyped shared handle: it lives as long as the caller
            // keeps the handle, and the caller need not know its type.
            return std::static_pointer_cast<void>(std::make_shared<Watch<std::optional<std::string>>>(
                db->readSyncValueOnce(kLedgerCursorKey, [prefs, onText](const std::optional<std::string>& text) {
                    onText(text ? text : prefs->getString(kLedgerCursorKey));
                })));
        };
        _sync = std::make_unique<SyncNotifier>(std::move(deps), _embedConfig.syncInterval, _embedConfig.embedded,
                                               _options.syncDebounce);
    }
    return *_sync;
}

// Has no disposed check because the opener uses nothing of the scope: it takes a copy of
// launchLink. An empty one selects the desktop's handler.
LinkOpener Scope::linkOpener() { return makeLinkOpener(_options.launchLink); }

}  // namespace budget

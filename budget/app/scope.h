#pragma once
// The budget app's state container: it makes every budget service on first use and
// owns it until dispose(). Alone it uses its own database, token store, client and
// preferences; the workspace replaces five of them through Overrides.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "budget/app/ai.h"
#include "budget/app/auth.h"
#include "budget/app/budget_prefs.h"
#include "budget/app/embed_config.h"
#include "budget/app/env.h"
#include "budget/app/filters.h"
#include "budget/app/live.h"
#include "budget/app/settings.h"
#include "budget/app/sync.h"
#include "budget/data/local/app_database.h"
#include "budget/data/local/shared_store.h"
#include "budget/data/repositories/account_repository.h"
#include "budget/data/repositories/category_repository.h"
#include "budget/data/repositories/shared_repository.h"
#include "budget/data/repositories/split_repository.h"
#include "budget/data/repositories/transaction_repository.h"
#include "budget/data/sync/shared_sync_service.h"
#include "budget/data/sync/sync_service.h"
#include "budget/domain/balance_calculator.h"
#include "budget/domain/report_service.h"
#include "budget/features/shared/friends.h"
#include "platform/connectivity/connectivity.h"

namespace platform::prefs {
class Prefs;
}

namespace budget {

// Reading the preferences store when the starter gave none.
class UnimplementedError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

inline constexpr char kPreferencesMissingMessage[] = "sharedPreferencesProvider must be overridden";

class Scope {
public:
    // What a host replaces; an empty slot keeps the standalone default.
    struct Overrides {
        std::optional<EmbedConfig> embedConfig;
        // Not owned and never closed by the scope.
        AppDatabase* database = nullptr;
        std::shared_ptr<BudgetPrefs> budgetPrefs;
        std::shared_ptr<TokenStore> tokenStore;
        std::shared_ptr<ApiClient> apiClient;
    };

    // What the starter gives and what tests shorten.
    struct Options {
        // The standalone preferences store (not owned); none: reading it fails.
        platform::prefs::Prefs* sharedPreferences = nullptr;
        // Folder of the standalone database; empty: the user's documents folder.
        std::string documentsFolder;
        // None: the platform's connectivity, made on first use.
        std::shared_ptr<platform::connectivity::Connectivity> connectivity;
        std::chrono::milliseconds syncDebounce = SyncNotifier::kDebounce;
        std::chrono::milliseconds scanSendTimeout = AiRepository::kScanSendTimeout;
        std::chrono::milliseconds scanReceiveTimeout = AiRepository::kScanReceiveTimeout;
        std::string locale = kBudgetLocale;
        // What opens a link (default: the desktop's URL handler).
        std::function<bool(const std::string&)> launchLink;
    };

    Scope();
    explicit Scope(Overrides overrides);
    Scope(Overrides overrides, Options options);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // Stops timers and watches, runs the disposal hooks, drops every service and closes
    // a database the scope opened itself. Nothing may be read afterwards.
    void dispose();
    bool disposed() const { return _disposed; }
    // Clear once disposed, and gone with the scope: a task that holds it tells the scope it
    // began on from a later one, even one made at the same address.
    std::weak_ptr<const bool> aliveToken() const { return _alive; }
    // Run by dispose(), last added first.
    void addDisposer(std::function<void()> hook);

    // The five replaceable providers.
    const EmbedConfig& embedConfig() const { return _embedConfig; }
    AppDatabase& database();
    std::shared_ptr<BudgetPrefs> budgetPrefs();
    std::shared_ptr<TokenStore> tokenStore();
    std::shared_ptr<ApiClient> apiClient();
    // Throws UnimplementedError "sharedPreferencesProvider must be overridden" without one.
    platform::prefs::Prefs& sharedPreferences();

    // Sign-in and settings.
    AuthRepository& authRepository();
    AuthNotifier& auth();
    SettingsNotifier& settings();
    std::string currency() { return settings().currency(); }

    // Ledger.
    AccountRepository& accountRepository();
    CategoryRepository& categoryRepository();
    TransactionRepository& transactionRepository();
    Live<std::vector<AccountRow>>& accounts();
    Live<std::vector<CategoryRow>>& categories();
    Live<std::vector<TransactionRow>>& allTransactions();
    Live<std::map<std::string, std::vector<TransactionItemRow>>>& itemsByTransaction();
    // The ledger list: the range and the filter (an empty query as none).
    Live<std::vector<TransactionRow>>& transactions();
    Live<TxnFilter>& txnFilter();
    Live<DateRange>& dateRange();
    Live<std::map<std::string, AccountRow>>& accountByUlid();
    Live<std::map<std::string, CategoryRow>>& categoryByUlid();
    Live<BalanceMap>& balances();
    Live<std::int64_t>& inFolios();
    Live<std::optional<std::int64_t>>& sharedBalance();
    Live<std::vector<DailyTotal>>& dailyTrend();
    Live<std::vector<ReportBucket>>& byCategory();
    Live<ReportSummary>& reportSummary();

    // Receipts and AI.
    AiRepository& aiRepository();
    ReceiptImageRepository& receiptImageRepository();
    // Fetched on first read and kept until invalidated or the scope ends.
    Live<std::optional<std::string>>& receiptThumb(const std::string& ulid);
    Live<std::optional<std::string>>& receiptFull(const std::string& ulid);
    // Drops the transaction's cached images and fetches the ones still shown again.
    void invalidateReceiptImages(const std::string& ulid);

    // Shared groups.
    SharedStore& sharedStore();
    SharedSyncService& sharedSyncService();
    SharedRepository& sharedRepository();
    SplitRepository& splitRepository();
    Live<std::vector<SharedGroupBundle>>& sharedGroups();
    Live<std::optional<SharedGroupBundle>>& sharedGroup(const std::string& ulid);
    Live<std::vector<SharedInviteRow>>& sharedInvites();
    Live<std::optional<std::string>>& selectedSharedGroup();
    // The friends of the pair groups, rebuilt whenever the groups change; empty while they load.
    Live<std::vector<FriendView>>& friends();

    // Sync.
    SyncService& syncService();
    platform::connectivity::Connectivity& connectivity();
    Live<std::int64_t>& dirtyCount();
    SyncNotifier& sync();

    LinkOpener linkOpener();

    // Whether a service was made (tests check that nothing is made before first use).
    bool madeApiClient() const { return static_cast<bool>(_apiClient); }
    bool madeDatabase() const { return _database != nullptr; }
    bool madeSync() const { return static_cast<bool>(_sync); }

private:
    template <class T>
    Live<T>& _derived(std::unique_ptr<Derived<T>>& slot, std::vector<LiveSignal*> inputs, std::function<T()> compute);
    void _check() const;
    Live<std::optional<std::string>>& _image(std::map<std::string, std::unique_ptr<Live<std::optional<std::string>>>>& family,
                                             const std::string& ulid, bool thumb);
    void _fetchImage(Live<std::optional<std::string>>* target, const std::string& ulid, bool thumb);
    void _restartTransactions();

    Overrides _overrides;
    Options _options;
    EmbedConfig _embedConfig;
    bool _disposed = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::vector<std::function<void()>> _disposers;

    std::unique_ptr<AppDatabase> _ownDatabase;
    AppDatabase* _database = nullptr;
    std::shared_ptr<BudgetPrefs> _budgetPrefs;
    std::shared_ptr<TokenStore> _tokenStore;
    std::shared_ptr<ApiClient> _apiClient;
    std::unique_ptr<AuthRepository> _authRepository;
    std::unique_ptr<AuthNotifier> _auth;
    std::unique_ptr<SettingsNotifier> _settings;

    std::unique_ptr<AccountRepository> _accountRepository;
    std::unique_ptr<CategoryRepository> _categoryRepository;
    std::unique_ptr<TransactionRepository> _transactionRepository;
    std::unique_ptr<Stream<std::vector<AccountRow>>> _accounts;
    std::unique_ptr<Stream<std::vector<CategoryRow>>> _categories;
    std::unique_ptr<Stream<std::vector<TransactionRow>>> _allTransactions;
    std::unique_ptr<Stream<std::vector<TransactionItemRow>>> _allItems;
    std::unique_ptr<Derived<std::map<std::string, std::vector<TransactionItemRow>>>> _itemsByTransaction;
    std::unique_ptr<Stream<std::vector<TransactionRow>>> _transactions;
    std::unique_ptr<Live<TxnFilter>> _txnFilter;
    std::unique_ptr<Live<DateRange>> _dateRange;
    std::unique_ptr<Derived<std::map<std::string, AccountRow>>> _accountByUlid;
    std::unique_ptr<Derived<std::map<std::string, CategoryRow>>> _categoryByUlid;
    std::unique_ptr<Derived<BalanceMap>> _balances;
    std::unique_ptr<Derived<std::int64_t>> _inFolios;
    std::unique_ptr<Derived<std::optional<std::int64_t>>> _sharedBalance;
    std::unique_ptr<Derived<std::vector<DailyTotal>>> _dailyTrend;
    std::unique_ptr<Derived<std::vector<ReportBucket>>> _byCategory;
    std::unique_ptr<Derived<ReportSummary>> _reportSummary;

    std::unique_ptr<AiRepository> _aiRepository;
    std::unique_ptr<ReceiptImageRepository> _receiptImages;
    std::unique_ptr<QObject> _receiptImagesListener;
    std::map<std::string, std::unique_ptr<Live<std::optional<std::string>>>> _thumbs;
    std::map<std::string, std::unique_ptr<Live<std::optional<std::string>>>> _fulls;

    std::unique_ptr<SharedStore> _sharedStore;
    std::unique_ptr<SharedSyncService> _sharedSync;
    std::unique_ptr<SharedRepository> _sharedRepository;
    std::unique_ptr<SplitRepository> _splitRepository;
    std::unique_ptr<Stream<std::vector<SharedGroupBundle>>> _sharedGroups;
    std::map<std::string, std::unique_ptr<Stream<std::optional<SharedGroupBundle>>>> _sharedGroup;
    std::unique_ptr<Stream<std::vector<SharedInviteRow>>> _sharedInvites;
    std::unique_ptr<Live<std::optional<std::string>>> _selectedSharedGroup;
    std::unique_ptr<FriendsProvider> _friends;

    std::unique_ptr<SyncService> _syncService;
    std::shared_ptr<platform::connectivity::Connectivity> _connectivity;
    std::unique_ptr<Stream<std::int64_t>> _dirtyCount;
    std::unique_ptr<SyncNotifier> _sync;
};

}  // namespace budget

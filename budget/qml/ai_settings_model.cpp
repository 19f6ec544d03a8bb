/*
 * Keeps the AI settings form in step with the server. Each public action that needs the server
 * looks up the app's scope, gives up when there is none or it is disposed, and detaches a
 * coroutine that waits for the repository and writes the outcome back through a QPointer. An
 * answer goes through _apply, which refills the form as a whole; a refusal leaves the fields and
 * sets an error or message text. Hints and field visibility are worked out on demand from _data
 * and the chosen provider, so one changed signal refreshes them. save and removeKey do not start
 * while _busy is set.
 */
#include "budget/qml/ai_settings_model.h"

#include "budget/app/scope.h"
#include "budget/features/settings/ai_settings_view.h"
#include "platform/async/detach.h"

namespace budget {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The model can be destroyed while a request is pending, so these coroutines hold it by QPointer
// and test it after a wait before touching a member.
struct AiSettingsTasks {
    static QCoro::Task<> load(QPointer<AiSettingsModel> self, Scope* scope) {
        std::optional<AiSettingsPayload> payload;
        std::optional<QString> failure;
        try {
            payload = co_await scope->aiRepository().settings();
        } catch (const ApiException& e) {
            failure = qs(e.message());
        }
        if (!self) co_return;
        if (payload) {
            self->_apply(*payload);
        } else if (failure) {
            // Settings from an earlier load stay in the form. When there are none, this text is
            // what turns loading() to false.
            self->_loadError = *failure;
        }
        emit self->changed();
    }

    // A key of none means that nothing was typed. The strings are taken by value, so the coroutine
    // still owns them after the caller has returned.
    static QCoro::Task<> save(QPointer<AiSettingsModel> self, Scope* scope, std::optional<std::string> key,
                              std::string baseUrl, bool enabled, std::string model, std::string provider, bool thenTest) {
        std::optional<AiSettingsPayload> payload;
        QString message;
        bool ok = false;
        try {
            AiSettingsPayload saved = co_await scope->aiRepository().updateSettings(std::move(key), baseUrl, enabled,
                                                                                    model, provider);
            if (thenTest) {
                // The update has been answered by now; with no model left to show a result, the
                // test is not started.
                if (!self) co_return;
                const AiTestResult result = co_await scope->aiRepository().testSettings();
                // A test that ran and failed is an answer too, not an exception: its data still
                // refills the form and empties the key field, while ok is false.
                payload = result.data;
                message = qs(result.message);
                ok = result.ok;
            } else {
                payload = std::move(saved);
                message = qs(aiSavedMessage(enabled));
                ok = true;
            }
        } catch (const ApiException& e) {
            message = qs(e.firstError());
            ok = false;
        } catch (...) {
            // Other exceptions are passed on, but _busy is cleared first, or every later save and
            // removeKey would return at once.
            if (self) {
                self->_busy = false;
                emit self->changed();
            }
            throw;
        }
        if (!self) co_return;
        // A refusal keeps what the user typed; an answer replaces the form.
        if (payload) self->_apply(*payload);
        self->_message = message;
        self->_ok = ok;
        self->_busy = false;
        emit self->changed();
    }

    static QCoro::Task<> removeKey(QPointer<AiSettingsModel> self, Scope* scope) {
        std::optional<AiSettingsPayload> payload;
        QString message;
        try {
            payload = co_await scope->aiRepository().deleteKey();
            message = QStringLiteral("Key removed.");
        } catch (const ApiException& e) {
            message = qs(e.message());
        }
        if (!self) co_return;
        if (payload) self->_apply(*payload);
        self->_message = message;
        // The catch branch leaves the payload empty, so a refusal gives false here and has kept
        // the form.
        self->_ok = payload.has_value();
        self->_busy = false;
        emit self->changed();
    }
};

AiSettingsModel::AiSettingsModel(QObject* parent) : QObject(parent) {}

void AiSettingsModel::setApp(BudgetAppModel* app) {
    if (_app == app) return;
    _app = app;
    emit appChanged();
    // With a null app this returns without a request, and the values already shown stay.
    load();
}

void AiSettingsModel::load() {
    Scope* scope = _app ? _app->scope() : nullptr;
    if (!scope || scope->disposed()) return;
    platform::async::detach(AiSettingsTasks::load(QPointer<AiSettingsModel>(this), scope), "ai settings load");
}

// Drops unsaved edits; a missing model or base address becomes an empty text. Emits nothing, so
// the caller signals changed once, after setting its own fields.
void AiSettingsModel::_apply(const AiSettingsPayload& payload) {
    _data = payload;
    _loadError.clear();
    _useOwn = payload.settings.enabled;
    _provider = qs(payload.settings.provider);
    _model = qs(payload.settings.model.value_or(""));
    _baseUrl = qs(payload.settings.baseUrl.value_or(""));
    _key.clear();
    _baseUrlError.clear();
}

// Null until settings have arrived, so callers test the result or hand the null on to the hint
// functions.
const AiProviderOption* AiSettingsModel::_option() const {
    return _data ? selectedAiOption(*_data, _provider.toStdString()) : nullptr;
}

QString AiSettingsModel::intro() const { return _data ? qs(aiIntro(*_data)) : QString(); }
QString AiSettingsModel::chip() const { return _data ? qs(aiChip(*_data)) : QString(); }

// Returning on an equal value keeps a two-way QML binding from signalling in circles; the other
// property setters do the same.
void AiSettingsModel::setUseOwn(bool v) {
    if (_useOwn == v) return;
    _useOwn = v;
    emit changed();
}

QVariantList AiSettingsModel::providers() const {
    QVariantList out;
    if (_data) {
        for (const AiProviderOption& o : _data->providers) out.push_back(QVariantMap{{"id", qs(o.id)}, {"label", qs(o.label)}});
    }
    return out;
}

// The first match wins: with the ids a and b and _provider b the result is 1. Before the first
// load it is -1.
int AiSettingsModel::providerIndex() const {
    if (!_data) return -1;
    for (std::size_t i = 0; i < _data->providers.size(); ++i) {
        if (qs(_data->providers[i].id) == _provider) return static_cast<int>(i);
    }
    return -1;
}

void AiSettingsModel::setModel(const QString& v) {
    if (_model == v) return;
    _model = v;
    emit changed();
}

void AiSettingsModel::setBaseUrl(const QString& v) {
    if (_baseUrl == v) return;
    _baseUrl = v;
    // The problem was found in the old text; save() checks the new one.
    _baseUrlError.clear();
    emit changed();
}

void AiSettingsModel::setKey(const QString& v) {
    if (_key == v) return;
    _key = v;
    emit changed();
}

void AiSettingsModel::setShowKey(bool v) {
    if (_showKey == v) return;
    _showKey = v;
    emit changed();
}

QString AiSettingsModel::modelHint() const { return qs(aiModelHint(_option())); }
bool AiSettingsModel::showBaseUrl() const { return _option() && _option()->customBaseUrl; }
// For a found option exactly one of this and showLocalNote() is true; without an option both are
// false.
bool AiSettingsModel::showKeyField() const { return _option() && _option()->id != "local"; }
bool AiSettingsModel::showLocalNote() const { return _option() && _option()->id == "local"; }
QString AiSettingsModel::keyHint() const { return _data ? qs(aiKeyHint(_data->settings, _option())) : QString(); }
QString AiSettingsModel::keyNote() const { return _data ? qs(aiKeyNote(_data->settings, _option())) : QString(); }
QString AiSettingsModel::lastTest() const { return _data ? qs(aiLastTestLine(_data->settings)) : QString(); }

// There is no check for an equal id, so choosing the current provider again also empties these
// fields.
void AiSettingsModel::chooseProvider(const QString& id) {
    _provider = id;
    _model.clear();
    _baseUrl.clear();
    _baseUrlError.clear();
    _message.reset();
    emit changed();
}

void AiSettingsModel::save(bool thenTest) {
    Scope* scope = _app ? _app->scope() : nullptr;
    if (_busy || !scope || scope->disposed()) return;
    const QString typedKey = _key.trimmed();
    std::optional<std::string> key;
    // Blanks alone count as no key: " abc " is sent as "abc", "  " as none.
    if (!typedKey.isEmpty()) key = typedKey.toStdString();
    const std::string baseUrl = _baseUrl.trimmed().toStdString();
    // The server sends the key to this address: nothing goes out until it is safe.
    if (auto problem = aiBaseUrlProblem(baseUrl, key.has_value() || keySaved())) {
        _baseUrlError = qs(*problem);
        emit changed();
        return;
    }
    // Set before the task starts: a task that finished without waiting would otherwise have its
    // cleared flag overwritten.
    _busy = true;
    _message.reset();
    emit changed();
    platform::async::detach(AiSettingsTasks::save(QPointer<AiSettingsModel>(this), scope, std::move(key),
                                                  baseUrl, _useOwn,
                                                  _model.trimmed().toStdString(), _provider.toStdString(), thenTest),
                            "ai settings save");
}

void AiSettingsModel::removeKey() {
    Scope* scope = _app ? _app->scope() : nullptr;
    if (_busy || !scope || scope->disposed()) return;
    _busy = true;
    emit changed();
    platform::async::detach(AiSettingsTasks::removeKey(QPointer<AiSettingsModel>(this), scope), "ai key removal");
}

}  // namespace budget

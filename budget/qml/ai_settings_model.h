#pragma once
// The AI settings screen: loads the server's settings, shows the form for the chosen
// provider, saves (and tests), and removes a saved key. Every answer replaces the form,
// so a typed key is never kept; the key never reaches a log or a message.

#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "budget/app/ai.h"
#include "budget/qml/budget_app_model.h"

namespace budget {

class AiSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(QString intro READ intro NOTIFY changed)
    Q_PROPERTY(QString chip READ chip NOTIFY changed)
    Q_PROPERTY(bool useOwn READ useOwn WRITE setUseOwn NOTIFY changed)
    // [{id, label}] in the server's order.
    Q_PROPERTY(QVariantList providers READ providers NOTIFY changed)
    // Index of the provider field's option in `providers`; -1 when none has that id.
    Q_PROPERTY(int providerIndex READ providerIndex NOTIFY changed)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY changed)
    Q_PROPERTY(QString baseUrl READ baseUrl WRITE setBaseUrl NOTIFY changed)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY changed)
    Q_PROPERTY(bool showKey READ showKey WRITE setShowKey NOTIFY changed)
    Q_PROPERTY(QString modelHint READ modelHint NOTIFY changed)
    Q_PROPERTY(bool showBaseUrl READ showBaseUrl NOTIFY changed)
    Q_PROPERTY(QString baseUrlError READ baseUrlError NOTIFY changed)
    Q_PROPERTY(bool showKeyField READ showKeyField NOTIFY changed)
    Q_PROPERTY(bool keySaved READ keySaved NOTIFY changed)
    Q_PROPERTY(QString keyHint READ keyHint NOTIFY changed)
    Q_PROPERTY(QString keyNote READ keyNote NOTIFY changed)
    Q_PROPERTY(bool showLocalNote READ showLocalNote NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool ok READ ok NOTIFY changed)
    Q_PROPERTY(QString lastTest READ lastTest NOTIFY changed)

public:
    explicit AiSettingsModel(QObject* parent = nullptr);

    BudgetAppModel* app() const { return _app; }
    void setApp(BudgetAppModel* app);

    bool loading() const { return !_data && _loadError.isEmpty(); }
    QString loadError() const { return _loadError; }
    QString intro() const;
    QString chip() const;
    bool useOwn() const { return _useOwn; }
    void setUseOwn(bool v);
    QVariantList providers() const;
    int providerIndex() const;
    QString model() const { return _model; }
    void setModel(const QString& v);
    QString baseUrl() const { return _baseUrl; }
    void setBaseUrl(const QString& v);
    QString key() const { return _key; }
    void setKey(const QString& v);
    bool showKey() const { return _showKey; }
    void setShowKey(bool v);
    QString modelHint() const;
    bool showBaseUrl() const;
    QString baseUrlError() const { return _baseUrlError; }
    bool showKeyField() const;
    bool keySaved() const { return _data && _data->settings.apiKeySet; }
    QString keyHint() const;
    QString keyNote() const;
    bool showLocalNote() const;
    bool busy() const { return _busy; }
    QString message() const { return _message ? *_message : QString(); }
    bool ok() const { return _ok; }
    QString lastTest() const;
    QString provider() const { return _provider; }

    Q_INVOKABLE void load();
    // Sets the provider and clears the model, the base address and the result line.
    Q_INVOKABLE void chooseProvider(const QString& id);
    Q_INVOKABLE void save(bool thenTest);
    // After its dialog answered yes.
    Q_INVOKABLE void removeKey();

signals:
    void appChanged();
    void changed();

private:
    friend struct AiSettingsTasks;
    void _apply(const AiSettingsPayload& payload);
    const AiProviderOption* _option() const;

    QPointer<BudgetAppModel> _app;
    std::optional<AiSettingsPayload> _data;
    QString _loadError;
    bool _useOwn = false;
    QString _provider = QStringLiteral("gemini");
    QString _model;
    QString _baseUrl;
    QString _key;
    bool _showKey = false;
    bool _busy = false;
    std::optional<QString> _message;
    bool _ok = false;
    QString _baseUrlError;
};

}  // namespace budget

#include "budget/features/settings/ai_settings_view.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace budget {

const AiProviderOption* selectedAiOption(const AiSettingsPayload& payload, const std::string& provider) {
    for (const AiProviderOption& option : payload.providers) {
        if (option.id == provider) return &option;
    }
    return payload.providers.empty() ? nullptr : &payload.providers.front();
}

std::string aiModelHint(const AiProviderOption* option) {
    return option && !option->defaultModel.empty() ? option->defaultModel : "model id";
}

std::string aiKeyHint(const AiSettings& settings, const AiProviderOption* option) {
    if (settings.apiKeySet) return "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022 (saved \u2014 leave blank to keep)";
    if (option && !option->keyHint.empty()) return option->keyHint;
    return "API key";
}

std::string aiKeyNote(const AiSettings& settings, const AiProviderOption* option) {
    if (settings.apiKeySet) return "A key is saved (encrypted on the server; it is never shown again).";
    if (option && option->needsKey) return "No key saved yet.";
    return "Optional for local servers.";
}

std::string aiIntro(const AiSettingsPayload& payload) {
    std::string out = "Photograph a bill when adding an expense and the amount, date, shop and items are filled in. "
                      "By default it runs on " +
                      payload.appProvider.label;
    const std::string& model = payload.appProvider.model;
    if (!model.empty() && model != "none") out += " (" + model + ")";
    return out + ".";
}

std::string aiChip(const AiSettingsPayload& payload) {
    return payload.active.source == "user" ? "Your own key" : "Built-in";
}

std::string aiLastTestLine(const AiSettings& settings) {
    if (!settings.lastTestedAt) return {};
    return settings.lastTestOk.value_or(false) ? "Last test succeeded." : "Last test failed.";
}

std::string aiSavedMessage(bool useOwn) {
    return useOwn ? "Saved \u2014 scans now use your own AI." : "Saved \u2014 scans use the built-in AI.";
}

std::optional<std::string> aiBaseUrlProblem(const std::string& baseUrl, bool withKey) {
    const QString text = QString::fromStdString(baseUrl).trimmed();
    if (text.isEmpty()) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) {
        return std::string("Enter a full web address, like https://api.example.com/v1.");
    }
    if (withKey && scheme != "https") return std::string("Use an https:// address: your API key is sent there.");
    return std::nullopt;
}

}  // namespace budget

#include "hub/src/theme/hub_tokens.h"

#include <charconv>
#include <string>

namespace hub {

namespace {

// "12px" (blanks around allowed) → 12; a bare number, another unit or "1.2.3px" → fallback.
double px(const nlohmann::json& value, double fallback) {
    if (!value.is_string()) return fallback;
    // Blanks, digits and dots, "px", blanks; scanned by hand so any length is safe.
    std::string_view text = value.get_ref<const std::string&>();
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (!text.ends_with("px")) return fallback;
    const std::string_view number = text.substr(0, text.size() - 2);
    if (number.empty() || number.find_first_not_of("0123456789.") != std::string_view::npos) return fallback;
    double v = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    if (ec != std::errc() || end != number.data() + number.size()) return fallback;
    return v;
}

const nlohmann::json* objectAt(const nlohmann::json& in, const char* key) {
    auto it = in.find(key);
    return it != in.end() && it->is_object() ? &*it : nullptr;
}

}  // namespace

const HubTokens& HubTokens::builtIn() {
    static const HubTokens tokens;
    return tokens;
}

std::optional<HubTokens> HubTokens::fromDocument(const nlohmann::json& document) {
    if (!document.is_object()) return std::nullopt;
    const nlohmann::json* doc = &document;
    if (auto* data = objectAt(*doc, "data")) doc = data;
    if (auto* tokens = objectAt(*doc, "tokens")) doc = tokens;
    const auto* light = objectAt(*doc, "light");
    const auto* dark = objectAt(*doc, "dark");
    if (!light || !dark) return std::nullopt;
    try {
        if (!parseCssColor(tokenText(*light, "primary")) || !parseCssColor(tokenText(*light, "background"))) {
            return std::nullopt;
        }
        static const nlohmann::json noMetrics = nlohmann::json::object();
        const auto* metricsPtr = objectAt(*doc, "metrics");
        const auto& metrics = metricsPtr ? *metricsPtr : noMetrics;
        HubTokens out;
        out.light = HubPalette::fromTokens(*light, false);
        out.dark = HubPalette::fromTokens(*dark, true);
        out.radius = px(metrics.value("radius", nlohmann::json()), 18);
        out.radiusLg = px(metrics.value("radius-lg", nlohmann::json()), 24);
        return out;
    } catch (const nlohmann::json::exception&) {
        // A colour token of the wrong type makes the document unusable.
        return std::nullopt;
    }
}

}  // namespace hub

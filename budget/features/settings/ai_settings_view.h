#pragma once
// The AI settings screen's texts and checks as plain values: which provider option is
// selected, the field hints and notes, the result line, and the check that keeps an API
// key from going to an address that is not a secure web address.

#include <optional>
#include <string>

#include "budget/app/ai.h"

namespace budget {

// The option whose id is `provider`, else the first, else none.
const AiProviderOption* selectedAiOption(const AiSettingsPayload& payload, const std::string& provider);

std::string aiModelHint(const AiProviderOption* option);
std::string aiKeyHint(const AiSettings& settings, const AiProviderOption* option);
std::string aiKeyNote(const AiSettings& settings, const AiProviderOption* option);
std::string aiIntro(const AiSettingsPayload& payload);
std::string aiChip(const AiSettingsPayload& payload);
// "Last test succeeded." / "Last test failed." after a test; empty before any.
std::string aiLastTestLine(const AiSettings& settings);
std::string aiSavedMessage(bool useOwn);

// The server sends the user's key to this address, so it must be an absolute http(s)
// address with a host, and https while a key is typed or saved. Empty is fine (the
// provider's own address). Answers the inline error, or none.
std::optional<std::string> aiBaseUrlProblem(const std::string& baseUrl, bool withKey);

}  // namespace budget

/*
 * Reads an optional embed config, whose mere presence means the app is embedded.
 */
#include "notes/core/embed_config.h"

namespace notes {

std::string prefsPrefix(const std::optional<EmbedConfig>& config) {
    return config ? config->prefsPrefix : std::string();
}

bool isEmbedded(const std::optional<EmbedConfig>& config) { return config.has_value(); }

}  // namespace notes

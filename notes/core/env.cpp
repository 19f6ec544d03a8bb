#include "notes/core/env.h"

namespace notes {

std::string Env::accountUrl() const {
    std::string base = identityUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/account";
}

}  // namespace notes

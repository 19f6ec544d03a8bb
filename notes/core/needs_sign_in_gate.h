#pragma once
// Turns the many "session expired" signals of one broken session into one call to the host.

#include <functional>

namespace notes {

class NeedsSignInGate {
public:
    explicit NeedsSignInGate(std::function<void()> onNeedsSignIn);

    // Calls the host unless it was already called since the last reset.
    void fire();
    // Arms the gate again (after a new sign-in or a successful request).
    void reset();

    bool fired() const { return _fired; }

private:
    std::function<void()> _onNeedsSignIn;
    bool _fired = false;
};

}  // namespace notes

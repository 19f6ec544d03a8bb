/*
 * Runs UnixSocketTransport against a fake service listening in a temporary folder, and checks
 * which socket path a pipe name leads to and when the transport refuses to use it. The path tests
 * only compute names and open nothing. The refusal test changes the folder's mode or the owners
 * involved once the service is up, then looks at the service's own counters to see whether a
 * connection was made.
 */
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pipe/unix_socket_transport.h"
#include "testkit/fake_focus_service.h"
#include "testkit/temp_dir.h"

using namespace platform::pipe;
using testkit::FakeFocusService;
using std::chrono::milliseconds;

namespace {

const std::string kPipe = R"(\\.\pipe\focus)";
const std::string kRequest = R"({"id":1,"method":"status.get","params":null})";

UnixSocketOptions optionsIn(const std::string& folder) {
    UnixSocketOptions options;
    options.runtimeDir = folder;
    return options;
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : _name(name) {
        // The old value is copied before the change, since setenv and unsetenv may invalidate the
        // pointer getenv returned.
        if (const char* old = std::getenv(name)) _old = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // A variable that was not set before is cleared again rather than left as an empty string.
    ~ScopedEnv() { _old ? ::setenv(_name, _old->c_str(), 1) : ::unsetenv(_name); }

private:
    // Only the pointer is kept, so the name must outlive the scope; the callers here pass
    // literals.
    const char* _name;
    std::optional<std::string> _old;
};

}  // namespace

TEST(UnixSocketTransport, SocketLivesInTheRuntimeFolder) {
    const std::string uid = std::to_string(::geteuid());
    {
        ScopedEnv env("XDG_RUNTIME_DIR", "/run/user/77");
        UnixSocketTransport transport;
        EXPECT_EQ(transport.socketPath(kPipe), "/run/user/77/focus");
        EXPECT_EQ(transport.socketPath(R"(\\host\pipe\focus)"), std::nullopt);
        EXPECT_EQ(transport.socketPath(R"(\\.\pipe\..)"), std::nullopt);
    }
    // Unset, empty and relative values all fall back to /tmp, where the user id in the name keeps
    // users apart: user 1000 gets /tmp/focus-1000. The cast gives the list one element type, which
    // a bare nullptr would prevent.
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        ScopedEnv env("XDG_RUNTIME_DIR", unusable);
        EXPECT_EQ(UnixSocketTransport().socketPath(kPipe), "/tmp/focus-" + uid);
    }
    UnixSocketTransport explicitFolder(optionsIn("/srv/sockets"));
    EXPECT_EQ(explicitFolder.socketPath(kPipe), "/srv/sockets/focus");
}

// The socket is used only where nobody else could have put it or could swap it; otherwise
// not even a connection is made.
TEST(UnixSocketTransport, RefusesAFolderOthersControl) {
    const uid_t stranger = 4242;
    struct Case {
        const char* name;
        mode_t folderMode;
        bool trustFolderOwner;
        bool foreignSocket;
        bool used;
    };
    // In a sticky folder a user cannot delete or rename another user's file, so 01777 can pass
    // where 0777 is refused. Anyone can still create a file there, so the owner of the socket
    // decides the last two cases.
    const Case cases[] = {
        {"private folder", 0700, true, false, true},
        {"folder of another user", 0700, false, false, false},
        {"folder writable by others", 0777, true, false, false},
        {"folder writable by its group", 0770, true, false, false},
        {"shared sticky folder, own socket", 01777, true, false, true},
        {"shared sticky folder, socket of another user", 01777, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempDir dir;
        FakeFocusService service(dir.file("focus"));
        service.on("status.get", FakeFocusService::Reply::ok({{"state", "idle"}}));
        // Without root the handover fails and only this case is skipped. The folder's mode has not
        // been changed yet, so there is nothing to put back.
        if (c.foreignSocket && ::lchown(dir.file("focus").c_str(), stranger, stranger) != 0) {
            std::cerr << "skipped \"" << c.name << "\": handing a file to another user needs root\n";
            continue;
        }
        ASSERT_EQ(::chmod(dir.path().c_str(), c.folderMode), 0);
        UnixSocketOptions options = optionsIn(dir.path());
        // Naming the stranger as the sole trusted owner makes the test's own folder count as
        // foreign, which needs no root.
        if (!c.trustFolderOwner) options.trustedOwners = {stranger};
        UnixSocketTransport transport(options);

        if (c.used) {
            const std::string line = transport.roundTrip(kPipe, kRequest, milliseconds(10000));
            EXPECT_EQ(nlohmann::json::parse(line)["data"]["state"], "idle");
            EXPECT_EQ(service.rawRequests(), std::vector<std::string>{kRequest});
        } else {
            try {
                transport.roundTrip(kPipe, kRequest, milliseconds(10000));
                ADD_FAILURE() << "expected a refusal";
            } catch (const PipeError& error) {
                EXPECT_EQ(error.failure(), PipeFailure::Refused);
            }
            // The refused call made no connection: a trusted call afterwards is the first.
            ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
            if (c.foreignSocket) {
                // The socket must be handed back first, or the trusted call below could be refused
                // for its owner too.
                ASSERT_EQ(::lchown(dir.file("focus").c_str(), ::geteuid(), ::getegid()), 0);
            }
            UnixSocketTransport(optionsIn(dir.path())).roundTrip(kPipe, kRequest, milliseconds(10000));
            // The service has counted since before the refused call, so a connection made by that
            // call would give 2 here.
            EXPECT_EQ(service.accepted(), 1);
            EXPECT_EQ(service.rawRequests().size(), 1u);
        }
        ::chmod(dir.path().c_str(), 0700);
    }
}

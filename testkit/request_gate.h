#pragma once
// A function a fake server runs on its own thread before it acts on a request: a test may
// hold the request there while it ends the caller's owner.

#include <functional>

#include "testkit/fake_server.h"

namespace testkit {

// None removes it.
void setRequestGate(FakeServer& server, std::function<void(const RecordedRequest&)> gate);

}  // namespace testkit

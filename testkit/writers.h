#pragma once
// Programs that a test starts in a child process of its own test binary, to cut short with
// SIGKILL (testkit/killed_writer.h): each is registered by name from the test file that
// starts it, and the test entry runs it instead of the tests when the command line reads
// `--writer NAME ARGS…`.

#include <optional>
#include <string>
#include <vector>

namespace testkit {

// Runs in the child with a Qt application made; answers its exit code.
using WriterMain = int (*)(const std::vector<std::string>& args);

// For a namespace-scope initialiser; answers true.
bool registerWriter(const char* name, WriterMain main);

// The program and arguments that start writer `name` with `args` from this binary.
std::string thisProgram();
std::vector<std::string> writerArguments(const std::string& name, std::vector<std::string> args);

// When the command line asks for a writer: runs it and answers its exit code.
std::optional<int> runWriterIfAsked(int argc, char** argv);

}  // namespace testkit

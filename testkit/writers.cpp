/*
 * Keeps a table of writers by name, builds the command line that selects one, and dispatches on it
 * in the child.
 */
#include "testkit/writers.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace testkit {

namespace {

constexpr char kWriterFlag[] = "--writer";

// Function-local, so the map exists before the first registration, whatever order the test files'
// initialisers run in.
std::map<std::string, WriterMain>& writers() {
    static std::map<std::string, WriterMain> all;
    return all;
}

}  // namespace

bool registerWriter(const char* name, WriterMain main) {
    // A repeated name replaces the earlier writer.
    writers()[name] = main;
    return true;
}

std::string thisProgram() { return "/proc/self/exe"; }

std::vector<std::string> writerArguments(const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), {kWriterFlag, name});
    return args;
}

std::optional<int> runWriterIfAsked(int argc, char** argv) {
    // With `--writer` but no name, argc is 2, so this too answers nullopt.
    if (argc < 3 || std::strcmp(argv[1], kWriterFlag) != 0) return std::nullopt;
    const auto it = writers().find(argv[2]);
    if (it == writers().end()) {
        std::fprintf(stderr, "no writer named %s\n", argv[2]);
        return 2;
    }
    // Skips program, flag and name: `prog --writer w a` passes {a}.
    return it->second(std::vector<std::string>(argv + 3, argv + argc));
}

}  // namespace testkit

// Outside input is read as JSON in one place, the bounded reader of platform/json. A
// second way to read a body, even as a fallback after the reader refused it, would take the
// documents the reader refuses (nested past the stack, or one huge text) and crash or
// swell the program. This scans the source tree for any other JSON parse call.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Parse calls outside platform/json that never see outside input.
struct Allowed {
    const char* path;
    const char* why;
};
const Allowed kAllowed[] = {
    {"host/tools/make_icon.cpp", "a build step reading the repository's own theme file"},
    {"devserver/", "the local test servers, reading only their own state file and the requests this program sends"},
};

// Folders whose code never reads outside input: tests, the fake servers, benchmarks, and
// the reader itself.
bool skippedFolder(const std::string& relative) {
    static const char* const kSkipped[] = {"platform/json/", "testkit/", "bench/", "build/", ".git/"};
    for (const char* prefix : kSkipped)
        if (relative.starts_with(prefix)) return true;
    return relative.find("/tests/") != std::string::npos || relative.starts_with("tests/");
}

bool allowed(const std::string& relative) {
    return std::any_of(std::begin(kAllowed), std::end(kAllowed),
                       [&](const Allowed& a) { return relative.starts_with(a.path); });
}

bool sourceFile(const fs::path& path) {
    static const std::set<std::string> kExtensions = {".cpp", ".cc", ".h", ".hpp", ".qml", ".js", ".mjs"};
    return kExtensions.contains(path.extension().string());
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The names of nlohmann's document types: its own, and every alias of one in the tree
// (`using Json = nlohmann::ordered_json;`, `using Json = platform::http::Json;`, …).
std::set<std::string> jsonTypeNames(const std::vector<std::string>& texts) {
    static const std::regex alias(R"(using\s+(\w+)\s*=\s*(?:typename\s+)?(?:\w+\s*::\s*)*(\w+)\s*(?:<[^;]*>)?\s*;)");
    std::vector<std::pair<std::string, std::string>> aliases;  // name, what it names
    for (const auto& text : texts) {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            std::smatch m;
            if (line.find("using") != std::string::npos && std::regex_search(line, m, alias))
                aliases.emplace_back(m[1].str(), m[2].str());
        }
    }
    std::set<std::string> names = {"json", "ordered_json", "basic_json"};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, named] : aliases)
            if (names.contains(named) && names.insert(name).second) grew = true;
    }
    return names;
}

// The lines of `text` (comments aside) that parse JSON another way than the reader.
std::vector<std::string> parseCalls(const std::string& text, const std::set<std::string>& typeNames) {
    std::string names;
    for (const auto& name : typeNames) names += (names.empty() ? "" : "|") + name;
    const std::regex call("\\b(?:" + names + R"()\s*(?:<[^>]*>)?\s*::\s*(?:parse|sax_parse|accept)\s*\()");
    static const std::regex other(
        R"(\bfrom_(?:cbor|msgpack|ubjson|bjdata|bson)\s*\(|"\s*_json\b|\bQJsonDocument\s*::\s*from\w+\s*\(|\bQCborValue\s*::\s*fromCbor\s*\(|\bJSON\s*\.\s*parse\s*\()");
    std::vector<std::string> out;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 2, "//") == 0 || line.compare(start, 1, "*") == 0) continue;
        static const char* const kHints[] = {"parse", "accept", "from", "_json"};
        if (std::none_of(std::begin(kHints), std::end(kHints), [&](const char* h) { return line.find(h) != std::string::npos; }))
            continue;
        if (std::regex_search(line, call) || std::regex_search(line, other))
            out.push_back(std::to_string(number) + ": " + line.substr(start));
    }
    return out;
}

TEST(OneJsonReader, FindsEveryFormOfAParseCall) {
    const std::set<std::string> names = jsonTypeNames({"using Json = nlohmann::ordered_json;\n",
                                                       "using Doc = platform::http::Json;\n"});
    struct Case {
        const char* line;
        bool found;
    };
    const Case cases[] = {
        {"auto parsed = Json::parse(response.body, nullptr, false);", true},
        {"body = nlohmann::json::parse(text);", true},
        {"const auto d = nlohmann::ordered_json::parse(a.begin(), a.end());", true},
        {"Doc d = Doc::parse(raw);", true},
        {"if (json::accept(text)) {", true},
        {"nlohmann::json::sax_parse(text, &handler);", true},
        {"auto d = nlohmann::basic_json<>::parse(t);", true},
        {"auto d = json::from_cbor(bytes);", true},
        {"auto d = R\"({\"a\":1})\"_json;", true},
        {"auto d = QJsonDocument::fromJson(bytes);", true},
        {"var o = JSON.parse(text)", true},
        {"// never Json::parse(response.body) again", false},
        {"const auto body = NoteBody::parse(stored);", false},
        {"const auto d = platform::json::readOrdered(answer.body);", false},
        {"return HttpDate::parse(*header);", false},
    };
    for (const auto& c : cases) EXPECT_EQ(!parseCalls(c.line, names).empty(), c.found) << c.line;
}

TEST(OneJsonReader, NoOtherJsonParseOfOutsideInputInTheTree) {
    const fs::path root = ZAVRIK_SOURCE_DIR;
    ASSERT_TRUE(fs::exists(root / "platform" / "json" / "json_reader.cpp")) << root;
    std::vector<std::pair<std::string, std::string>> files;  // relative path, text
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), root).generic_string();
        if (it->is_directory()) {
            if (skippedFolder(relative + "/") || it->path().filename().string().starts_with(".")) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && sourceFile(it->path())) files.emplace_back(relative, contents(it->path()));
    }
    ASSERT_GT(files.size(), 100u);
    std::vector<std::string> texts;
    for (const auto& [path, text] : files) texts.push_back(text);
    const auto names = jsonTypeNames(texts);
    EXPECT_TRUE(names.contains("Json"));  // the HTTP layer's document type is seen as one

    std::string found;
    for (const auto& [path, text] : files) {
        if (allowed(path)) continue;
        for (const auto& line : parseCalls(text, names)) found += path + ":" + line + "\n";
    }
    EXPECT_TRUE(found.empty()) << "JSON read outside platform/json (use platform::json::read or readOrdered, and "
                                  "treat a refused document as unreadable):\n"
                               << found;
}

}  // namespace

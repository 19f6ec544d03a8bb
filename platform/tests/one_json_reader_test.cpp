// Outside input is read as JSON in one place, the bounded reader of platform/json. A
// second way to read a body, even as a fallback after the reader refused it, would take the
// documents the reader refuses (nested past the stack, or one huge text) and crash or
// swell the program. This scans the source tree for any other JSON parse call, and the
// product's built objects for any other parse they call, however its source spells it.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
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

// The object files listed one a line in `listFile`.
std::vector<std::string> listedObjects(const char* listFile) {
    std::vector<std::string> out;
    std::istringstream lines(contents(listFile));
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty()) out.push_back(line);
    return out;
}

// The JSON parse symbols (nlohmann's parser, lexer and binary readers, its parse, accept and
// stream read, Qt's document readers) each object names, defined or called; by object.
std::map<std::string, std::vector<std::string>> parseSymbols(const std::vector<std::string>& objects) {
    static const char* const kParts[] = {"detail::parser<", "detail::lexer<", "detail::binary_reader<",
                                         "json_sax_dom_parser<", "json_sax_dom_callback_parser<"};
    // Plain searches, not a regex: a pattern with ".*" recurses once per character in
    // libstdc++, and a demangled template line runs to thousands of them.
    static const char* const kMembers[] = {">::parse<", ">::accept<", ">::sax_parse<", ">::from_cbor<",
                                           ">::from_msgpack<", ">::from_ubjson<", ">::from_bjdata<", ">::from_bson<"};
    const auto calls = [](const std::string& line) {
        const auto json = line.find("basic_json<");
        if (json != std::string::npos &&
            std::any_of(std::begin(kMembers), std::end(kMembers),
                        [&](const char* member) { return line.find(member, json) != std::string::npos; }))
            return true;
        return line.find("operator>>(std::") != std::string::npos;
    };
    static const std::regex kQt(R"(QJsonDocument::from(Json|BinaryData|RawData)\(|QCborValue::fromCbor\()");
    std::map<std::string, std::vector<std::string>> found;
    for (std::size_t from = 0; from < objects.size(); from += 64) {
        std::string command = std::string("'") + ZAVRIK_NM + "' -C -A";
        for (std::size_t i = from; i < std::min(objects.size(), from + 64); ++i) command += " '" + objects[i] + "'";
        command += " 2>&1";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr) << command;
        if (!pipe) break;
        std::string out;
        char buffer[1 << 16];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        EXPECT_EQ(::pclose(pipe), 0) << "nm could not read the objects:\n" << out.substr(0, 2000);
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            // "object.o:<address> <kind> <symbol>"
            const auto colon = line.find(".o:");
            if (colon == std::string::npos) continue;
            const bool nlohmann = line.find("nlohmann::") != std::string::npos;
            const bool qt = line.find("QJsonDocument::") != std::string::npos || line.find("QCborValue::") != std::string::npos;
            if (!nlohmann && !qt) continue;
            const bool parses =
                (nlohmann && (std::any_of(std::begin(kParts), std::end(kParts),
                                          [&](const char* part) { return line.find(part) != std::string::npos; }) ||
                              calls(line))) ||
                (qt && std::regex_search(line, kQt));
            if (parses) found[line.substr(0, colon + 2)].push_back(line.substr(colon + 3, 300));
        }
    }
    return found;
}

TEST(OneJsonReader, TheObjectCheckSeesParsesTheSourceScanMisses) {
    const auto probes = listedObjects(ZAVRIK_JSON_PROBES);
    ASSERT_EQ(probes.size(), 4u);
    const auto found = parseSymbols(probes);
    for (const auto& object : probes) {
        const bool parses = found.contains(object);
        EXPECT_EQ(parses, object.find("no_parse") == std::string::npos) << object;
    }
}

TEST(OneJsonReader, NoBuiltObjectOutsidePlatformJsonParsesJson) {
    std::vector<std::string> objects;
    std::vector<std::string> reader;
    for (const auto& object : listedObjects(ZAVRIK_PRODUCT_OBJECTS)) {
        static const std::regex kReader(R"(/platform\.dir/(\./)?json/)");
        (std::regex_search(object, kReader) ? reader : objects).push_back(object);
    }
    ASSERT_EQ(reader.size(), 1u) << "the reader's own object is not listed apart";
    EXPECT_EQ(parseSymbols(reader).size(), 1u) << "the check does not see the reader's own parse";
    ASSERT_GT(objects.size(), 50u);
    std::string missing;
    for (const auto& object : objects)
        if (!fs::exists(object)) missing += object + "\n";
    ASSERT_TRUE(missing.empty()) << "build the product first; not built:\n" << missing;
    std::string report;
    for (const auto& [object, symbols] : parseSymbols(objects)) {
        report += object + "\n";
        for (std::size_t i = 0; i < std::min<std::size_t>(symbols.size(), 3); ++i) report += "    " + symbols[i] + "\n";
    }
    EXPECT_TRUE(report.empty()) << "JSON parsed outside platform/json (use platform::json::read or readOrdered):\n"
                                << report;
}

}  // namespace

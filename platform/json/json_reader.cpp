#include "platform/json/json_reader.h"
#include "platform/json/json_items.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::json {

namespace {

// The span of one string's content, between its quotes.
struct TextSpan {
    std::size_t begin;
    std::size_t end;  // the closing quote
};

// Scans `text` as withinBounds() describes. With `longTexts` a text past `maxTextBytes`
// does not fail the scan: its span is added there instead.
bool scan(std::string_view text, std::size_t maxDepth, std::size_t maxTextBytes, std::vector<TextSpan>* longTexts) {
    const std::size_t size = text.size();
    std::size_t depth = 0;
    std::size_t at = 0;
    while (at < size) {
        switch (text[at++]) {
        case '"': {
            // Inside a string only a quote or a backslash matters.
            const std::size_t start = at;
            while (at < size && text[at] != '"') at += text[at] == '\\' ? 2 : 1;
            if (std::min(at, size) - start > maxTextBytes) {
                // Unterminated, it is no document at all; the parser refuses it.
                if (!longTexts || at >= size) return false;
                longTexts->push_back({start, at});
            }
            ++at;  // the closing quote
            break;
        }
        case '[':
        case '{':
            if (++depth > maxDepth) return false;
            break;
        case ']':
        case '}':
            // Unbalanced closers make the text invalid; the parser refuses it.
            if (depth > 0) --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

// Walks the text as the parser reads it, stepping over the content of each long text, so
// the parser sees it as "" and never gathers it. Each step over is counted in `*skipped`,
// which the builder takes back when that (now empty) string reaches it: the parser reads
// a string's closing quote, right after the step, before it hands the string over.
class SkippingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    SkippingIterator() = default;
    SkippingIterator(std::string_view text, std::size_t at, const std::vector<TextSpan>* spans, int* skipped)
        : _text(text.data()), _at(at), _spans(spans), _skipped(skipped) {
        step();
    }

    reference operator*() const { return _text[_at]; }
    SkippingIterator& operator++() {
        ++_at;
        step();
        return *this;
    }
    SkippingIterator operator++(int) {
        SkippingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const SkippingIterator& other) const { return _at == other._at; }

private:
    void step() {
        if (!_spans || _next >= _spans->size() || _at != (*_spans)[_next].begin) return;
        _at = (*_spans)[_next++].end;
        ++*_skipped;
    }

    const char* _text = nullptr;
    std::size_t _at = 0;
    const std::vector<TextSpan>* _spans = nullptr;
    std::size_t _next = 0;
    int* _skipped = nullptr;
};

}  // namespace

bool withinBounds(std::string_view text, std::size_t maxDepth, std::size_t maxTextBytes) {
    return scan(text, maxDepth, maxTextBytes, nullptr);
}

namespace {

template <typename Json>
Json readAs(std::string_view text) {
    if (!withinBounds(text)) return Json(Json::value_t::discarded);
    return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

// Builds an ordered document as nlohmann's own builder does (a repeated key keeps its first
// place and takes the last value), but gathers each object's members first and makes the
// object once at its end. nlohmann's ordered object grows a member at a time, copying
// every key already in it each time it grows (its keys are const), which made reading a
// large answer twice as slow as reading it unordered. It counts the levels too, though the
// scan before it already refused a text too deep.
class OrderedBuilder {
public:
    using Json = nlohmann::ordered_json;
    using Item = std::function<void(Json&&)>;

    OrderedBuilder() = default;
    OrderedBuilder(std::string_view list, const Item& item) : _streamed(list), _item(&item) {}
    // `skipped` counts the long texts the input stepped over (see SkippingIterator).
    OrderedBuilder(std::string_view list, const Item& item, const Item& tooLong, int& skipped)
        : _streamed(list), _item(&item), _tooLong(&tooLong), _skipped(&skipped) {}

    Json result;
    // How many times the streamed list was opened in the outermost object.
    int listsStreamed() const { return _listsSeen; }

    bool null() { return value(Json(nullptr)); }
    bool boolean(bool v) { return value(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return value(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return value(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return value(Json(v)); }
    bool string(Json::string_t& v) {
        if (stepped()) {
            if (!inItem()) return false;
            _itemTooLong = true;
            return value(Json(nullptr));
        }
        return value(Json(std::move(v)));
    }
    bool binary(Json::binary_t& v) { return value(Json::binary(std::move(v))); }

    bool start_object(std::size_t) { return open(true); }
    bool key(Json::string_t& v) {
        if (stepped()) {
            if (!inItem()) return false;
            _itemTooLong = true;
        }
        _levels[_depth - 1].key = std::move(v);
        return true;
    }
    bool end_object() {
        Level& level = _levels[--_depth];
        Json object(Json::value_t::object);
        auto& members = *object.get_ptr<Json::object_t*>();
        members.reserve(level.members.size());
        // Not a structured binding: clang before 16 cannot capture one in the lambda.
        for (auto& entry : level.members) {
            const std::string& name = entry.first;
            const auto same = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == name; });
            if (same != members.end()) {
                same->second = std::move(entry.second);
            } else {
                members.Container::emplace_back(std::move(entry.first), std::move(entry.second));
            }
        }
        level.members.clear();
        return value(std::move(object));
    }
    bool start_array(std::size_t) {
        if (!open(false)) return false;
        // The named list of the outermost object: its items go out one by one.
        if (_depth == 2 && _streamed && _levels[0].object && _levels[0].key == *_streamed) {
            if (++_listsSeen > 1) return false;
            _streamLevel = 1;
        }
        return true;
    }
    bool end_array() {
        if (_depth - 1 == _streamLevel) _streamLevel = 0;
        Level& level = _levels[--_depth];
        Json array(Json::value_t::array);
        *array.get_ptr<Json::array_t*>() = std::move(level.items);
        level.items.clear();
        return value(std::move(array));
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    struct Level {
        bool object = false;
        std::string key;
        std::vector<std::pair<std::string, Json>> members;
        Json::array_t items;
    };

    // Whether the string just read is a long text the input stepped over.
    bool stepped() {
        if (!_skipped || *_skipped == 0) return false;
        --*_skipped;
        return true;
    }
    // Inside an item of the streamed list, at any depth.
    bool inItem() const { return _streamLevel != 0 && _depth > _streamLevel; }

    bool open(bool object) {
        if (_depth >= kMaxDepth) return false;
        // Levels are kept for the next object or array at the same depth, with their room.
        if (_levels.size() <= _depth) _levels.emplace_back();
        _levels[_depth++].object = object;
        return true;
    }

    bool value(Json&& v) {
        if (_depth == 0) {
            result = std::move(v);
            return true;
        }
        if (_streamLevel != 0 && _depth - 1 == _streamLevel) {
            const bool tooLong = std::exchange(_itemTooLong, false);
            (*(tooLong ? _tooLong : _item))(std::move(v));
            return true;
        }
        Level& level = _levels[_depth - 1];
        if (level.object) {
            level.members.emplace_back(std::move(level.key), std::move(v));
        } else {
            level.items.push_back(std::move(v));
        }
        return true;
    }

    std::vector<Level> _levels;
    std::size_t _depth = 0;
    std::optional<std::string_view> _streamed;
    const Item* _item = nullptr;
    const Item* _tooLong = nullptr;
    int* _skipped = nullptr;
    bool _itemTooLong = false;
    // The level whose items go to `_item`; 0 while none does (the outermost level never does).
    std::size_t _streamLevel = 0;
    int _listsSeen = 0;
};

}  // namespace

nlohmann::json read(std::string_view text) { return readAs<nlohmann::json>(text); }

nlohmann::json readStored(std::string_view text) {
    if (!nestingWithin(text)) return nlohmann::json(nlohmann::json::value_t::discarded);
    return nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

nlohmann::ordered_json readOrdered(std::string_view text) {
    // Scanned first: the parser would gather a long text whole before the builder saw it.
    if (!withinBounds(text)) return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    OrderedBuilder builder;
    if (!nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &builder)) {
        return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    }
    return std::move(builder.result);
}

namespace {

template <typename Iterator>
nlohmann::ordered_json readItems(Iterator begin, Iterator end, std::string_view list, OrderedBuilder& builder) {
    using Json = nlohmann::ordered_json;
    if (!Json::sax_parse(begin, end, &builder) || builder.listsStreamed() != 1) return Json(Json::value_t::discarded);
    // A later member of the same name would have replaced the list.
    if (const Json* kept = member(builder.result, list); !kept || !kept->is_array()) {
        return Json(Json::value_t::discarded);
    }
    return std::move(builder.result);
}

}  // namespace

nlohmann::ordered_json readOrderedItems(std::string_view text, std::string_view list,
                                        const std::function<void(nlohmann::ordered_json&&)>& item) {
    if (!withinBounds(text)) return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    OrderedBuilder builder(list, item);
    return readItems(text.begin(), text.end(), list, builder);
}

nlohmann::ordered_json readOrderedItems(std::string_view text, std::string_view list,
                                        const std::function<void(nlohmann::ordered_json&&)>& item,
                                        const std::function<void(nlohmann::ordered_json&&)>& tooLong) {
    std::vector<TextSpan> longTexts;
    if (!scan(text, kMaxDepth, kMaxTextBytes, &longTexts)) {
        return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    }
    int skipped = 0;
    OrderedBuilder builder(list, item, tooLong, skipped);
    if (longTexts.empty()) return readItems(text.begin(), text.end(), list, builder);
    return readItems(SkippingIterator(text, 0, &longTexts, &skipped),
                     SkippingIterator(text, text.size(), nullptr, nullptr), list, builder);
}

}  // namespace platform::json

#include "core/savefinder/records/jsonrecords.h"

#include "core/system/paths.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <initializer_list>
#include <new>

namespace hoardwright::savefinder {

namespace {

// A key's string values, wherever they sit, each as a record of its kind.
struct JsonKey {
    std::string_view key;
    Record::Kind kind;
};

// The document was built within the budget: its walk spends nothing more,
// and only its places are counted.
void collectJson(const nlohmann::json& node, std::initializer_list<JsonKey> keys, Records& out, RecordBudget& budget)
{
    if (node.is_object()) {
        for (const auto& [name, value] : node.items()) {
            if (!budget.roomFor())
                return;
            const auto wanted = std::find_if(keys.begin(), keys.end(), [&](const JsonKey& k) { return k.key == name; });
            if (wanted != keys.end() && value.is_string())
                budget.add(out, wanted->kind, value.get<std::string>());
            else
                collectJson(value, keys, out, budget);
        }
    } else if (node.is_array()) {
        for (const auto& item : node) {
            if (!budget.roomFor())
                return;
            collectJson(item, keys, out, budget);
        }
    }
}

// A string escape \uD800-\uDFFF that is not half of a pair is how a
// name that is not UTF-8 is often written out (Python's surrogateescape
// gives \udce9 for the byte 0xE9). The parser refuses the whole text for
// one; each is read as U+FFFD instead, so that it costs only the value it
// stands in, which then names no folder. Empty when there is none.
std::string withLoneSurrogatesReplaced(std::string_view json)
{
    const auto hex4 = [&](std::size_t at, unsigned& value) {
        if (at + 4 > json.size())
            return false;
        value = 0;
        for (std::size_t i = at; i < at + 4; ++i) {
            const char c = json[i];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        return true;
    };
    const auto isHigh = [](unsigned u) { return u >= 0xD800 && u <= 0xDBFF; };
    const auto isLow = [](unsigned u) { return u >= 0xDC00 && u <= 0xDFFF; };
    std::string out;
    std::size_t copied = 0;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (!inString) {
            inString = c == '"';
            continue;
        }
        if (c == '"') {
            inString = false;
            continue;
        }
        if (c != '\\' || i + 1 >= json.size())
            continue;
        unsigned unit = 0;
        if (json[i + 1] != 'u' || !hex4(i + 2, unit)) {
            ++i;  // a two-character escape: \" or \\ among them
            continue;
        }
        unsigned next = 0;
        const bool paired = isHigh(unit) && i + 7 < json.size() && json[i + 6] == '\\' && json[i + 7] == 'u'
                            && hex4(i + 8, next) && isLow(next);
        if (paired) {
            i += 11;
        } else if (isHigh(unit) || isLow(unit)) {
            out.append(json.substr(copied, i - copied));
            out += "\\ufffd";
            copied = i + 6;
            i += 5;
        } else {
            i += 5;
        }
    }
    if (copied == 0)
        return {};
    out.append(json.substr(copied));
    return out;
}

// Heroic and Legendary write plain JSON; no comments, no exceptions thrown
// out. Discarded (null) when it does not parse. Each value kept spends a
// node of the budget; once they run out, or the search is over, the rest
// of the text is parsed and dropped (1 MiB at most). Whatever lies deeper
// than the budget's depth is dropped while parsing, never built: the
// document is copied, walked and destroyed by recursion, and a file nested
// hundreds of thousands deep would run a search thread out of stack. The
// parser itself keeps its nesting on the heap, a few bytes a level.
nlohmann::json parseJson(std::string_view json, RecordBudget& budget)
{
    using Event = nlohmann::json::parse_event_t;
    const int most = budget.depth();
    const nlohmann::json::parser_callback_t kept = [most, &budget](int depth, Event event, nlohmann::json&) {
        if (depth > most)
            return false;
        // A key, or the end of an object or array, builds nothing.
        if (event == Event::key || event == Event::object_end || event == Event::array_end)
            return true;
        return budget.visit();
    };
    try {
        const std::string replaced = withLoneSurrogatesReplaced(json);
        const std::string_view text = replaced.empty() ? json : std::string_view(replaced);
        nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), kept, false);
        if (document.is_discarded())
            return {};
        return document;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

const std::string* stringAt(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        return nullptr;
    return &it->get_ref<const std::string&>();
}

Records jsonKeys(std::string_view json, std::initializer_list<JsonKey> keys, RecordBudget& budget)
{
    Records out;
    collectJson(parseJson(json, budget), keys, out, budget);
    return out;
}

// A launcher's list of installed games: the document's values (an object's
// or an array's), or those of its member listKey, each given to read
// while the budget has room for places.
template <class Read>
Records eachGame(std::string_view json, RecordBudget& budget, const char* listKey, Read read)
{
    Records out;
    const nlohmann::json document = parseJson(json, budget);
    const nlohmann::json* list = &document;
    if (listKey) {
        if (!document.is_object() || !document.contains(listKey))
            return out;
        list = &document[listKey];
    }
    if (!list->is_object() && !list->is_array())
        return out;
    for (const nlohmann::json& game : *list) {
        if (!budget.roomFor())
            break;
        read(game, out);
    }
    return out;
}

}  // namespace

Records heroicConfig(std::string json, RecordBudget& budget)
{
    return jsonKeys(json,
                    {{"winePrefix", Record::prefix},
                     {"defaultWinePrefix", Record::prefixes},
                     {"defaultInstallPath", Record::games}},
                    budget);
}

Records heroicGameConfig(std::string json, RecordBudget& budget)
{
    return jsonKeys(json, {{"winePrefix", Record::prefix}}, budget);
}

Records heroicGogInstalled(std::string json, RecordBudget& budget)
{
    return jsonKeys(json, {{"install_path", Record::game}}, budget);
}

Records heroicSideloadGames(std::string json, RecordBudget& budget)
{
    // {"games": [{"app_name": ..., "folder_name": "/games/Dark Omen",
    //             "install": {"executable": "/games/Dark Omen/DARKOMEN.EXE", ...}}]}
    return eachGame(json, budget, "games", [&](const nlohmann::json& game, Records& out) {
        if (const std::string* folder = stringAt(game, "folder_name"))
            budget.add(out, Record::game, *folder);
        if (game.is_object() && game.contains("install"))
            if (const std::string* program = stringAt(game["install"], "executable"))
                budget.add(out, Record::program, *program);
    });
}

Records legendaryInstalled(std::string json, RecordBudget& budget)
{
    // {"<app_name>": {"install_path": "/games/Omen", "executable": "Bin/Omen.exe", ...}, ...}
    return eachGame(json, budget, nullptr, [&](const nlohmann::json& game, Records& out) {
        const std::string* folder = stringAt(game, "install_path");
        if (!folder)
            return;
        budget.add(out, Record::game, *folder);
        if (const std::string* program = stringAt(game, "executable"))
            budget.add(out, Record::program,
                       system::isAbsoluteLinuxPath(*program) ? *program : system::joinLinuxPath(*folder, *program));
    });
}

Records nileInstalled(std::string json, RecordBudget& budget)
{
    // [{"id": "amzn1.adg.product...", "version": "...", "path": "/games/Omen"}, ...]
    return eachGame(json, budget, nullptr, [&](const nlohmann::json& game, Records& out) {
        if (const std::string* folder = stringAt(game, "path"))
            budget.add(out, Record::game, *folder);
    });
}

}  // namespace hoardwright::savefinder

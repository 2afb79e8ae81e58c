#include "core/savefinder/records/launcherfiles.h"

#include "core/savefinder/engine/search.h"

#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>

namespace hoardwright::savefinder {

namespace {

// Launcher settings nest a few levels; a file nested deeper than this is
// not one of them, and must not run the search thread out of stack.
constexpr int kDepth = 32;

bool isRegular(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_size >= 0 && static_cast<std::uint64_t>(st.st_size) <= kSettingsBytes;
}

// Opens a file for reading only once it is known to be a plain file: an
// O_PATH descriptor looks at the file without opening it (no FIFO writer
// released, no device driver called), and the file is then reopened
// through that very descriptor, so nothing can be swapped in between.
int openRegular(const std::string& path)
{
    char real[PATH_MAX];
    // A settings file may be a link (dotfile managers make them); its
    // target is looked at, and the last step is never a link again.
    if (!::realpath(path.c_str(), real))
        return -1;
    const int handle = ::open(real, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        return -1;
    struct stat st {};
    int fd = -1;
    if (::fstat(handle, &st) == 0 && isRegular(st)) {
        const std::string self = "/proc/self/fd/" + std::to_string(handle);
        fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0 && errno == ENOENT)
            // No /proc: open the name, still never following a link, and
            // let go unless it is the file just looked at.
            fd = ::open(real, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
        struct stat opened {};
        if (fd >= 0
            && (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino
                || !isRegular(opened))) {
            ::close(fd);
            fd = -1;
        }
    }
    ::close(handle);
    return fd;
}

void collectYaml(const YAML::Node& node, std::vector<std::string>& out, RecordBudget& budget, int depth = 0)
{
    if (depth > kDepth || !budget.visit())
        return;
    if (node.IsMap()) {
        for (const auto& item : node) {
            if (!budget.roomFor())
                return;
            const YAML::Node& value = item.second;
            if (item.first.IsScalar() && item.first.Scalar() == "prefix" && value.IsScalar()) {
                if (!value.Scalar().empty() && budget.visit()) {
                    out.push_back(value.Scalar());
                    if (out.size() >= kRecordValues)
                        return;
                }
            } else {
                collectYaml(value, out, budget, depth + 1);
            }
        }
    } else if (node.IsSequence()) {
        for (const auto& item : node) {
            if (!budget.roomFor())
                return;
            collectYaml(item, out, budget, depth + 1);
        }
    }
}

void collectJson(const nlohmann::json& node, std::string_view key, std::vector<std::string>& out, RecordBudget& budget,
                 int depth = 0)
{
    if (depth > kDepth || !budget.visit())
        return;
    if (node.is_object()) {
        for (const auto& [name, value] : node.items()) {
            if (!budget.roomFor() || out.size() >= kRecordValues)
                return;
            if (name == key && value.is_string()) {
                if (!value.get_ref<const std::string&>().empty())
                    out.push_back(value.get<std::string>());
            } else {
                collectJson(value, key, out, budget, depth + 1);
            }
        }
    } else if (node.is_array()) {
        for (const auto& item : node) {
            if (!budget.roomFor() || out.size() >= kRecordValues)
                return;
            collectJson(item, key, out, budget, depth + 1);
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
// out. Discarded (null) when it does not parse. Whatever lies deeper than
// kDepth is dropped while parsing, never built: the document is copied,
// walked and destroyed by recursion, and a file nested hundreds of
// thousands deep would run a search thread out of stack. The parser
// itself keeps its nesting on the heap, a few bytes a level.
nlohmann::json parseJson(std::string_view json)
{
    const nlohmann::json::parser_callback_t shallow = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        return depth <= kDepth;
    };
    try {
        const std::string replaced = withLoneSurrogatesReplaced(json);
        const std::string_view text = replaced.empty() ? json : std::string_view(replaced);
        nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), shallow, false);
        if (document.is_discarded())
            return {};
        return document;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::optional<YAML::Node> parseYaml(std::string_view yml)
{
    try {
        return YAML::Load(std::string(yml));
    } catch (const std::exception&) {
        // A file the launcher itself could not read names nothing.
        return std::nullopt;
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

// A YAML scalar under a key of a map, empty when there is none.
std::string scalarAt(const YAML::Node& map, const char* key)
{
    if (!map.IsMap())
        return {};
    for (const auto& item : map)
        if (item.first.IsScalar() && item.first.Scalar() == key && item.second.IsScalar())
            return item.second.Scalar();
    return {};
}

bool isAbsolute(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

std::string joined(std::string folder, std::string_view name)
{
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder + '/' + std::string(name);
}

}  // namespace

std::string readSettingsFile(const std::string& path)
{
    const int fd = openRegular(path);
    if (fd < 0)
        return {};
    std::string text;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    return text;
}

std::vector<std::string> lutrisPrefixes(std::string_view yml)
{
    RecordBudget budget;
    return lutrisPrefixes(yml, budget);
}

std::vector<std::string> lutrisPrefixes(std::string_view yml, RecordBudget& budget)
{
    std::vector<std::string> out;
    if (const auto document = parseYaml(yml))
        collectYaml(*document, out, budget);
    return out;
}

Records lutrisGameFile(std::string_view yml, RecordBudget& budget)
{
    Records out;
    const auto document = parseYaml(yml);
    if (!document)
        return out;
    std::vector<std::string> prefixes;
    collectYaml(*document, prefixes, budget);
    for (std::string& prefix : prefixes)
        budget.add(out, Record::prefix, std::move(prefix));
    if (!document->IsMap())
        return out;
    YAML::Node game;
    for (const auto& item : *document)
        if (budget.visit() && item.first.IsScalar() && item.first.Scalar() == "game")
            game = item.second;
    if (!game.IsMap())
        return out;
    const std::string prefix = scalarAt(game, "prefix");
    const std::string exe = scalarAt(game, "exe");
    if (isAbsolute(exe))
        budget.add(out, Record::program, exe);
    else if (!exe.empty() && isAbsolute(prefix))
        budget.add(out, Record::program, joined(prefix, exe));
    const std::string workingDir = scalarAt(game, "working_dir");
    if (isAbsolute(workingDir))
        budget.add(out, Record::game, workingDir);
    return out;
}

std::vector<std::string> jsonStrings(std::string_view json, std::string_view key)
{
    RecordBudget budget;
    return jsonStrings(json, key, budget);
}

std::vector<std::string> jsonStrings(std::string_view json, std::string_view key, RecordBudget& budget)
{
    std::vector<std::string> out;
    collectJson(parseJson(json), key, out, budget);
    return out;
}

Records heroicSideloadGames(std::string_view json, RecordBudget& budget)
{
    // {"games": [{"app_name": ..., "folder_name": "/games/Dark Omen",
    //             "install": {"executable": "/games/Dark Omen/DARKOMEN.EXE", ...}}]}
    Records out;
    const nlohmann::json document = parseJson(json);
    if (!document.is_object() || !document.contains("games") || !document["games"].is_array())
        return out;
    for (const nlohmann::json& game : document["games"]) {
        if (!budget.visit() || !budget.roomFor())
            break;
        if (const std::string* folder = stringAt(game, "folder_name"))
            budget.add(out, Record::game, *folder);
        if (game.is_object() && game.contains("install"))
            if (const std::string* program = stringAt(game["install"], "executable"))
                budget.add(out, Record::program, *program);
    }
    return out;
}

Records legendaryInstalled(std::string_view json, RecordBudget& budget)
{
    // {"<app_name>": {"install_path": "/games/Omen", "executable": "Bin/Omen.exe", ...}, ...}
    Records out;
    const nlohmann::json document = parseJson(json);
    if (!document.is_object())
        return out;
    for (const auto& [name, game] : document.items()) {
        if (!budget.visit() || !budget.roomFor())
            break;
        const std::string* folder = stringAt(game, "install_path");
        if (!folder)
            continue;
        budget.add(out, Record::game, *folder);
        if (const std::string* program = stringAt(game, "executable"))
            budget.add(out, Record::program, isAbsolute(*program) ? *program : joined(*folder, *program));
    }
    return out;
}

Records nileInstalled(std::string_view json, RecordBudget& budget)
{
    // [{"id": "amzn1.adg.product...", "version": "...", "path": "/games/Omen"}, ...]
    Records out;
    const nlohmann::json document = parseJson(json);
    if (!document.is_array())
        return out;
    for (const nlohmann::json& game : document) {
        if (!budget.visit() || !budget.roomFor())
            break;
        if (const std::string* folder = stringAt(game, "path"))
            budget.add(out, Record::game, *folder);
    }
    return out;
}

std::string bottlesCustomPath(std::string_view yml, RecordBudget& budget)
{
    const auto document = parseYaml(yml);
    if (!document || !document->IsMap() || !budget.visit())
        return {};
    return scalarAt(*document, "custom_bottles_path");
}

std::vector<std::string> bottlesLibraryBottles(std::string_view yml, RecordBudget& budget)
{
    // <uuid>: {bottle: {name: Games, path: Games}, id: <program>, name: Dark Omen, ...}
    std::vector<std::string> out;
    const auto document = parseYaml(yml);
    if (!document || !document->IsMap())
        return out;
    for (const auto& entry : *document) {
        if (!budget.visit() || out.size() >= kRecordValues)
            break;
        if (!entry.second.IsMap())
            continue;
        for (const auto& field : entry.second) {
            if (!budget.visit())
                return out;
            if (field.first.IsScalar() && field.first.Scalar() == "bottle") {
                std::string path = scalarAt(field.second, "path");
                if (!path.empty())
                    out.push_back(std::move(path));
                break;
            }
        }
    }
    return out;
}

}  // namespace hoardwright::savefinder

#include "core/savefinder/records/launcherfiles.h"

#include "core/system/paths.h"

#include "core/system/descriptor_linux.h"

#include "core/savefinder/engine/search.h"

#include <nlohmann/json.hpp>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

namespace hoardwright::savefinder {

namespace {

using system::Descriptor;

bool isRegular(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_size >= 0 && static_cast<std::uint64_t>(st.st_size) <= kSettingsBytes;
}

// The kernel's own files (/proc, /sys) and the devices (/dev) are no
// launcher's settings, whatever links there: opening some of them calls a
// driver, and their sizes say nothing of what a read returns.
bool isSystemPath(std::string_view real)
{
    for (const std::string_view top : {"/proc", "/sys", "/dev"})
        if (real.substr(0, top.size()) == top && (real.size() == top.size() || real[top.size()] == '/'))
            return true;
    return false;
}

bool onKernelFileSystem(int handle)
{
    // procfs, sysfs, cgroup v1 and v2, debugfs, tracefs, securityfs,
    // configfs, pstore: mounted anywhere, still the kernel's.
    constexpr long kKernel[] = {0x9fa0,     0x62656572, 0x27e0eb,   0x63677270, 0x64626720,
                                0x74726163, 0x73636673, 0x62656570, 0x6165676C};
    struct statfs fs {};
    if (::fstatfs(handle, &fs) != 0)
        return true;
    for (const long type : kKernel)
        if (static_cast<long>(fs.f_type) == type)
            return true;
    return false;
}

// Opens a file for reading only once it is known to be a plain file: an
// O_PATH descriptor looks at the file without opening it (no FIFO writer
// released, no device driver called), and the file is then reopened
// through that very descriptor, so nothing can be swapped in between.
Descriptor openRegular(const std::string& path)
{
    char real[PATH_MAX];
    // A settings file may be a link (dotfile managers make them); its
    // target is looked at, and the last step is never a link again.
    if (!::realpath(path.c_str(), real) || isSystemPath(real))
        return Descriptor();
    const Descriptor handle(::open(real, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!handle)
        return Descriptor();
    struct stat st {};
    if (::fstat(handle.get(), &st) != 0 || !isRegular(st) || onKernelFileSystem(handle.get()))
        return Descriptor();
    const std::string self = "/proc/self/fd/" + std::to_string(handle.get());
    Descriptor fd(::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd && errno == ENOENT)
        // No /proc: open the name, still never following a link, and
        // let go unless it is the file just looked at.
        fd.reset(::open(real, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
    struct stat opened {};
    if (fd
        && (::fstat(fd.get(), &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino
            || !isRegular(opened)))
        fd.reset();
    return fd;
}

// A YAML document as the readers walk it, built from the parser's events
// within the record's budget: each node counted as it is parsed, nothing
// deeper than the budget's depth built, an alias a shared node (so a few
// hundred bytes of aliases cost a few hundred nodes to hold; walking them
// is counted node by node). No node can reach itself: an alias names only
// a node already complete.
struct YamlNode {
    enum Kind { null, scalar, sequence, map };
    Kind kind = null;
    std::string value;
    std::vector<std::shared_ptr<const YamlNode>> items;  // a map's keys and values in turn
    int height = 1;                                      // levels, itself included

    bool isScalar() const { return kind == scalar; }
    bool isMap() const { return kind == map; }
    bool is(std::string_view text) const { return kind == scalar && value == text; }
};
using YamlPtr = std::shared_ptr<const YamlNode>;

// Thrown from inside the parser once the record's nodes are spent, or the
// search is over: the document stops there, and what was built is kept.
struct YamlSpent {};

class YamlBuilder : public YAML::EventHandler {
public:
    explicit YamlBuilder(RecordBudget& budget)
        : budget_(budget)
    {}

    YamlPtr root() const { return root_; }

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark&, YAML::anchor_t anchor) override { leaf(std::make_shared<YamlNode>(), anchor); }
    void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override
    {
        count();
        if (skipping_ > 0)
            return;
        const auto it = anchors_.find(anchor);
        // An alias whose node would nest past the depth here stands for nothing.
        if (it != anchors_.end() && static_cast<int>(open_.size()) + it->second->height <= budget_.depth() + 1)
            add(it->second);
        else
            add(std::make_shared<YamlNode>());
    }
    void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t anchor, const std::string& value) override
    {
        auto node = std::make_shared<YamlNode>();
        node->kind = YamlNode::scalar;
        node->value = value;
        leaf(std::move(node), anchor);
    }
    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override
    {
        start(YamlNode::sequence, anchor);
    }
    void OnSequenceEnd() override { end(); }
    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor, YAML::EmitterStyle::value) override
    {
        start(YamlNode::map, anchor);
    }
    void OnMapEnd() override { end(); }

private:
    void count()
    {
        if (++events_ > budget_.nodes() || (events_ % 512 == 0 && budget_.stopping()))
            throw YamlSpent {};
    }
    void add(YamlPtr node)
    {
        if (open_.empty()) {
            if (!root_)
                root_ = std::move(node);
        } else {
            open_.back().first->items.push_back(std::move(node));
        }
    }
    void leaf(std::shared_ptr<YamlNode> node, YAML::anchor_t anchor)
    {
        count();
        if (skipping_ > 0)
            return;
        if (anchor != YAML::NullAnchor)
            anchors_[anchor] = node;
        add(std::move(node));
    }
    void start(YamlNode::Kind kind, YAML::anchor_t anchor)
    {
        count();
        if (skipping_ > 0 || static_cast<int>(open_.size()) >= budget_.depth()) {
            // Too deep: a null holds its place (a map's keys and values
            // stay paired) and what it holds is parsed, counted, dropped.
            if (skipping_++ == 0)
                add(std::make_shared<YamlNode>());
            return;
        }
        auto node = std::make_shared<YamlNode>();
        node->kind = kind;
        add(node);
        open_.emplace_back(std::move(node), anchor);
    }
    void end()
    {
        if (skipping_ > 0) {
            --skipping_;
            return;
        }
        if (open_.empty())
            return;
        auto [node, anchor] = std::move(open_.back());
        open_.pop_back();
        for (const YamlPtr& item : node->items)
            node->height = std::max(node->height, item->height + 1);
        if (anchor != YAML::NullAnchor)
            anchors_[anchor] = std::move(node);
    }

    RecordBudget& budget_;
    std::size_t events_ = 0;
    int skipping_ = 0;
    YamlPtr root_;
    std::vector<std::pair<std::shared_ptr<YamlNode>, YAML::anchor_t>> open_;
    std::map<YAML::anchor_t, YamlPtr> anchors_;
};

void collectYaml(const YamlNode& node, std::vector<std::string>& out, RecordBudget& budget, int depth = 0)
{
    if (depth > budget.depth() || !budget.visit())
        return;
    if (node.isMap()) {
        for (std::size_t i = 0; i + 1 < node.items.size(); i += 2) {
            if (!budget.roomFor())
                return;
            const YamlNode& value = *node.items[i + 1];
            if (node.items[i]->is("prefix") && value.isScalar()) {
                if (budget.visit())
                    budget.add(out, value.value);
            } else {
                collectYaml(value, out, budget, depth + 1);
            }
        }
    } else if (node.kind == YamlNode::sequence) {
        for (const YamlPtr& item : node.items) {
            if (!budget.roomFor())
                return;
            collectYaml(*item, out, budget, depth + 1);
        }
    }
}

void collectJson(const nlohmann::json& node, std::string_view key, std::vector<std::string>& out, RecordBudget& budget,
                 int depth = 0)
{
    if (depth > budget.depth() || !budget.visit())
        return;
    if (node.is_object()) {
        for (const auto& [name, value] : node.items()) {
            if (!budget.roomFor())
                return;
            if (name == key && value.is_string())
                budget.add(out, value.get<std::string>());
            else
                collectJson(value, key, out, budget, depth + 1);
        }
    } else if (node.is_array()) {
        for (const auto& item : node) {
            if (!budget.roomFor())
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
// the budget's depth is dropped while parsing, never built: the document is
// copied, walked and destroyed by recursion, and a file nested hundreds of
// thousands deep would run a search thread out of stack. The parser
// itself keeps its nesting on the heap, a few bytes a level.
nlohmann::json parseJson(std::string_view json, const RecordBudget& budget)
{
    const int most = budget.depth();
    const nlohmann::json::parser_callback_t shallow = [most](int depth, nlohmann::json::parse_event_t,
                                                             nlohmann::json&) { return depth <= most; };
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

// Whether a YAML text opens more flow collections ("[", "{") at once than
// any launcher writes, outside quotes and comments. yaml-cpp's scanner
// keeps a few hundred bytes for each open one before its parser refuses
// the nesting anyway: a megabyte of "[" cost 150 MB and two seconds. A
// bracket inside a plain value may miscount by one, far from the limit.
bool nestsFlowsPast(std::string_view yml, int limit)
{
    int depth = 0;
    char quote = 0;
    bool comment = false;
    for (std::size_t i = 0; i < yml.size(); ++i) {
        const char c = yml[i];
        if (comment) {
            comment = c != '\n';
        } else if (quote == '"') {
            if (c == '\\')
                ++i;
            else if (c == '"')
                quote = 0;
        } else if (quote == '\'') {
            if (c == '\'')
                quote = 0;  // '' inside single quotes reads as closing and opening again
        } else if (c == '#' && (i == 0 || yml[i - 1] == ' ' || yml[i - 1] == '\t' || yml[i - 1] == '\n')) {
            comment = true;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// The first document of a YAML text, built within the budget: what was
// built when the nodes ran out is kept. Nothing when it does not parse (a
// file the launcher itself could not read names nothing), nor when its
// flow collections nest past what yaml-cpp's parser takes (it refuses
// such a file whole, after its scanner has paid for every level).
YamlPtr parseYaml(std::string_view yml, RecordBudget& budget)
{
    if (nestsFlowsPast(yml, 256))
        return nullptr;
    std::istringstream in {std::string(yml)};
    YamlBuilder builder(budget);
    try {
        YAML::Parser parser(in);
        parser.HandleNextDocument(builder);
    } catch (const YamlSpent&) {
        return builder.root();
    } catch (const std::exception&) {
        return nullptr;
    }
    return builder.root();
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

// A YAML scalar under a key of a map, empty when there is none. Each key
// looked at is a node of the budget: a map aliased from many places is
// scanned at a cost each time.
std::string scalarAt(const YamlNode& map, std::string_view key, RecordBudget& budget)
{
    if (!map.isMap())
        return {};
    for (std::size_t i = 0; i + 1 < map.items.size(); i += 2) {
        if (!budget.visit())
            return {};
        if (map.items[i]->is(key) && map.items[i + 1]->isScalar())
            return map.items[i + 1]->value;
    }
    return {};
}

bool isAbsolute(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

}  // namespace

std::string readSettingsFile(const std::string& path)
{
    const Descriptor fd = openRegular(path);
    if (!fd)
        return {};
    std::string text;
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0) {
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    return text;
}

namespace {

// One folder of record files being read, carried from one turn of its
// task to the next.
struct RecordFolder {
    std::string dir;
    std::vector<std::string> names;
    std::size_t next = 0;
    std::uint64_t bytes = 0;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;  // device and inode of each file read
    std::uint64_t fileBytes = 0;
    ReadRecordFile read;
};

// The record files a turn reads before the places they named are queued.
constexpr std::size_t kRecordFilesPerTurn = 32;

void readRecordFolderTurn(Discovery& d, const std::shared_ptr<RecordFolder>& folder)
{
    std::size_t read = 0;
    while (folder->next < folder->names.size()) {
        if (d.stopping())
            return;
        if (read == kRecordFilesPerTurn) {
            // The places named so far are queued as this turn ends; the
            // rest of the folder is read in the group's next turn.
            d.addSource({"records " + folder->dir, [folder](Discovery& d) { readRecordFolderTurn(d, folder); }});
            return;
        }
        const std::string& name = folder->names[folder->next++];
        const std::string path = system::joinLinuxPath(folder->dir, name);
        const auto facts = d.lister().facts(folder->dir, name);
        if (!facts || !facts->regular || facts->size > folder->fileBytes)
            continue;
        // The folder's share is read: the rest of it is not, the other
        // folders are.
        if (folder->bytes + facts->size > kRecordFolderBytes)
            return;
        // Hard links and bind mounts give one file many names: it is read once.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)
            || !folder->seen.insert({static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)})
                    .second)
            continue;
        folder->bytes += facts->size;
        ++read;
        folder->read(d, path);
    }
}

}  // namespace

void readRecordFolder(Discovery& d, const std::string& dir, std::string_view suffix, std::uint64_t fileBytes,
                      ReadRecordFile read)
{
    auto folder = std::make_shared<RecordFolder>();
    folder->dir = dir;
    folder->fileBytes = fileBytes;
    folder->read = std::move(read);
    d.addSource({"records " + dir, [folder, suffix = std::string(suffix)](Discovery& d) {
                     FolderId id;
                     std::vector<Entry> entries;
                     if (!d.lister().list(folder->dir, id, entries))
                         return;
                     for (const Entry& e : entries)
                         if (e.kind == EntryKind::file && e.name.size() > suffix.size()
                             && e.name.compare(e.name.size() - suffix.size(), suffix.size(), suffix) == 0)
                             folder->names.push_back(e.name);
                     std::sort(folder->names.begin(), folder->names.end());
                     readRecordFolderTurn(d, folder);
                 }});
}

std::vector<std::string> lutrisPrefixes(std::string_view yml, RecordBudget& budget)
{
    std::vector<std::string> out;
    if (const YamlPtr document = parseYaml(yml, budget))
        collectYaml(*document, out, budget);
    return out;
}

Records lutrisGameFile(std::string_view yml, RecordBudget& budget)
{
    Records out;
    const YamlPtr document = parseYaml(yml, budget);
    if (!document)
        return out;
    std::vector<std::string> prefixes;
    collectYaml(*document, prefixes, budget);
    // The places were counted as the prefixes were collected.
    for (std::string& prefix : prefixes)
        out.push_back({Record::prefix, std::move(prefix)});
    if (!document->isMap())
        return out;
    YamlPtr game;
    for (std::size_t i = 0; i + 1 < document->items.size() && budget.visit(); i += 2)
        if (document->items[i]->is("game"))
            game = document->items[i + 1];
    if (!game || !game->isMap())
        return out;
    const std::string prefix = scalarAt(*game, "prefix", budget);
    const std::string exe = scalarAt(*game, "exe", budget);
    if (isAbsolute(exe))
        budget.add(out, Record::program, exe);
    else if (!exe.empty() && isAbsolute(prefix))
        budget.add(out, Record::program, system::joinLinuxPath(prefix, exe));
    const std::string workingDir = scalarAt(*game, "working_dir", budget);
    if (isAbsolute(workingDir))
        budget.add(out, Record::game, workingDir);
    return out;
}

std::vector<std::string> jsonStrings(std::string_view json, std::string_view key, RecordBudget& budget)
{
    std::vector<std::string> out;
    collectJson(parseJson(json, budget), key, out, budget);
    return out;
}

Records heroicSideloadGames(std::string_view json, RecordBudget& budget)
{
    // {"games": [{"app_name": ..., "folder_name": "/games/Dark Omen",
    //             "install": {"executable": "/games/Dark Omen/DARKOMEN.EXE", ...}}]}
    Records out;
    const nlohmann::json document = parseJson(json, budget);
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
    const nlohmann::json document = parseJson(json, budget);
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
            budget.add(out, Record::program,
                       isAbsolute(*program) ? *program : system::joinLinuxPath(*folder, *program));
    }
    return out;
}

Records nileInstalled(std::string_view json, RecordBudget& budget)
{
    // [{"id": "amzn1.adg.product...", "version": "...", "path": "/games/Omen"}, ...]
    Records out;
    const nlohmann::json document = parseJson(json, budget);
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
    const YamlPtr document = parseYaml(yml, budget);
    if (!document || !document->isMap())
        return {};
    return scalarAt(*document, "custom_bottles_path", budget);
}

std::vector<std::string> bottlesLibraryBottles(std::string_view yml, RecordBudget& budget)
{
    // <uuid>: {bottle: {name: Games, path: Games}, id: <program>, name: Dark Omen, ...}
    std::vector<std::string> out;
    const YamlPtr document = parseYaml(yml, budget);
    if (!document || !document->isMap())
        return out;
    for (std::size_t i = 0; i + 1 < document->items.size(); i += 2) {
        if (!budget.visit() || !budget.roomFor())
            break;
        const YamlNode& entry = *document->items[i + 1];
        if (!entry.isMap())
            continue;
        for (std::size_t k = 0; k + 1 < entry.items.size(); k += 2) {
            if (!budget.visit())
                return out;
            if (entry.items[k]->is("bottle")) {
                budget.add(out, scalarAt(*entry.items[k + 1], "path", budget));
                break;
            }
        }
    }
    return out;
}

}  // namespace hoardwright::savefinder

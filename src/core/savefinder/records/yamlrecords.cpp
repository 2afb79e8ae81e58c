#include "core/savefinder/records/yamlrecords.h"

#include "core/system/paths.h"

#include <yaml.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <utility>

namespace hoardwright::savefinder {

namespace {

using system::isAbsoluteLinuxPath;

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
    // An alias names it: each walk through it costs again.
    mutable bool aliased = false;

    bool isScalar() const { return kind == scalar; }
    bool isMap() const { return kind == map; }
    bool is(std::string_view text) const { return kind == scalar && value == text; }
};
using YamlPtr = std::shared_ptr<const YamlNode>;

// Builds the document from the parser's events, within the budget: a
// false from event() ends the document there, and what was built is kept.
class YamlBuilder {
public:
    explicit YamlBuilder(RecordBudget& budget)
        : budget_(budget)
    {}

    YamlPtr root() const { return root_; }

    // False once the record's nodes are spent, or the search is over.
    bool event(const yaml_event_t& e)
    {
        switch (e.type) {
        case YAML_ALIAS_EVENT:
            return alias(anchorOf(e.data.alias.anchor));
        case YAML_SCALAR_EVENT:
            return scalar(e);
        case YAML_SEQUENCE_START_EVENT:
            return start(YamlNode::sequence, anchorOf(e.data.sequence_start.anchor));
        case YAML_MAPPING_START_EVENT:
            return start(YamlNode::map, anchorOf(e.data.mapping_start.anchor));
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT:
            end();
            return true;
        default:
            return true;
        }
    }

private:
    static std::string anchorOf(const yaml_char_t* anchor)
    {
        return anchor ? std::string(reinterpret_cast<const char*>(anchor)) : std::string();
    }

    // Each event read is a node of the budget.
    bool count() { return budget_.visit(); }

    void add(YamlPtr node)
    {
        if (open_.empty()) {
            if (!root_)
                root_ = std::move(node);
        } else {
            open_.back().first->items.push_back(std::move(node));
        }
    }

    bool alias(const std::string& anchor)
    {
        if (!count())
            return false;
        if (skipping_ > 0)
            return true;
        const auto it = anchors_.find(anchor);
        // An alias whose node would nest past the depth here, or that
        // names no node before it, stands for nothing.
        if (it != anchors_.end() && static_cast<int>(open_.size()) + it->second->height <= budget_.depth() + 1) {
            it->second->aliased = true;
            add(it->second);
        } else
            add(std::make_shared<YamlNode>());
        return true;
    }

    bool scalar(const yaml_event_t& e)
    {
        if (!count())
            return false;
        if (skipping_ > 0)
            return true;
        const auto& data = e.data.scalar;
        auto node = std::make_shared<YamlNode>();
        node->value.assign(reinterpret_cast<const char*>(data.value), data.length);
        // A plain "~", "null" or nothing at all is YAML's null, not text
        // (a "prefix: ~" names no folder called "~").
        const bool null = data.style == YAML_PLAIN_SCALAR_STYLE && data.plain_implicit
                          && (node->value.empty() || node->value == "~" || node->value == "null"
                              || node->value == "Null" || node->value == "NULL");
        if (null)
            node->value.clear();
        node->kind = null ? YamlNode::null : YamlNode::scalar;
        const std::string anchor = anchorOf(data.anchor);
        if (!anchor.empty())
            anchors_[anchor] = node;
        add(std::move(node));
        return true;
    }

    bool start(YamlNode::Kind kind, std::string anchor)
    {
        if (!count())
            return false;
        if (skipping_ > 0 || static_cast<int>(open_.size()) >= budget_.depth()) {
            // Too deep: a null holds its place (a map's keys and values
            // stay paired) and what it holds is parsed, counted, dropped.
            if (skipping_++ == 0)
                add(std::make_shared<YamlNode>());
            return true;
        }
        auto node = std::make_shared<YamlNode>();
        node->kind = kind;
        add(node);
        open_.emplace_back(std::move(node), std::move(anchor));
        return true;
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
        if (!anchor.empty())
            anchors_[anchor] = std::move(node);
    }

    RecordBudget& budget_;
    int skipping_ = 0;
    YamlPtr root_;
    std::vector<std::pair<std::shared_ptr<YamlNode>, std::string>> open_;
    std::map<std::string, YamlPtr> anchors_;
};

// A node visited in what the parse built: free where the parse paid for
// it, a node of the budget below an alias, each time the alias is followed.
bool spend(RecordBudget& budget, bool charged)
{
    return !charged || budget.visit();
}

void collectYaml(const YamlNode& node, std::vector<std::string>& out, RecordBudget& budget, int depth = 0,
                 bool charged = false)
{
    charged = charged || node.aliased;
    if (depth > budget.depth() || !spend(budget, charged))
        return;
    if (node.isMap()) {
        for (std::size_t i = 0; i + 1 < node.items.size(); i += 2) {
            if (!budget.roomFor())
                return;
            const YamlNode& value = *node.items[i + 1];
            if (node.items[i]->is("prefix") && value.isScalar()) {
                if (spend(budget, charged))
                    budget.add(out, value.value);
            } else {
                collectYaml(value, out, budget, depth + 1, charged);
            }
        }
    } else if (node.kind == YamlNode::sequence) {
        for (const YamlPtr& item : node.items) {
            if (!budget.roomFor())
                return;
            collectYaml(*item, out, budget, depth + 1, charged);
        }
    }
}

// Whether a YAML text opens more flow collections ("[", "{") at once than
// any launcher writes, outside quotes and comments. The parser keeps a few
// dozen bytes for each open one and has no limit of its own: a megabyte of
// "[" would hold tens of megabytes before the budget's nodes ran out. A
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

// The parser's state, let go however the parse ends.
class YamlParser {
public:
    explicit YamlParser(std::string_view yml)
    {
        ready_ = yaml_parser_initialize(&parser_) != 0;
        if (ready_)
            yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(yml.data()), yml.size());
    }
    ~YamlParser()
    {
        if (ready_)
            yaml_parser_delete(&parser_);
    }
    YamlParser(const YamlParser&) = delete;
    YamlParser& operator=(const YamlParser&) = delete;

    bool ready() const { return ready_; }
    // The next event, or false on a text that does not parse (or memory
    // that ran out: libyaml says so the same way).
    bool next(yaml_event_t& event) { return yaml_parser_parse(&parser_, &event) != 0; }

private:
    yaml_parser_t parser_ {};
    bool ready_ = false;
};

// An event, let go however its use ends.
struct YamlEvent {
    yaml_event_t event {};
    ~YamlEvent() { yaml_event_delete(&event); }
};

// The first document of a YAML text, built within the budget: what was
// built when the nodes ran out is kept. Nothing when it does not parse up
// to the end of that document (a file the launcher itself could not read
// names nothing), nor when its flow collections nest past what any
// launcher writes.
YamlPtr parseYaml(std::string_view yml, RecordBudget& budget)
{
    if (nestsFlowsPast(yml, 256))
        return nullptr;
    YamlParser parser(yml);
    if (!parser.ready())
        return nullptr;
    YamlBuilder builder(budget);
    for (;;) {
        YamlEvent e;
        if (!parser.next(e.event))
            return nullptr;
        const yaml_event_type_t type = e.event.type;
        if (type == YAML_DOCUMENT_END_EVENT || type == YAML_STREAM_END_EVENT || !builder.event(e.event))
            return builder.root();
    }
}

// A YAML scalar under a key of a map, empty when there is none. Each key
// looked at below an alias is a node of the budget: a map aliased from many
// places is scanned at a cost each time.
std::string scalarAt(const YamlNode& map, std::string_view key, RecordBudget& budget, bool charged = false)
{
    if (!map.isMap())
        return {};
    charged = charged || map.aliased;
    for (std::size_t i = 0; i + 1 < map.items.size(); i += 2) {
        if (!spend(budget, charged))
            return {};
        if (map.items[i]->is(key) && map.items[i + 1]->isScalar())
            return map.items[i + 1]->value;
    }
    return {};
}

}  // namespace

Records lutrisGameFile(std::string yml, RecordBudget& budget)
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
    for (std::size_t i = 0; i + 1 < document->items.size(); i += 2)
        if (document->items[i]->is("game"))
            game = document->items[i + 1];
    if (!game || !game->isMap())
        return out;
    const std::string prefix = scalarAt(*game, "prefix", budget);
    const std::string exe = scalarAt(*game, "exe", budget);
    if (isAbsoluteLinuxPath(exe))
        budget.add(out, Record::program, exe);
    else if (!exe.empty() && isAbsoluteLinuxPath(prefix))
        budget.add(out, Record::program, system::joinLinuxPath(prefix, exe));
    const std::string workingDir = scalarAt(*game, "working_dir", budget);
    if (isAbsoluteLinuxPath(workingDir))
        budget.add(out, Record::game, workingDir);
    return out;
}

Records bottlesData(std::string yml, RecordBudget& budget)
{
    Records out;
    const YamlPtr document = parseYaml(yml, budget);
    if (!document || !document->isMap())
        return out;
    const std::string custom = scalarAt(*document, "custom_bottles_path", budget);
    // Bottles itself ignores a folder lent through the document portal,
    // whose calls may stall.
    const bool portal = custom.rfind("/run/user/", 0) == 0 && custom.find("/doc/") != std::string::npos;
    if ((isAbsoluteLinuxPath(custom) || custom.rfind("~/", 0) == 0) && !portal)
        budget.add(out, Record::prefixes, custom);
    return out;
}

Records bottlesLibrary(std::string yml, RecordBudget& budget)
{
    // <uuid>: {bottle: {name: Games, path: Games}, id: <program>, name: Dark Omen, ...}
    Records out;
    const YamlPtr document = parseYaml(yml, budget);
    if (!document || !document->isMap())
        return out;
    for (std::size_t i = 0; i + 1 < document->items.size(); i += 2) {
        if (!budget.roomFor())
            break;
        const YamlNode& entry = *document->items[i + 1];
        if (!entry.isMap())
            continue;
        for (std::size_t k = 0; k + 1 < entry.items.size(); k += 2) {
            if (!spend(budget, entry.aliased))
                return out;
            if (entry.items[k]->is("bottle")) {
                budget.add(out, Record::prefix, scalarAt(*entry.items[k + 1], "path", budget, entry.aliased));
                break;
            }
        }
    }
    return out;
}

}  // namespace hoardwright::savefinder

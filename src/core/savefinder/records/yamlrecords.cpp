#include "core/savefinder/records/yamlrecords.h"

#include "core/system/paths.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <sstream>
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

}  // namespace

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
    if (isAbsoluteLinuxPath(exe))
        budget.add(out, Record::program, exe);
    else if (!exe.empty() && isAbsoluteLinuxPath(prefix))
        budget.add(out, Record::program, system::joinLinuxPath(prefix, exe));
    const std::string workingDir = scalarAt(*game, "working_dir", budget);
    if (isAbsoluteLinuxPath(workingDir))
        budget.add(out, Record::game, workingDir);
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

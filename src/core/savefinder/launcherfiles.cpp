#include "launcherfiles.h"

#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <exception>
#include <functional>

namespace hoardwright::savefinder {

namespace {

// Launcher settings nest a few levels; a file nested deeper than this is
// not one of them, and must not run the search thread out of stack.
constexpr int kDepth = 32;

void collectYaml(const YAML::Node& node, std::vector<std::string>& out, int depth = 0)
{
    if (depth > kDepth)
        return;
    if (node.IsMap()) {
        for (const auto& item : node) {
            const YAML::Node& value = item.second;
            if (item.first.IsScalar() && item.first.Scalar() == "prefix" && value.IsScalar()) {
                if (!value.Scalar().empty())
                    out.push_back(value.Scalar());
            } else {
                collectYaml(value, out, depth + 1);
            }
        }
    } else if (node.IsSequence()) {
        for (const auto& item : node)
            collectYaml(item, out, depth + 1);
    }
}

void collectJson(const nlohmann::json& node, std::string_view key, std::vector<std::string>& out, int depth = 0)
{
    if (depth > kDepth)
        return;
    if (node.is_object()) {
        for (const auto& [name, value] : node.items()) {
            if (name == key && value.is_string()) {
                if (!value.get_ref<const std::string&>().empty())
                    out.push_back(value.get<std::string>());
            } else {
                collectJson(value, key, out, depth + 1);
            }
        }
    } else if (node.is_array()) {
        for (const auto& item : node)
            collectJson(item, key, out, depth + 1);
    }
}

}  // namespace

std::vector<std::string> lutrisPrefixes(std::string_view yml)
{
    std::vector<std::string> out;
    try {
        collectYaml(YAML::Load(std::string(yml)), out);
    } catch (const std::exception&) {
        // A file the launcher itself could not read names no prefix.
        out.clear();
    }
    return out;
}

std::vector<std::string> jsonStrings(std::string_view json, std::string_view key)
{
    std::vector<std::string> out;
    // Heroic writes plain JSON; no comments, no exceptions thrown out.
    const nlohmann::json document = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (!document.is_discarded())
        collectJson(document, key, out);
    return out;
}

}  // namespace hoardwright::savefinder

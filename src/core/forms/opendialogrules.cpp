/*
 * Prepares what an open-file dialog needs from plain texts and search results. One part splits a
 * filter into descriptions and patterns, another splits a pattern list, and the last picks the
 * folders to offer and the one to start in. The functions share no state and keep the order of
 * their input.
 */
#include "opendialogrules.h"

namespace hoardwright::forms {

std::vector<FilterPair> filterPairs(std::string_view filter)
{
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        const std::size_t bar = filter.find('|', at);
        parts.push_back(filter.substr(at, bar == std::string_view::npos ? std::string_view::npos : bar - at));
        if (bar == std::string_view::npos)
            break;
        at = bar + 1;
    }
    std::vector<FilterPair> pairs;
    // A last part without a partner is dropped: "A|*.a|B" gives one pair, and an empty filter
    // none.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        pairs.push_back({std::string(parts[i]), std::string(parts[i + 1])});
    return pairs;
}

std::vector<std::string> filterPatterns(std::string_view patterns)
{
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    std::vector<std::string> out;
    std::size_t at = 0;
    // The last piece sets at to size + 1, which ends the loop.
    while (at <= patterns.size()) {
        std::size_t end = patterns.find(';', at);
        if (end == std::string_view::npos)
            end = patterns.size();
        std::string_view pattern = patterns.substr(at, end - at);
        const std::size_t first = pattern.find_first_not_of(kSpace);
        // Blank pieces are skipped: " *.a ; ;b" gives "*.a" and "b".
        if (first != std::string_view::npos)
            out.emplace_back(pattern.substr(first, pattern.find_last_not_of(kSpace) - first + 1));
        at = end + 1;
    }
    return out;
}

DialogPlaces dialogPlaces(const std::vector<savefinder::SaveFolder>& folders,
                          const std::function<bool(const std::string& folder)>& nameable)
{
    DialogPlaces result;
    for (const savefinder::SaveFolder& f : folders) {
        // Only accepted folders count towards the limit, so a skipped one takes no place.
        if (result.places.size() == savefinder::kSidebarPlaces)
            break;
        if (f.folder.empty() || (nameable && !nameable(f.folder)))
            continue;
        result.places.push_back(f);
    }
    if (!result.places.empty())
        result.startFolder = result.places.front().folder;
    return result;
}

}  // namespace hoardwright::forms

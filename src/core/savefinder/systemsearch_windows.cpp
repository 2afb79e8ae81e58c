#include "core/savefinder/systemsearch.h"

#include "core/savefinder/places/lister_child_windows.h"
#include "core/savefinder/places/lister_windows.h"
#include "core/savefinder/places/places_windows.h"
#include "core/savefinder/places/winehome_windows.h"
#include "core/savefinder/saverule.h"

namespace hoardwright::savefinder {

std::unique_ptr<SystemSearch> systemSearch()
{
    Options options;
    options.patterns = savePatterns();
    // The Windows places from the environment's folders and the fixed
    // drives; under Wine or Proton the Linux home through drive Z: as well,
    // and every folder listed in a child process (lister_child_windows.h
    // says why), so that no call of the search's can hold the window.
    auto lister = runningUnderWine() ? childLister(ChildListing::windows) : windowsLister();
    auto windows = std::make_unique<Search>(std::move(lister), windowsSources(windowsFolders()), options);
    return std::make_unique<SystemSearch>(std::move(windows), wineLinuxSearch(options));
}

}  // namespace hoardwright::savefinder

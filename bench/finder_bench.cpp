// The save finder as Choose File runs it, on decoy homes built once per run
// on disk (warm page cache): a typical one, and one with several large
// prefixes and Steam games that holds far more than the entry budget.
// Each benchmark is one search, repeated 20 times: median and worst.

#include "core/savefinder/savefinder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace hoardwright::savefinder;

void touch(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        std::abort();
    ::close(fd);
}

// A tree of folders, each with files, down to the given depth.
void tree(const std::string& dir, int depth, int folders, int files)
{
    fs::create_directories(dir);
    for (int f = 0; f < files; ++f)
        touch(dir + "/data" + std::to_string(f) + ".pak");
    if (depth == 0)
        return;
    for (int d = 0; d < folders; ++d)
        tree(dir + "/sub" + std::to_string(d), depth - 1, folders, files);
}

// A Wine prefix as wineboot leaves it (drive_c/windows is large but never
// looked at), with one big installed game.
void prefix(const std::string& root, int gameFolders)
{
    tree(root + "/drive_c/windows/system32", 1, 10, 300);
    tree(root + "/drive_c/Program Files/Common Files", 2, 4, 5);
    tree(root + "/drive_c/Program Files (x86)/Internet Explorer", 1, 3, 6);
    tree(root + "/drive_c/users/steamuser/AppData/Roaming", 2, 5, 4);
    tree(root + "/drive_c/users/steamuser/AppData/Local", 2, 5, 4);
    if (gameFolders > 0)
        tree(root + "/drive_c/Program Files (x86)/Big Game", 4, gameFolders, 12);
    fs::create_directories(root + "/dosdevices");
    fs::create_symlink("/", root + "/dosdevices/z:");
}

void save(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    touch(path);
}

class Decoy {
public:
    explicit Decoy(bool large)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/var/tmp") + "/hoardwright-finder-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        home_ = pattern;
        const std::string steam = home_ + "/.local/share/Steam/steamapps";
        prefix(home_ + "/.wine", large ? 6 : 0);
        save(home_ + "/.wine/drive_c/GOG Games/Dark Omen/SAVEGAME/DARKOMEN.SAV");
        const int protonPrefixes = large ? 40 : 8;
        for (int i = 0; i < protonPrefixes; ++i)
            prefix(steam + "/compatdata/" + std::to_string(1000 + i) + "/pfx", large && i < 4 ? 6 : 0);
        save(steam + "/compatdata/1003/pfx/drive_c/GOG Games/Dark Omen/SAVEGAME/DARKOMEN.SAV");
        const int games = large ? 6 : 2;
        for (int g = 0; g < games; ++g)
            tree(steam + "/common/Game " + std::to_string(g), large ? 3 : 2, 7, 20);
        if (large) {
            for (int b = 0; b < 3; ++b)
                prefix(home_ + "/.local/share/bottles/bottles/Bottle " + std::to_string(b), 6);
        }
        fs::create_directories(home_ + "/.steam");
        fs::create_symlink(home_ + "/.local/share/Steam", home_ + "/.steam/steam");
        entries_ = std::distance(fs::recursive_directory_iterator(home_), fs::recursive_directory_iterator());
    }
    ~Decoy() { fs::remove_all(home_); }

    Environment environment() const { return {home_, {}, {}, {}}; }
    long entries() const { return entries_; }

private:
    std::string home_;
    long entries_ = 0;
};

void findSaves(benchmark::State& state, bool large)
{
    static const Decoy typical(false);
    static const Decoy big(true);
    const Decoy& decoy = large ? big : typical;
    const std::vector<std::string> patterns{"darkomen.*"};
    Found found;
    for (auto _ : state) {
        found = findSaveFolders(decoy.environment(), patterns);
        benchmark::DoNotOptimize(found);
    }
    state.counters["home_entries"] = static_cast<double>(decoy.entries());
    state.counters["entries_read"] = static_cast<double>(found.entriesRead);
    state.counters["folders_found"] = static_cast<double>(found.folders.size());
    state.counters["budget_spent"] = found.budgetSpent ? 1 : 0;
}

double worst(const std::vector<double>& v)
{
    return *std::max_element(v.begin(), v.end());
}

void TypicalHome(benchmark::State& state) { findSaves(state, false); }
void LargePrefixesHome(benchmark::State& state) { findSaves(state, true); }

BENCHMARK(TypicalHome)->Iterations(1)->Repetitions(20)->ComputeStatistics("worst", worst)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LargePrefixesHome)->Iterations(1)->Repetitions(20)->ComputeStatistics("worst", worst)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

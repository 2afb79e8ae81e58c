// The save search as the program runs it (background threads, low
// priority), on a generated large home: a used ~/.wine, a Steam library of
// 140 games and 150 Proton prefixes, a dozen Heroic games and their
// prefixes, a Bottles bottle and a Lutris prefix, about half a million
// entries on disk. The newest save sits two levels down in the Bottles
// bottle, under names that do not look like the game's; beside the older
// one in ~/.wine lies a newer DARKOMEN.EXE.
//
// Figures, warm (page cache full) and cold (caches dropped, then only the
// saves looked at, as playing the game does; needs root): time to the first
// save, to the newest save's folder being first, to the end of the search;
// entries read; and whether the newest folder was first 2 s after the start.
//
// With --many-saves: the cost of one snapshot (what Choose File takes from
// the search) in a home of 60,000 save folders, during and after the search.
// With --row NAME: one hostile home of the finder's tests built in DIR and
// searched to its end, once, for /usr/bin/time -v to measure (peak memory,
// CPU): forty-thousand-libraries, steam-common-to-root, install-path-root,
// name-not-utf8, sixty-thousand-saves, and a home full of folders at the
// levels the shape scans read (home-full-of-folders).
//   finder_bench [--home DIR] [--runs N]
//   finder_bench --many-saves [--home DIR]
//   finder_bench --row NAME --home DIR

#include "core/savefinder/places/linuxhome.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace hoardwright::savefinder;
using Ms = std::chrono::duration<double, std::milli>;

std::size_t made = 0;

void touch(const std::string& path, std::size_t size = 0, int age = 0)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    if (size > 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0)
        std::exit(1);
    ::close(fd);
    if (age != 0) {
        const struct timespec times[2] = {{1'700'000'000 + age, 0}, {1'700'000'000 + age, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    ++made;
}

// A tree of folders, each with files, down to the given depth.
void tree(const std::string& dir, int depth, int folders, int files)
{
    fs::create_directories(dir);
    ++made;
    for (int f = 0; f < files; ++f)
        touch(dir + "/data" + std::to_string(f) + ".pak");
    if (depth == 0)
        return;
    for (int d = 0; d < folders; ++d)
        tree(dir + "/sub" + std::to_string(d), depth - 1, folders, files);
}

void save(const std::string& path, int age, std::size_t size = 4096)
{
    fs::create_directories(fs::path(path).parent_path());
    touch(path, size, age);
}

// A Wine prefix as wineboot leaves it (drive_c/windows is large but never
// searched), with its usual program and user folders.
void prefix(const std::string& root)
{
    tree(root + "/drive_c/windows/system32", 1, 4, 150);
    tree(root + "/drive_c/windows/Fonts", 0, 0, 60);
    tree(root + "/drive_c/Program Files/Common Files", 2, 4, 5);
    tree(root + "/drive_c/Program Files (x86)/Internet Explorer", 1, 3, 6);
    tree(root + "/drive_c/users/steamuser/AppData/Roaming/Microsoft", 2, 4, 4);
    tree(root + "/drive_c/users/steamuser/AppData/Local", 2, 4, 4);
    tree(root + "/drive_c/users/Public/Documents", 0, 0, 2);
    fs::create_directories(root + "/dosdevices");
    std::error_code ec;
    fs::create_symlink("/", root + "/dosdevices/z:", ec);
    touch(root + "/system.reg");
    touch(root + "/user.reg");
}

void generate(const std::string& home)
{
    const std::string steam = home + "/.local/share/Steam/steamapps";
    for (int g = 0; g < 140; ++g)
        tree(steam + "/common/Game " + std::to_string(g), 3, 4, 20);
    for (int p = 0; p < 150; ++p)
        prefix(steam + "/compatdata/" + std::to_string(100000 + p) + "/pfx");
    save(steam + "/compatdata/100077/pfx/drive_c/users/steamuser/Documents/Dark Omen/darkomen.001", 500);

    prefix(home + "/.wine");
    tree(home + "/.wine/drive_c/Program Files/Big Suite", 3, 5, 10);
    save(home + "/.wine/drive_c/GOG Games/Dark Omen/SAVEGAME/DARKOMEN.SAV", 100);
    save(home + "/.wine/drive_c/GOG Games/Dark Omen/DARKOMEN.EXE", 999, 900'000);

    for (int g = 0; g < 12; ++g) {
        tree(home + "/Games/Heroic/Game " + std::to_string(g), 3, 5, 20);
        prefix(home + "/Games/Heroic/Prefixes/default/Game " + std::to_string(g));
    }
    prefix(home + "/.local/share/bottles/bottles/Omen");
    save(home + "/.local/share/bottles/bottles/Omen/drive_c/Program Files/Publisher/Saves/DARKOMEN.SAV", 900);
    prefix(home + "/Games/dark-omen");
    save(home + "/Games/dark-omen/drive_c/GOG Games/Dark Omen/SAVEGAME/DARKOMEN.SAV", 300);
    tree(home + "/Documents", 2, 6, 30);
    tree(home + "/.cache/mesa_shader_cache", 1, 60, 40);
    std::ofstream(home + "/.complete") << made << '\n';
}

struct Run {
    double firstSave = -1;
    double newestFirst = -1;
    double end = -1;
    std::size_t entries = 0;
    bool newestAtTwoSeconds = false;
};

Run once(const std::string& home, const std::string& newest)
{
    Options options;
    options.patterns = {"darkomen.*"};
    Environment env {home, {}, {}, {}};
    auto search = linuxSearch(env, options);
    const auto start = SteadyClock::now();
    search->start();
    Run run;
    bool sampledAtTwo = false;
    for (;;) {
        const Snapshot s = search->snapshot();
        const double at = Ms(SteadyClock::now() - start).count();
        if (run.newestFirst < 0 && !s.folders.empty() && s.folders.front().folder == newest)
            run.newestFirst = at;
        if (!sampledAtTwo && at >= 2000) {
            sampledAtTwo = true;
            run.newestAtTwoSeconds = !s.folders.empty() && s.folders.front().folder == newest;
        }
        if (s.finished) {
            run.end = at;
            run.entries = s.entriesRead;
            if (s.firstSaveAfter)
                run.firstSave = Ms(*s.firstSaveAfter).count();
            if (!sampledAtTwo)
                run.newestAtTwoSeconds = !s.folders.empty() && s.folders.front().folder == newest;
            if (s.boundReached)
                std::printf("    (stopped at a bound)\n");
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool dropCaches(const std::string& home)
{
    ::sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    if (!(drop << "3\n"))
        return false;
    drop.close();
    // Playing the game reads its own folders again: the saves are warm.
    for (const char* s : {"/.wine/drive_c/GOG Games/Dark Omen/SAVEGAME/DARKOMEN.SAV",
                          "/.local/share/bottles/bottles/Omen/drive_c/Program Files/Publisher/Saves/DARKOMEN.SAV"}) {
        struct stat st {};
        ::stat((home + s).c_str(), &st);
    }
    return true;
}

void report(const char* name, std::vector<Run> runs)
{
    const auto stat = [&](double Run::*field) {
        std::vector<double> v;
        for (const Run& r : runs)
            v.push_back(r.*field);
        std::sort(v.begin(), v.end());
        char out[96];
        std::snprintf(out, sizeof out, "%8.1f ms [%.1f-%.1f]", v[v.size() / 2], v.front(), v.back());
        return std::string(out);
    };
    int atTwo = 0;
    for (const Run& r : runs)
        atTwo += r.newestAtTwoSeconds ? 1 : 0;
    std::printf("  %s, %zu runs (median [min-max]):\n", name, runs.size());
    std::printf("    first save found       %s\n", stat(&Run::firstSave).c_str());
    std::printf("    newest save first      %s\n", stat(&Run::newestFirst).c_str());
    std::printf("    end of the search      %s\n", stat(&Run::end).c_str());
    std::printf("    entries read           %zu\n", runs.front().entries);
    std::printf("    newest first at 2 s    %d of %zu\n", atTwo, runs.size());
}

void text(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// The hostile homes of the finder's table, as files on disk.
bool generateRow(const std::string& row, const std::string& home)
{
    fs::create_directories(home);
    save(home + "/.wine/drive_c/GOG Games/Dark Omen/SAVEGAME/DARKOMEN.SAV", 1);
    std::error_code ec;
    if (row == "forty-thousand-libraries") {
        std::string vdf = "\"LibraryFolders\"\n{\n";
        for (int n = 1; n <= 40'000; ++n)
            vdf += "\t\"" + std::to_string(n) + "\"\t\"/nowhere/" + std::to_string(n) + "\"\n";
        vdf += "\t\"40001\"\t\"" + home + "/SteamLibrary\"\n}\n";
        text(home + "/.local/share/Steam/steamapps/libraryfolders.vdf", vdf);
        save(home + "/SteamLibrary/steamapps/common/Dark Omen/SAVEGAME/DARKOMEN.SAV", 2);
    } else if (row == "steam-common-to-root") {
        fs::create_directories(home + "/.local/share/Steam/steamapps");
        fs::create_symlink("/", home + "/.local/share/Steam/steamapps/common", ec);
    } else if (row == "install-path-root") {
        text(home + "/.config/heroic/gog_store/installed.json", "{\"installed\": [{\"install_path\": \"/\"}]}");
    } else if (row == "name-not-utf8") {
        save(home + "/.wine/drive_c/GOG Games/Dark Omen \xff\xfe/SAVEGAME/DARKOMEN.SAV", 9);
    } else if (row == "home-full-of-folders") {
        // 20,000 folders at the home's top and 2,500 two levels into
        // Downloads, a few files in each: what the shape scans list.
        for (int n = 0; n < 20'000; ++n)
            tree(home + "/folder " + std::to_string(n), 0, 0, 5);
        for (int a = 0; a < 50; ++a)
            for (int b = 0; b < 50; ++b)
                tree(home + "/Downloads/a" + std::to_string(a) + "/b" + std::to_string(b), 0, 0, 10);
    } else if (row == "sixty-thousand-saves") {
        for (int n = 0; n < 60'000; ++n)
            save(home + "/.wine/drive_c/GOG Games/Game " + std::to_string(n) + "/DARKOMEN.SAV", n, 700);
    } else {
        return false;
    }
    std::ofstream(home + "/.complete") << made << '\n';
    return true;
}

int runRow(const std::string& row, const std::string& home)
{
    if (!fs::exists(home + "/.complete") && !generateRow(row, home)) {
        std::fprintf(stderr, "unknown row %s\n", row.c_str());
        return 2;
    }
    Options options;
    options.patterns = {"darkomen.*"};
    options.background = false;
    const auto start = SteadyClock::now();
    const Snapshot found = findSaveFolders({home, {}, {}, {}}, options);
    std::printf("%s: %zu save folders, %zu entries read, %s, %.1f ms, first save after %.1f ms\n", row.c_str(),
                found.folders.size(), found.entriesRead, found.boundReached ? "stopped at a bound" : "to the end",
                Ms(SteadyClock::now() - start).count(),
                found.firstSaveAfter ? Ms(*found.firstSaveAfter).count() : -1.0);
    return 0;
}

// Choose File takes a snapshot each time: its cost with 60,000 save folders.
int manySaves(const std::string& home)
{
    if (!fs::exists(home + "/.complete")) {
        std::printf("Generating 60,000 save folders in %s ...\n", home.c_str());
        fs::remove_all(home);
        generateRow("sixty-thousand-saves", home);
    }
    Options options;
    options.patterns = {"darkomen.*"};
    auto search = linuxSearch({home, {}, {}, {}}, options);
    search->start();
    const auto cost = [&search](int times) {
        std::vector<double> took;
        for (int i = 0; i < times; ++i) {
            const auto start = SteadyClock::now();
            const Snapshot s = search->snapshot();
            took.push_back(Ms(SteadyClock::now() - start).count());
        }
        std::sort(took.begin(), took.end());
        return took;
    };
    // Half way: the search has found some tens of thousands by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto during = cost(20);
    const std::size_t entriesThen = search->snapshot().entriesRead;
    search->waitUntilFinished(std::chrono::minutes(2));
    const auto after = cost(50);
    std::printf("Snapshot with 60,000 save folders (median [min-max]):\n");
    std::printf("  during the search  %8.3f ms [%.3f-%.3f], %zu entries read by then\n", during[during.size() / 2],
                during.front(), during.back(), entriesThen);
    std::printf("  after its end      %8.3f ms [%.3f-%.3f]\n", after[after.size() / 2], after.front(), after.back());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--row") == 0 && i + 3 < argc + 1 && i + 1 < argc) {
            std::string home = "/var/tmp/hoardwright-bench-row";
            for (int k = 1; k + 1 < argc; ++k)
                if (std::strcmp(argv[k], "--home") == 0)
                    home = argv[k + 1];
            return runRow(argv[i + 1], home);
        }
        if (std::strcmp(argv[i], "--many-saves") == 0) {
            std::string home = "/var/tmp/hoardwright-bench-60k";
            for (int k = 1; k + 1 < argc; ++k)
                if (std::strcmp(argv[k], "--home") == 0)
                    home = argv[k + 1];
            return manySaves(home);
        }
    }

    std::string home = "/var/tmp/hoardwright-bench-home";
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--home") == 0)
            home = argv[i + 1];
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }
    if (!fs::exists(home + "/.complete")) {
        std::printf("Generating the large home in %s ...\n", home.c_str());
        fs::remove_all(home);
        generate(home);
    }
    std::ifstream count(home + "/.complete");
    std::size_t entries = 0;
    count >> entries;
    std::printf("Save search on a large home (%zu entries on disk, %s):\n", entries, home.c_str());
    const std::string newest = home + "/.local/share/bottles/bottles/Omen/drive_c/Program Files/Publisher/Saves";

    std::vector<Run> warm;
    once(home, newest);  // fills the cache
    for (int r = 0; r < runs; ++r)
        warm.push_back(once(home, newest));
    report("warm", warm);

    if (::geteuid() != 0) {
        std::printf("  cold: not measured (not root: the page cache cannot be dropped)\n");
        return 0;
    }
    std::vector<Run> cold;
    for (int r = 0; r < runs; ++r) {
        if (!dropCaches(home)) {
            std::printf("  cold: not measured (/proc/sys/vm/drop_caches cannot be written here)\n");
            return 0;
        }
        cold.push_back(once(home, newest));
    }
    report("cold (caches dropped, then the saves looked at)", cold);
    return 0;
}

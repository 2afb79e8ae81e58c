// What each hostile launcher record costs the save search, one home per
// record, each searched in a child process of its own as the program runs
// the search (its usual bounds, but normal priority): the child's peak memory
// (ru_maxrss), CPU time (user and system, the search's threads after it
// called itself finished included) and bytes written (write_bytes of
// /proc/PID/io), and whether the save beside the record was found. A child
// still busy after the time limit is stopped there and its figures are
// lower bounds (marked ">=").
//   records_bench [--row NAME] [--limit SECONDS] [--work DIR]

#include "core/savefinder/places/linuxhome.h"
#include "core/savefinder/records/records.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace hoardwright::savefinder;

namespace {

void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void save(const fs::path& path)
{
    write(path, std::string(700, '\x5a'));
}

void hardLinks(const fs::path& path, int count)
{
    for (int i = 1; i <= count; ++i)
        fs::create_hard_link(path, path.string() + "." + std::to_string(i) + ".json");
}

// A Heroic per-game settings file of about the given size naming as many
// prefixes as a record may yield (each file of the hard links names them
// all again).
std::string gameConfig(const std::string& prefix, std::size_t bytes)
{
    std::string json = "{\"omen\": {\"winePrefix\": \"" + prefix + "\"}";
    for (int i = 0; i < 255; ++i)
        json += ", \"g" + std::to_string(i) + "\": {\"winePrefix\": \"" + prefix + "-" + std::to_string(i) + "\"}";
    json += ", \"notes\": [\"n\"";
    while (json.size() + 16 < bytes)
        json += ", \"note note\"";
    return json + "]}";
}

const std::string kGog = "drive_c/GOG Games/Dark Omen/SAVEGAME/DARKOMEN.SAV";

struct Row {
    const char* name;
    std::function<void(const fs::path& home)> build;
};

const Row kRows[] = {
    {"gamesconfig-links-1000",
     [](const fs::path& h) {
         write(h / ".config/heroic/GamesConfig/omen.json", gameConfig((h / "Heroic/omen").string(), 777 * 1024));
         hardLinks(h / ".config/heroic/GamesConfig/omen.json", 1000);
         save(h / "Games/Heroic/Dark Omen/SAVEGAME/DARKOMEN.SAV");
     }},
    {"gamesconfig-links-3000",
     [](const fs::path& h) {
         write(h / ".config/heroic/GamesConfig/omen.json", gameConfig((h / "Heroic/omen").string(), 777 * 1024));
         hardLinks(h / ".config/heroic/GamesConfig/omen.json", 3000);
         save(h / "Games/Heroic/Dark Omen/SAVEGAME/DARKOMEN.SAV");
     }},
    {"gamesconfig-links-1500-to-1mb",
     [](const fs::path& h) {
         write(h / ".config/heroic/GamesConfig/omen.json", gameConfig((h / "Heroic/omen").string(), kSettingsBytes));
         hardLinks(h / ".config/heroic/GamesConfig/omen.json", 1500);
         save(h / "Games/Heroic/Dark Omen/SAVEGAME/DARKOMEN.SAV");
     }},
    {"bottles-data-yml-520000-nodes",
     [](const fs::path& h) {
         std::string yml = "x: [";
         for (int i = 0; i < 519'990; ++i)
             yml += "1,";
         write(h / ".local/share/bottles/data.yml", yml + "1]\ncustom_bottles_path: " + (h / "SSD").string() + "\n");
         save(h / ".local/share/bottles/bottles/Omen" / kGog);
     }},
    {"bottles-library-aliasing-40000-keys",
     [](const fs::path& h) {
         std::string yml = "m: &m {";
         for (int i = 0; i < 40'000; ++i)
             yml += "k" + std::to_string(i) + ": 0, ";
         yml += "name: x}\n";
         for (int i = 0; yml.size() + 32 < kSettingsBytes; ++i)
             yml += "e" + std::to_string(i) + ": {bottle: *m}\n";
         write(h / ".local/share/bottles/library.yml", yml);
         save(h / ".local/share/bottles/bottles/Omen" / kGog);
     }},
    {"lutris-folder-past-8mib",
     [](const fs::path& h) {
         for (int i = 0; i < 140; ++i) {
             std::string yml = "game:\n  working_dir: /n/" + std::to_string(i) + "\n";
             while (yml.size() < 61 * 1024)
                 yml += "# " + std::string(78, 'x') + "\n";
             write(h / ".config/lutris/games" / ("filler-" + std::to_string(1000 + i) + ".yml"), yml);
         }
         write(h / ".var/app/net.lutris.Lutris/data/lutris/games/omen.yml",
               "game:\n  working_dir: " + (h / "Spiele/Dark Omen").string() + "\n");
         save(h / "Spiele/Dark Omen/SAVEGAME/DARKOMEN.SAV");
     }},
    {"lone-surrogate",
     [](const fs::path& h) {
         write(h / ".config/heroic/gog_store/installed.json",
               "{\"installed\": [{\"install_path\": \"/n/Caf\\udce9\"}, {\"install_path\": \""
                   + (h / "GOG/Dark Omen").string() + "\"}]}");
         save(h / "GOG/Dark Omen/SAVEGAME/DARKOMEN.SAV");
     }},
    {"proc-and-sys-links",
     [](const fs::path& h) {
         fs::create_directories(h / ".config/heroic");
         fs::create_directories(h / ".config/legendary");
         fs::create_symlink("/sys/devices/system/cpu/online", h / ".config/heroic/config.json");
         fs::create_symlink("/proc/self/status", h / ".config/legendary/installed.json");
         save(h / ".wine" / kGog);
     }},
};

double seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Whether a thread of this process other than the caller is running or
// waiting to run (under load a busy thread may get no CPU for a while, so
// its CPU time alone would not tell).
bool othersBusy()
{
    const std::string self = std::to_string(::gettid());
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self)
            continue;
        std::ifstream in(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && (stat[close + 2] == 'R' || stat[close + 2] == 'D'))
            return true;
    }
    return false;
}

long long writeBytes(const std::string& io)
{
    std::ifstream in(io);
    std::string key;
    long long value = 0;
    while (in >> key >> value)
        if (key == "write_bytes:")
            return value;
    return -1;
}

// The child: the search to its end, then until its threads are idle.
[[noreturn]] void child(const fs::path& home, int out)
{
    Options options;
    options.patterns = {"darkomen.*"};
    // At the program's low priority the search's threads wait while the
    // machine is busy, and would look idle: the work is what is measured.
    options.background = false;
    const auto start = std::chrono::steady_clock::now();
    // Kept, as the program keeps its search until it quits: a search that
    // called itself finished may still be reading.
    const auto search = linuxSearch({home.string(), {}, {}, {}}, options);
    search->start();
    search->waitUntilFinished(options.bounds.time + std::chrono::seconds(5));
    const Snapshot found = search->snapshot();
    const double finished = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Threads still reading a record after the search ended burn on.
    for (int quiet = 0; quiet < 5;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        quiet = othersBusy() ? 0 : quiet + 1;
    }
    char line[256];
    const int n = std::snprintf(line, sizeof line, "%zu %s %.2f\n", found.foldersFound,
                                found.finished ? "finished" : "unfinished", finished);
    [[maybe_unused]] const auto written = ::write(out, line, static_cast<std::size_t>(n));
    std::_Exit(0);
}

void run(const Row& row, const fs::path& work, int limit)
{
    const fs::path home = work / row.name;
    fs::remove_all(home);
    fs::create_directories(home);
    row.build(home);
    int pipe[2];
    if (::pipe(pipe) != 0)
        return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe[0]);
        child(home, pipe[1]);
    }
    ::close(pipe[1]);
    const std::string io = "/proc/" + std::to_string(pid) + "/io";
    const auto start = std::chrono::steady_clock::now();
    long long written = 0;
    bool stopped = false;
    int status = 0;
    rusage usage {};
    for (;;) {
        written = std::max(written, writeBytes(io));
        if (::wait4(pid, &status, WNOHANG, &usage) == pid)
            break;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(limit)) {
            written = std::max(written, writeBytes(io));
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            stopped = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    char result[256] = {};
    const auto got = ::read(pipe[0], result, sizeof result - 1);
    ::close(pipe[0]);
    if (got > 0 && result[got - 1] == '\n')
        result[got - 1] = 0;
    const char* bound = stopped ? ">=" : "";
    std::printf("%-38s peak %s%7.1f MiB  CPU %s%7.2f s  written %s%lld B  wall %s%.1f s  %s\n", row.name, bound,
                static_cast<double>(usage.ru_maxrss) / 1024.0, bound, seconds(usage.ru_utime) + seconds(usage.ru_stime),
                bound, written, bound, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                stopped ? "(stopped at the limit)" : (std::string("found/finished/after: ") + result).c_str());
    std::fflush(stdout);
    fs::remove_all(home);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string only;
    int limit = 90;
    fs::path work = fs::temp_directory_path() / ("records-bench-" + std::to_string(::getpid()));
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--row") == 0)
            only = argv[i + 1];
        else if (std::strcmp(argv[i], "--limit") == 0)
            limit = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--work") == 0)
            work = argv[i + 1];
    }
    for (const Row& row : kRows)
        if (only.empty() || only == row.name)
            run(row, work, limit);
    fs::remove_all(work);
    return 0;
}

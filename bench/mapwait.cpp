// Starts a program and waits, with the X server's own events, until it maps
// its first top-level window. Prints the time from exec to the map in
// milliseconds, the program's peak resident memory in KiB once its first
// frame is drawn, the wall-clock time of the map (seconds since the epoch,
// as strace -ttt stamps its lines) and the CPU time the program had used by
// the map in milliseconds (all its threads), then ends it.
//   mapwait SETTLE_MS PROGRAM [ARGS...]

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

long peakResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// CPU time of every thread of the process so far, in nanoseconds, from the
// scheduler's own accounting (finer than the clock ticks of /proc/PID/stat).
double cpuMs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double ns = 0;
    if (DIR* dir = opendir(tasks.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
            double onCpu = 0;
            if (schedstat >> onCpu)
                ns += onCpu;
        }
        closedir(dir);
    }
    return ns / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SETTLE_MS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const int settleMs = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    alarm(20);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect)
            break;
    }
    const double mapMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double mapWall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const double mapCpuMs = cpuMs(child);
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long rss = peakResidentKiB(child);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    std::printf("%.2f %ld %.6f %.2f\n", mapMs, rss, mapWall, mapCpuMs);
    XCloseDisplay(display);
    return 0;
}

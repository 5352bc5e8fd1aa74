// Times start-up to a visible log-in dialog: the client, given a host, against a bare Qt
// program showing a comparable dialog (bench_startup_dialog). Each side is started as a
// process of its own, in turn (client, bare, client, ...), and timed from the start of the
// process until the X server maps its first top-level window (the one whose _NET_WM_PID is
// the process); the process's peak resident size is read at that moment and the process is
// then ended. Nothing in the client serves the benchmark: it is watched from outside.
//
// Run on an X server of its own (nothing else mapping windows):
//   Xvfb :77 -screen 0 1600x1000x24 &  DISPLAY=:77 bench_startup [--runs N] [--client PATH]
// Prints the medians of each side's time, main-thread CPU time and peak memory, their
// ratios, and the median of the run-by-run time ratios.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int DefaultRuns = 11;
constexpr int WarmUps = 2;
constexpr int TimeoutMs = 30000;

struct Sample
{
    double ms = -1;
    // The main thread's time on a processor: on a shared machine the wall clock also
    // counts the waits for one.
    double cpuMs = -1;
    long peakKiB = -1;
};

using Clock = std::chrono::steady_clock;

long peakKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

double mainThreadCpuMs(pid_t pid)
{
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = -1;
    schedstat >> ns;
    return ns < 0 ? -1 : ns / 1e6;
}

long windowPid(Display* display, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data)
            == Success
        && data && format == 32 && items == 1)
        pid = long(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

void endProcess(pid_t pid)
{
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
}

// Starts the program and waits for its first mapped top-level window.
Sample startOnce(Display* display, Atom pidAtom, const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return {};
    }
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.override_redirect)
                continue;
            if (windowPid(display, event.xmap.window, pidAtom) != pid)
                continue;
            Sample sample;
            sample.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            sample.peakKiB = peakKiB(pid);
            sample.cpuMs = mainThreadCpuMs(pid);
            endProcess(pid);
            return sample;
        }
        const double waited = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "%s ended before it showed a window (status %d)\n", argv[0], status);
            return {};
        }
        if (waited > TimeoutMs) {
            std::fprintf(stderr, "%s showed no window in %d ms\n", argv[0], TimeoutMs);
            endProcess(pid);
            return {};
        }
        pollfd x { fd, POLLIN, 0 };
        poll(&x, 1, 20);
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = DefaultRuns;
    std::string client = VU_BENCH_CLIENT;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (option == "--client" && i + 1 < argc)
            client = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--client PATH]\n", argv[0]);
            return 2;
        }
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "No X server: run on one of its own (DISPLAY)\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);

    // Both sides start with the same fresh settings, data and caches, on the X server.
    char home[] = "/tmp/bench_startup.XXXXXX";
    if (!mkdtemp(home)) {
        std::perror("mkdtemp");
        return 1;
    }
    for (const char* folder : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        setenv(folder, (std::string(home) + "/" + folder).c_str(), 1);
    const std::string runtime = std::string(home) + "/runtime";
    if (mkdir(runtime.c_str(), 0700) == 0)
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    // The log-in dialog comes first when a host is given; nothing connects before it is
    // filled in, so no server is needed.
    const std::vector<std::string> clientCommand { client, "--host", "127.0.0.1", "--port", "4433" };
    const std::vector<std::string> bareCommand { VU_BENCH_DIALOG };

    std::vector<double> clientMs, bareMs, clientCpu, bareCpu, clientMiB, bareMiB, ratios;
    for (int i = -WarmUps; i < runs; ++i) {
        const Sample a = startOnce(display, pidAtom, clientCommand);
        const Sample b = startOnce(display, pidAtom, bareCommand);
        if (a.ms < 0 || b.ms < 0)
            return 1;
        if (i < 0)
            continue;
        clientMs.push_back(a.ms);
        bareMs.push_back(b.ms);
        clientCpu.push_back(a.cpuMs);
        bareCpu.push_back(b.cpuMs);
        clientMiB.push_back(a.peakKiB / 1024.0);
        bareMiB.push_back(b.peakKiB / 1024.0);
        ratios.push_back(a.ms / b.ms);
    }
    XCloseDisplay(display);
    std::string remove = std::string("rm -rf '") + home + "'";
    if (std::system(remove.c_str()) != 0)
        std::fprintf(stderr, "Could not remove %s\n", home);

    std::printf("Start-up to a visible log-in dialog: %d alternated runs per side after %d warm-ups\n", runs, WarmUps);
    std::printf("  client: %s\n", client.c_str());
    std::printf("%-22s %14s %18s %18s\n", "", "time ms", "main thread CPU ms", "peak RSS MiB");
    std::printf("%-22s %14.1f %18.1f %18.1f\n", "client (median)", median(clientMs), median(clientCpu),
                median(clientMiB));
    std::printf("%-22s %14.1f %18.1f %18.1f\n", "bare dialog (median)", median(bareMs), median(bareCpu),
                median(bareMiB));
    std::printf("%-22s %13.2fx %17.2fx %17.2fx\n", "client / bare", median(clientMs) / median(bareMs),
                median(clientCpu) / median(bareCpu), median(clientMiB) / median(bareMiB));
    std::printf("median of the run-by-run time ratios: %.2fx (min %.2fx, max %.2fx)\n", median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}

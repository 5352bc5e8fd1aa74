// Times start-up to the first paint of the log-in dialog: the client, given a host, against
// a bare Qt program showing a comparable dialog (bench_startup_dialog). Each side is started
// as a process of its own, in turn (client, bare, client, ...), and timed from the start of
// the process until the X server first sees it draw into a top-level window of its own (the
// window's _NET_WM_PID is the process): the first damage the DAMAGE extension reports on
// it. The process is stopped at that moment, its CPU time (every thread's, those that ended
// included) and peak resident size are read, and it is ended. Nothing in the client serves
// the benchmark: it is watched from outside.
//
// With --instructions each side runs under valgrind's callgrind instead, which writes the
// instructions executed (every thread's) from the start until the first image is put into
// a window; load on the machine does not change that count.
//
// Run on an X server of its own (nothing else mapping windows):
//   Xvfb :77 -screen 0 1600x1000x24 &
//   DISPLAY=:77 bench_startup [--runs N] [--client PATH]
//   DISPLAY=:77 bench_startup --instructions [--runs N] [--client PATH]
// Prints for each side the minimum, median and maximum of each figure, and the ratios of
// the runs side by side (client / bare of the same round): minimum, median and maximum.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int DefaultRuns = 11;
constexpr int DefaultInstructionRuns = 3;
constexpr int WarmUps = 2;
constexpr int TimeoutMs = 30000;
// A start under callgrind runs some fifty times slower.
constexpr int InstructionTimeoutMs = 600000;

struct Sample
{
    double ms = -1;
    // Every thread's time on a processor: on a shared machine the wall clock also counts
    // the waits for one.
    double cpuMs = -1;
    double peakMiB = -1;
    double instructions = -1;
};

using Clock = std::chrono::steady_clock;

double elapsedMs(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double peakMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10) / 1024.0;
    }
    return -1;
}

// The process's CPU time so far, every thread's, those that ended included.
double processCpuMs(pid_t pid)
{
    clockid_t clock = 0;
    timespec now {};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &now) != 0)
        return -1;
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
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

// Windows come and go while a program starts; asking about one already gone is no error.
int ignoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

pid_t startProcess(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return -1;
    }
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

bool endedEarly(pid_t pid, const std::string& program)
{
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid)
        return false;
    std::fprintf(stderr, "%s ended before it painted a window (status %d)\n", program.c_str(), status);
    return true;
}

struct Watcher
{
    Display* display = nullptr;
    Atom pidAtom = None;
    int damageEvent = 0;
};

// Starts the program and waits for its first drawing into a top-level window of its own.
Sample paintOnce(const Watcher& x, const std::vector<std::string>& command)
{
    const Clock::time_point start = Clock::now();
    const pid_t pid = startProcess(command);
    if (pid < 0)
        return {};
    // Every new top-level window is watched from its creation, before anything can be
    // drawn into it; whose it is, is asked when it is drawn into.
    std::map<Window, Damage> damages;
    Sample sample;
    const int fd = ConnectionNumber(x.display);
    while (sample.ms < 0) {
        while (XPending(x.display)) {
            XEvent event;
            XNextEvent(x.display, &event);
            if (event.type == CreateNotify) {
                const Window window = event.xcreatewindow.window;
                damages[window] = XDamageCreate(x.display, window, XDamageReportNonEmpty);
                continue;
            }
            if (event.type == DestroyNotify) {
                damages.erase(event.xdestroywindow.window);
                continue;
            }
            if (event.type != x.damageEvent + XDamageNotify)
                continue;
            const auto* damaged = reinterpret_cast<const XDamageNotifyEvent*>(&event);
            XDamageSubtract(x.display, damaged->damage, None, None);
            if (windowPid(x.display, damaged->drawable, x.pidAtom) != pid)
                continue;
            sample.ms = elapsedMs(start);
            // Stopped where it stands, so that what is read is what the paint took.
            kill(pid, SIGSTOP);
            int status = 0;
            while (waitpid(pid, &status, WUNTRACED) < 0 && errno == EINTR) { }
            sample.cpuMs = processCpuMs(pid);
            sample.peakMiB = peakMiB(pid);
            break;
        }
        if (sample.ms >= 0)
            break;
        if (endedEarly(pid, command.front()))
            return {};
        if (elapsedMs(start) > TimeoutMs) {
            std::fprintf(stderr, "%s painted no window in %d ms\n", command.front().c_str(), TimeoutMs);
            endProcess(pid);
            return {};
        }
        pollfd xfd { fd, POLLIN, 0 };
        poll(&xfd, 1, 20);
    }
    endProcess(pid);
    for (const auto& watched : damages)
        XDamageDestroy(x.display, watched.second);
    XSync(x.display, False);
    // Events of the windows just forgotten.
    while (XPending(x.display)) {
        XEvent event;
        XNextEvent(x.display, &event);
    }
    return sample;
}

// The instructions of the first part of a callgrind profile, or -1 while it is not written
// whole (its last line is its totals).
double dumpedInstructions(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    double totals = -1;
    while (std::getline(file, line)) {
        if (line.rfind("totals:", 0) == 0)
            totals = std::strtod(line.c_str() + 7, nullptr);
    }
    return totals;
}

// Starts the program under callgrind, which writes a profile part each time an image is put
// into a window; the first part counts what the start took up to the first paint.
Sample countOnce(const std::vector<std::string>& command, const std::string& folder, int run)
{
    const std::string out = folder + "/callgrind." + std::to_string(run);
    std::vector<std::string> counted { "/usr/bin/valgrind",           "--tool=callgrind",
                                       "--callgrind-out-file=" + out, "--dump-after=xcb_shm_put_image",
                                       "--dump-after=xcb_put_image",  "--collect-systime=no" };
    counted.insert(counted.end(), command.begin(), command.end());
    const Clock::time_point start = Clock::now();
    const pid_t pid = startProcess(counted);
    if (pid < 0)
        return {};
    Sample sample;
    for (;;) {
        sample.instructions = dumpedInstructions(out + ".1");
        if (sample.instructions >= 0)
            break;
        if (endedEarly(pid, command.front()))
            return {};
        if (elapsedMs(start) > InstructionTimeoutMs) {
            std::fprintf(stderr, "%s painted no window in %d ms under callgrind\n", command.front().c_str(),
                         InstructionTimeoutMs);
            endProcess(pid);
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    endProcess(pid);
    return sample;
}

struct Spread
{
    double min;
    double median;
    double max;
};

Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return { values.front(), median, values.back() };
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void printRow(const char* what, const std::vector<double>& client, const std::vector<double>& bare, const char* unit)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < client.size(); ++i)
        ratios.push_back(client[i] / bare[i]);
    const Spread c = spread(client);
    const Spread b = spread(bare);
    const Spread r = spread(ratios);
    std::printf("%-22s client %9.1f %9.1f %9.1f   bare %9.1f %9.1f %9.1f %s\n", what, c.min, c.median, c.max, b.min,
                b.median, b.max, unit);
    std::printf("%-22s client / bare, run by run: %.2f / %.2f / %.2f (min / median / max)\n", "", r.min, r.median,
                r.max);
}

} // namespace

int main(int argc, char** argv)
{
    bool instructions = false;
    int runs = -1;
    std::string client = VU_BENCH_CLIENT;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (option == "--client" && i + 1 < argc)
            client = argv[++i];
        else if (option == "--instructions")
            instructions = true;
        else {
            std::fprintf(stderr, "usage: %s [--instructions] [--runs N] [--client PATH]\n", argv[0]);
            return 2;
        }
    }
    if (runs < 0)
        runs = instructions ? DefaultInstructionRuns : DefaultRuns;

    Watcher x;
    x.display = XOpenDisplay(nullptr);
    if (!x.display) {
        std::fprintf(stderr, "No X server: run on one of its own (DISPLAY)\n");
        return 2;
    }
    int damageError = 0;
    if (!XDamageQueryExtension(x.display, &x.damageEvent, &damageError)) {
        std::fprintf(stderr, "The X server has no DAMAGE extension\n");
        return 2;
    }
    XSetErrorHandler(ignoreXErrors);
    XSelectInput(x.display, DefaultRootWindow(x.display), SubstructureNotifyMask);
    XSync(x.display, False);
    x.pidAtom = XInternAtom(x.display, "_NET_WM_PID", False);

    // Both sides start with the same fresh settings, data and caches, on the X server; the
    // warm-up runs leave what a start leaves behind for the next one.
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

    const std::string loadBefore = loadAverage();
    std::vector<Sample> clientSamples, bareSamples;
    for (int i = -WarmUps; i < runs; ++i) {
        const int round = i + WarmUps;
        Sample a, b;
        if (instructions) {
            a = countOnce(clientCommand, home, 2 * round);
            b = countOnce(bareCommand, home, 2 * round + 1);
        } else {
            a = paintOnce(x, clientCommand);
            b = paintOnce(x, bareCommand);
        }
        if ((instructions && (a.instructions < 0 || b.instructions < 0)) || (!instructions && (a.ms < 0 || b.ms < 0)))
            return 1;
        if (i < 0)
            continue;
        clientSamples.push_back(a);
        bareSamples.push_back(b);
    }
    XCloseDisplay(x.display);
    std::string remove = std::string("rm -rf '") + home + "'";
    if (std::system(remove.c_str()) != 0)
        std::fprintf(stderr, "Could not remove %s\n", home);

    auto figures = [](const std::vector<Sample>& samples, double Sample::*figure) {
        std::vector<double> values;
        for (const Sample& sample : samples)
            values.push_back(sample.*figure);
        return values;
    };
    std::printf("Start-up to the first paint of the log-in dialog: %d alternated runs per side after %d warm-ups\n",
                runs, WarmUps);
    std::printf("  client: %s\n", client.c_str());
    std::printf("  load average before: %s, after: %s\n", loadBefore.c_str(), loadAverage().c_str());
    std::printf("%-22s %-32s %-32s\n", "", "        min    median       max", "      min    median       max");
    if (instructions) {
        std::vector<double> clientM, bareM;
        for (const Sample& s : clientSamples)
            clientM.push_back(s.instructions / 1e6);
        for (const Sample& s : bareSamples)
            bareM.push_back(s.instructions / 1e6);
        printRow("instructions", clientM, bareM, "million, every thread");
        return 0;
    }
    printRow("time", figures(clientSamples, &Sample::ms), figures(bareSamples, &Sample::ms), "ms, wall clock");
    printRow("CPU time", figures(clientSamples, &Sample::cpuMs), figures(bareSamples, &Sample::cpuMs),
             "ms, every thread");
    printRow("peak memory", figures(clientSamples, &Sample::peakMiB), figures(bareSamples, &Sample::peakMiB),
             "MiB resident");
    return 0;
}

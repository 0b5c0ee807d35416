// Start-up benchmark of the desktop client against a minimal Qt Quick application: both run
// alternately on the same machine, each round in the same order, and the medians of the wall
// time to the first frame and of the peak resident memory are printed with their ratios. The
// client runs twice a round: signed out (its first frame shows the sign-in page) and signed in
// (the first frame after a sign-in that the client starts at its first frame, against the
// screenshot account service). Both client runs also watch the window for a stretch of
// idleness: an idle window swaps no frame and fires no timer, a text cursor's blink aside.
// A third client run a round signs in, lets the dashboard settle and then presses the eight
// sidebar destinations in turn for a number of rounds: the time from each press to the first
// frame that shows the new page, on the page's first visit in the process and on later ones,
// and the peak memory once every page has been visited.
//
//   startup_bench [--runs N] [--idle-ms MS] [--settle-ms MS] [--page-rounds R]
//
// Defaults: 7 runs (after one warm-up round that is not counted), a 1000 ms idle stretch
// watched after 3000 ms of settling (what the first screen starts, such as a fade, ends first),
// and 4 rounds of page switches.
// The exit status is 0 whenever every run gave its figures, goals met or not.
// The programs run on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise, with a
// home folder of their own, so the user's settings are never touched.
#include "ChildProcess.h"
#include "Median.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

struct Line
{
    double atMs = 0; // since the program was started
    std::string text;
};

struct Run
{
    bool ok = false;
    std::vector<Line> lines;
    double peakMiB = 0;
    std::string errorFile;

    std::optional<Line> find(const std::string &prefix) const
    {
        for (const Line &line : lines)
            if (line.text.rfind(prefix, 0) == 0)
                return line;
        return std::nullopt;
    }
};

// Reads lines until the child closes its output or the deadline passes; each line is stamped
// with the time since `started`.
std::vector<Line> readLines(int descriptor, steady_clock::time_point started, milliseconds limit,
                            std::size_t maxLines = SIZE_MAX)
{
    std::vector<Line> lines;
    std::string pending;
    const auto deadline = started + limit;
    while (lines.size() < maxLines) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd ready{descriptor, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left)) <= 0)
            break;
        char buffer[512];
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got <= 0)
            break;
        const double at = duration<double, std::milli>(steady_clock::now() - started).count();
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            lines.push_back({at, pending.substr(0, end)});
            pending.erase(0, end + 1);
        }
    }
    return lines;
}

Run runOnce(const fs::path &program, const std::map<std::string, std::string> &environment,
            const std::string &errorFile)
{
    Run run;
    run.errorFile = errorFile;
    const auto started = steady_clock::now();
    const ChildProcess child = ChildProcess::start(program, environment, errorFile);
    if (child.pid < 0)
        return run;
    close(child.input);
    run.lines = readLines(child.output, started, seconds(60));
    close(child.output);
    int status = 0;
    rusage usage{};
    if (wait4(child.pid, &status, WNOHANG, &usage) == 0) {
        kill(child.pid, SIGKILL);
        wait4(child.pid, &status, 0, &usage);
    }
    run.peakMiB = usage.ru_maxrss / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

constexpr const char *pageNames[] = {"Dashboard", "Games",   "Servers",  "Routes",
                                     "Ping",      "Reports", "Settings", "Account"};
constexpr int pageCount = 8;

struct PageSeries
{
    std::vector<double> firstMs[pageCount];
    std::vector<double> laterMs[pageCount];
    std::vector<double> peakMiB;
    std::vector<double> nowMiB;
};

// Takes the "switch" and "pages-memory" lines of one run; false when a line is missing.
bool recordPages(const Run &run, int rounds, PageSeries &series)
{
    int switches = 0;
    bool memory = false;
    for (const Line &line : run.lines) {
        int page = -1;
        int visit = 0;
        double ms = 0;
        long peak = 0;
        long now = 0;
        if (std::sscanf(line.text.c_str(), "switch page=%d visit=%d ms=%lf", &page, &visit, &ms) ==
                3 &&
            page >= 0 && page < pageCount) {
            (visit == 1 ? series.firstMs : series.laterMs)[page].push_back(ms);
            ++switches;
        } else if (std::sscanf(line.text.c_str(), "pages-memory peak=%ld now=%ld", &peak, &now) ==
                   2) {
            series.peakMiB.push_back(peak / 1024.0);
            series.nowMiB.push_back(now / 1024.0);
            memory = true;
        }
    }
    return run.ok && memory && switches == rounds * pageCount;
}

struct Series
{
    std::vector<double> frameMs;
    std::vector<double> peakMiB;
    std::vector<double> signInMs;
    std::vector<std::string> idle;
    int idleBreaches = 0;
};

// "idle frames=F blink=B timers=T ..." is idle when no timer but a cursor's fired and every
// frame can be put down to a blink.
bool isIdle(const std::string &line)
{
    int frames = -1;
    int blink = -1;
    int timers = -1;
    if (std::sscanf(line.c_str(), "idle frames=%d blink=%d timers=%d", &frames, &blink, &timers) !=
        3)
        return false;
    return timers == 0 && frames <= blink;
}

void printRow(const char *name, const Series &series, const Series &base)
{
    const double frame = median(series.frameMs);
    const double peak = median(series.peakMiB);
    std::printf("%-22s %9.1f ms %9.1f MiB", name, frame, peak);
    if (&series != &base)
        std::printf("   x%.2f  x%.2f", frame / median(base.frameMs), peak / median(base.peakMiB));
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 7;
    int idleMs = 1000;
    int settleMs = 3000;
    int pageRounds = 4;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--idle-ms")
            idleMs = std::max(0, std::atoi(argv[i + 1]));
        else if (option == "--settle-ms")
            settleMs = std::max(0, std::atoi(argv[i + 1]));
        else if (option == "--page-rounds")
            pageRounds = std::max(1, std::atoi(argv[i + 1]));
    }
    const fs::path folder = fs::canonical("/proc/self/exe").parent_path();
    const fs::path minimal = folder / "startup-minimal";
    const fs::path client = folder / "startup-client";
    const fs::path service = folder / "tovrin-screenshot-service";

    char scratchName[] = "/tmp/tovrin-startup-bench-XXXXXX";
    if (!mkdtemp(scratchName)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path scratch = scratchName;
    std::map<std::string, std::string> environment = {
        {"HOME", scratch / "home"},
        {"XDG_CONFIG_HOME", scratch / "home/.config"},
        {"XDG_DATA_HOME", scratch / "home/.local/share"},
        {"XDG_RUNTIME_DIR", scratch / "runtime"},
    };
    fs::create_directories(scratch / "home");
    fs::create_directories(scratch / "runtime");
    fs::permissions(scratch / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    if (!std::getenv("QT_QPA_PLATFORM"))
        environment["QT_QPA_PLATFORM"] = "offscreen";
    if (!std::getenv("FONTCONFIG_FILE"))
        environment["FONTCONFIG_FILE"] = TOVRIN_SOURCE_DIR "/tools/fontconfig/fonts.conf";

    // The account service accepts any name and password; it runs until it is stopped.
    const ChildProcess account = ChildProcess::start(service, environment, scratch / "service.log");
    const auto originLines = readLines(account.output, steady_clock::now(), seconds(10), 1);
    if (originLines.empty()) {
        std::fprintf(stderr, "the account service did not start\n");
        return 1;
    }
    environment["TOVRIN_API_ORIGIN"] = originLines.front().text;

    auto signedOut = environment;
    signedOut["TOVRIN_BENCH_IDLE_MS"] = std::to_string(idleMs);
    signedOut["TOVRIN_BENCH_SETTLE_MS"] = std::to_string(settleMs);
    auto signedIn = signedOut;
    signedIn["TOVRIN_BENCH_SIGN_IN"] = "1";
    auto switching = environment;
    switching["TOVRIN_BENCH_PAGES"] = std::to_string(pageRounds);
    switching["TOVRIN_BENCH_SETTLE_MS"] = std::to_string(settleMs);

    Series base;
    Series out;
    Series in;
    PageSeries pages;
    bool failed = false;
    auto record = [&](const Run &run, Series &series, const char *frameLine, const char *what) {
        const auto frame = run.find(frameLine);
        const auto idle = run.find("idle ");
        if (!run.ok || !frame) {
            std::fprintf(stderr, "%s: no \"%s\" line (see %s)\n", what, frameLine,
                         run.errorFile.c_str());
            failed = true;
            return;
        }
        series.frameMs.push_back(frame->atMs);
        series.peakMiB.push_back(run.peakMiB);
        if (const auto first = run.find("frame signed-out"); first && frame->text != first->text)
            series.signInMs.push_back(frame->atMs - first->atMs);
        if (idle) {
            // The first breach is the one shown, else the first run's line.
            if (!isIdle(idle->text) && series.idleBreaches++ == 0)
                series.idle.insert(series.idle.begin(), idle->text);
            else
                series.idle.push_back(idle->text);
        }
    };
    for (int round = 0; round <= runs && !failed; ++round) {
        const Run a = runOnce(minimal, environment, scratch / "minimal.log");
        const Run b = runOnce(client, signedOut, scratch / "client-signed-out.log");
        const Run c = runOnce(client, signedIn, scratch / "client-signed-in.log");
        const Run d = runOnce(client, switching, scratch / "client-pages.log");
        if (round == 0)
            continue; // warm-up
        record(a, base, "frame signed-out", "minimal application");
        record(b, out, "frame signed-out", "client signed out");
        record(c, in, "frame signed-in", "client signed in");
        if (!recordPages(d, pageRounds, pages)) {
            std::fprintf(stderr, "page switches: not every switch reported (see %s)\n",
                         (scratch / "client-pages.log").c_str());
            failed = true;
        }
    }
    kill(account.pid, SIGTERM);
    close(account.input);
    close(account.output);
    waitpid(account.pid, nullptr, 0);
    if (failed)
        return 1;

    std::printf("start-up, %d runs each (medians)   first frame   peak memory   ratios\n", runs);
    printRow("minimal application", base, base);
    printRow("client, signed out", out, base);
    printRow("client, signed in", in, base);
    std::printf("  (signed in: the first frame after the sign-in; the sign-in itself took %.1f "
                "ms)\n",
                median(in.signInMs));
    if (idleMs > 0) {
        std::printf("idle over %d ms after %d ms (a breach if any run had one):\n"
                    "  signed out: %s (%d of %d runs not idle)\n"
                    "  signed in:  %s (%d of %d runs not idle)\n",
                    idleMs, settleMs, out.idle.front().c_str(), out.idleBreaches, runs,
                    in.idle.front().c_str(), in.idleBreaches, runs);
    }
    std::printf("page switch, press to the first frame of the page, %d runs x %d rounds "
                "(medians)\n%-22s %11s %11s\n",
                runs, pageRounds, "page", "first visit", "later visit");
    double slowestSwitch = 0;
    for (int page = 0; page < pageCount; ++page) {
        const double first = median(pages.firstMs[page]);
        const double later = median(pages.laterMs[page]);
        slowestSwitch = std::max({slowestSwitch, first, later});
        std::printf("  %-20s %8.1f ms %8.1f ms\n", pageNames[page], first, later);
    }
    const double pagesRatio = median(pages.peakMiB) / median(base.peakMiB);
    std::printf("memory after visiting every page: peak %.1f MiB x%.2f, resident then %.1f MiB\n",
                median(pages.peakMiB), pagesRatio, median(pages.nowMiB));

    const double frameRatio = median(out.frameMs) / median(base.frameMs);
    const double outRatio = median(out.peakMiB) / median(base.peakMiB);
    const double inRatio = median(in.peakMiB) / median(base.peakMiB);
    const bool idleMet = out.idleBreaches + in.idleBreaches == 0;
    auto verdict = [](bool met) {
        return met ? "met" : "NOT met";
    };
    std::printf("goals: first frame <= x1.5: %s; peak memory signed out <= x1.2: %s, signed in "
                "<= x1.3: %s;\n       page switch <= 50 ms: %s; memory after every page <= "
                "x1.4: %s; idle: %s\n",
                verdict(frameRatio <= 1.5), verdict(outRatio <= 1.2), verdict(inRatio <= 1.3),
                verdict(slowestSwitch <= 50), verdict(pagesRatio <= 1.4),
                idleMs == 0 ? "not watched" : verdict(idleMet));
    fs::remove_all(scratch);
    return 0;
}

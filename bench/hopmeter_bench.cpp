// Accuracy and cost of tovrin-hopmeter. For several one-way delays, a relay holds every datagram
// between the probe and a node of its own, and each probe run is compared with the round trips
// the relay saw on the probe's side of the wire:
// - accuracy: the probe reports whole milliseconds (at least 1), the median of three, so a
//   perfect probe reports exactly that figure of the wire's round trips; the difference is
//   the probe's own error. The runs of one delay spread their round trips evenly over one
//   millisecond (each adds k/N ms), so that truncation meets every fraction of a millisecond
//   alike; the mean of (reported + 0.5 - wire) then estimates the probe's own lag;
// - wall time against the ideal (the three wire round trips and the two 150 ms pauses): the
//   probe's fixed cost per run, of which process start and exit are measured apart (a run
//   whose input is refused at once); the probe is started from a small process of the
//   benchmark's own, forked before the node and the relay exist;
// - peak resident memory.
//
//   hopmeter_bench [--runs N]     (N runs per delay, 5 by default)
//
// The exit status is 0 whenever every run gave its figures, goals met or not.
#include "ChildProcess.h"
#include "DelayRelay.h"
#include "Median.h"
#include "wireguard/Crypto.h"
#include "wireguard/Responder.h"

#include <sodium.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono;

namespace {

std::string base64(const wireguard::Key &key)
{
    char text[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(text, sizeof text, key.data(), key.size(), sodium_base64_VARIANT_ORIGINAL);
    return text;
}

struct ProbeRun
{
    std::string output;
    double wallMs = 0;
    double peakMiB = 0;
};

// Runs the probe with the input on its standard input; wall time and peak resident size.
ProbeRun runProbe(const std::filesystem::path &program, const std::string &input)
{
    const auto started = steady_clock::now();
    const ChildProcess child = ChildProcess::start(program);
    if (child.pid < 0)
        return {};
    [[maybe_unused]] const ssize_t written = write(child.input, input.data(), input.size());
    close(child.input);
    ProbeRun run;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(child.output, buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<std::size_t>(got));
    close(child.output);
    int status = 0;
    rusage usage{};
    wait4(child.pid, &status, 0, &usage);
    run.wallMs = duration<double, std::milli>(steady_clock::now() - started).count();
    run.peakMiB = usage.ru_maxrss / 1024.0;
    return run;
}

bool readFully(int fd, void *data, std::size_t size)
{
    auto *at = static_cast<char *>(data);
    while (size > 0) {
        const ssize_t got = read(fd, at, size);
        if (got <= 0)
            return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool writeFully(int fd, const void *data, std::size_t size)
{
    const auto *at = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t put = write(fd, at, size);
        if (put <= 0)
            return false;
        at += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool sendText(int fd, const std::string &text)
{
    const std::uint32_t length = static_cast<std::uint32_t>(text.size());
    return writeFully(fd, &length, sizeof length) && writeFully(fd, text.data(), text.size());
}

std::optional<std::string> receiveText(int fd)
{
    std::uint32_t length = 0;
    if (!readFully(fd, &length, sizeof length))
        return std::nullopt;
    std::string text(length, '\0');
    if (!readFully(fd, text.data(), length))
        return std::nullopt;
    return text;
}

// Starts the probe runs from a small process forked before the node and the relay exist.
// Forking this process once they do would copy them and their threads, several milliseconds
// on a virtual machine counted as the probe's; a spawned child (vfork) shares this process's
// memory until it starts the probe and reports that as its own peak.
class ProbeLauncher
{
public:
    explicit ProbeLauncher(const std::filesystem::path &program)
    {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return;
        helper = fork();
        if (helper == 0) {
            close(ends[0]);
            while (const auto input = receiveText(ends[1])) {
                const ProbeRun run = runProbe(program, *input);
                if (!writeFully(ends[1], &run.wallMs, sizeof run.wallMs) ||
                    !writeFully(ends[1], &run.peakMiB, sizeof run.peakMiB) ||
                    !sendText(ends[1], run.output))
                    break;
            }
            _exit(0);
        }
        close(ends[1]);
        channel = ends[0];
    }
    ~ProbeLauncher()
    {
        close(channel);
        waitpid(helper, nullptr, 0);
    }
    ProbeLauncher(const ProbeLauncher &) = delete;
    ProbeLauncher &operator=(const ProbeLauncher &) = delete;

    ProbeRun run(const std::string &input)
    {
        ProbeRun run;
        if (!sendText(channel, input) || !readFully(channel, &run.wallMs, sizeof run.wallMs) ||
            !readFully(channel, &run.peakMiB, sizeof run.peakMiB))
            return {};
        run.output = receiveText(channel).value_or(std::string());
        return run;
    }

private:
    int channel = -1;
    pid_t helper = -1;
};

long reportedMs(const std::string &output)
{
    const auto at = output.find("\"ms\":");
    return at == std::string::npos ? -2 : std::stol(output.substr(at + 5));
}

// What a perfect probe reports for these round trips: each in whole milliseconds, truncated,
// at least 1, and the median of them in integer arithmetic.
long perfectReport(const std::vector<nanoseconds> &trips)
{
    std::vector<long> whole;
    for (const nanoseconds trip : trips)
        whole.push_back(std::max<long>(1, duration_cast<milliseconds>(trip).count()));
    return median(whole);
}

struct DelayFigures
{
    std::vector<double> wireMs;
    std::vector<double> reportedMs;
    std::vector<double> errorMs; // |reported - perfect report|
    std::vector<double> lagMs;   // reported + 0.5 - wire: the lag with truncation taken out
    std::vector<double> overMs;  // wall - ideal
    std::vector<double> peakMiB;
};

} // namespace

int main(int argc, char **argv)
{
    int runs = 5;
    if (argc == 3 && std::string(argv[1]) == "--runs")
        runs = std::max(1, std::atoi(argv[2]));
    const auto program =
        std::filesystem::canonical("/proc/self/exe").parent_path() / "tovrin-hopmeter";
    ProbeLauncher launcher(program);
    wireguard::Crypto::initialise();

    // Process start, reading and refusing the input, exit: the part of the fixed cost that
    // does not depend on the node.
    std::vector<double> startMs;
    for (int run = 0; run < runs; ++run)
        startMs.push_back(launcher.run("{}").wallMs);

    std::printf("%d runs per delay, medians (lag: mean)%s\n", runs,
                runs == 1 ? " (one run: a smoke test)" : "");
    std::printf("%8s %10s %9s %9s %9s %11s %9s\n", "delay", "wire RTT", "reported", "|error|",
                "lag", "wall-ideal", "peak");
    bool broken = false;
    std::vector<double> allErrors;
    std::vector<double> allOver;
    double worstPeak = 0;
    for (const int delayMs : {0, 5, 25, 100}) {
        DelayFigures figures;
        for (int run = 0; run < runs; ++run) {
            const wireguard::Key clientPrivate = wireguard::Crypto::generatePrivateKey();
            wireguard::Responder node({wireguard::Crypto::generatePrivateKey(),
                                       wireguard::Crypto::publicKey(clientPrivate)});
            const auto spread = microseconds(500 * run / runs); // each way: k/N ms a round trip
            DelayRelay relay(node.port(), milliseconds(delayMs) + spread);
            const std::string input =
                "{\"Private\":\"" + base64(clientPrivate) + "\",\"Public\":\"" +
                base64(node.publicKey()) +
                "\",\"Endpoint\":\"127.0.0.1:" + std::to_string(relay.port()) + "\"}";
            const ProbeRun probe = launcher.run(input);
            const auto trips = relay.roundTrips();
            const long reported = reportedMs(probe.output);
            if (trips.size() != 3 || reported < 1) {
                std::fprintf(stderr, "delay %d ms: %zu round trips, output \"%s\"\n", delayMs,
                             trips.size(), probe.output.c_str());
                broken = true;
                continue;
            }
            double wire = 0;
            std::vector<double> tripMs;
            for (const nanoseconds trip : trips) {
                tripMs.push_back(duration<double, std::milli>(trip).count());
                wire += tripMs.back();
            }
            figures.wireMs.push_back(median(tripMs));
            figures.reportedMs.push_back(static_cast<double>(reported));
            figures.errorMs.push_back(
                std::abs(static_cast<double>(reported - perfectReport(trips))));
            figures.lagMs.push_back(static_cast<double>(reported) + 0.5 - median(tripMs));
            figures.overMs.push_back(probe.wallMs - (wire + 300.0));
            figures.peakMiB.push_back(probe.peakMiB);
        }
        if (figures.wireMs.empty())
            continue;
        double lag = 0;
        for (const double value : figures.lagMs)
            lag += value / static_cast<double>(figures.lagMs.size());
        std::printf("%5d ms %7.3f ms %6.0f ms %6.2f ms %+6.2f ms %+8.1f ms %5.2f MiB\n", delayMs,
                    median(figures.wireMs), median(figures.reportedMs), median(figures.errorMs),
                    lag, median(figures.overMs), median(figures.peakMiB));
        allErrors.insert(allErrors.end(), figures.errorMs.begin(), figures.errorMs.end());
        allOver.insert(allOver.end(), figures.overMs.begin(), figures.overMs.end());
        worstPeak =
            std::max(worstPeak, *std::max_element(figures.peakMiB.begin(), figures.peakMiB.end()));
    }
    if (allErrors.empty())
        return 1;
    const double error = median(allErrors);
    const double over = median(allOver);
    std::printf("fixed cost per run: %.1f ms over the ideal, of which process start and exit "
                "%.1f ms\n",
                over, median(startMs));
    std::printf("goals: |error| <= 0.5 ms: %s (%.2f); wall <= ideal + 10 ms: %s (%+.1f); "
                "peak <= 5 MiB: %s (%.2f)\n",
                error <= 0.5 ? "met" : "NOT met", error, over <= 10 ? "met" : "NOT met", over,
                worstPeak <= 5 ? "met" : "NOT met", worstPeak);
    return broken ? 1 : 0;
}

// Accuracy and cost of tovrin-hopmeter: for several one-way delays a relay holds every datagram
// between the probe and a node; prints the true round trip, the reported "ms", the probe's
// wall time against the ideal (three round trips and two 150 ms pauses) and its peak memory.
#include "DelayRelay.h"
#include "wireguard/Crypto.h"
#include "wireguard/Responder.h"

#include <sodium.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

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
    microseconds wallTime{};
    long peakKilobytes = 0;
};

// Runs the probe with the input on its standard input; wall time and peak resident size.
ProbeRun runProbe(const std::filesystem::path &program, const std::string &input)
{
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        return {};
    const auto started = steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[1]);
        close(fromChild[0]);
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    [[maybe_unused]] const ssize_t written = write(toChild[1], input.data(), input.size());
    close(toChild[1]);
    ProbeRun run;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(fromChild[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<std::size_t>(got));
    close(fromChild[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wallTime = duration_cast<microseconds>(steady_clock::now() - started);
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

long reportedMs(const std::string &output)
{
    const auto at = output.find("\"ms\":");
    return at == std::string::npos ? -2 : std::stol(output.substr(at + 5));
}

} // namespace

int main(int, char **argv)
{
    wireguard::Crypto::initialise();
    const auto program = std::filesystem::canonical(argv[0]).parent_path() / "tovrin-hopmeter";
    std::printf("%8s %10s %9s %8s %11s %11s %10s %9s\n", "delay", "true RTT", "reported", "diff",
                "wall", "ideal", "wall-ideal", "peak");
    bool allMet = true;
    for (const int delayMs : {0, 5, 25, 100}) {
        const wireguard::Key clientPrivate = wireguard::Crypto::generatePrivateKey();
        wireguard::Responder node(
            {wireguard::Crypto::generatePrivateKey(), wireguard::Crypto::publicKey(clientPrivate)});
        DelayRelay relay(node.port(), milliseconds(delayMs));
        const std::string input = "{\"Private\":\"" + base64(clientPrivate) + "\",\"Public\":\"" +
                                  base64(node.publicKey()) +
                                  "\",\"Endpoint\":\"127.0.0.1:" + std::to_string(relay.port()) +
                                  "\"}";
        const ProbeRun run = runProbe(program, input);

        auto trips = relay.roundTrips();
        std::sort(trips.begin(), trips.end());
        const double trueRtt =
            trips.empty()
                ? -1.0
                : (trips[(trips.size() - 1) / 2] + trips[trips.size() / 2]).count() / 2000.0;
        const long reported = reportedMs(run.output);
        const double ideal = 3 * trueRtt + 300.0;
        const double wall = run.wallTime.count() / 1000.0;
        std::printf("%5d ms %7.3f ms %6ld ms %+5.2f ms %8.1f ms %8.1f ms %+7.1f ms %6.1f MB\n",
                    delayMs, trueRtt, reported, reported - trueRtt, wall, ideal, wall - ideal,
                    run.peakKilobytes / 1024.0);
        allMet = allMet && trips.size() == 3 && std::abs(reported - trueRtt) <= 1.0 &&
                 std::abs(wall - ideal) <= 30.0 && run.peakKilobytes < 10 * 1024;
    }
    std::printf("targets (|diff| <= 1 ms, |wall-ideal| <= 30 ms, peak < 10 MB): %s\n",
                allMet ? "met" : "NOT met");
    return allMet ? 0 : 1;
}

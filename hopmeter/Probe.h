#pragma once

#include "ProbeInput.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The probe's whole flow from the input text to the result line, with the look-up, the
// attempt and the pause between attempts passed in so tests can stand in for them.
class Probe
{
public:
    struct Result
    {
        std::int64_t ms = -1;
        int replies = 0;
    };
    using Resolver = std::function<std::optional<std::vector<std::string>>(
        const std::string &host, const std::string &port)>;
    using Sampler = std::function<std::int64_t(const std::string &configuration,
                                               const wireguard::Key &publicKey)>;
    using Pause = std::function<void(std::chrono::milliseconds)>;

    static constexpr int attempts = 3;
    static constexpr std::chrono::milliseconds pauseBetweenAttempts{150};
    static constexpr std::chrono::seconds resolveLimit{3};

    Probe(Resolver resolver, Sampler sampler, Pause pause);
    // The real thing: the system resolver under its deadline, real devices, real sleeps.
    static Probe standard();

    // Nothing for every input the probe refuses (the program then exits with status 1).
    std::optional<Result> run(std::string_view inputText) const;

    // Lines 1 to 3 of each attempt's configuration: the keys as lower-case hex.
    static std::string configuration(const ProbeInput &input);
    // The middle sample, or the truncated mean of the two middle ones; -1 for none.
    static std::int64_t median(std::vector<std::int64_t> samples);
    // {"ms":…,"replies":…} and a newline.
    static std::string format(const Result &result);

private:
    Resolver resolver;
    Sampler sampler;
    Pause pause;
};

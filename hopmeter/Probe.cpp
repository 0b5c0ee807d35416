/*
 * Turns an input text into a median handshake time: run() parses it, resolves its endpoint once,
 * then samples a fixed number of times with the same key lines plus one address. Failed attempts
 * stay out of the median and move the next attempt to another address, if there is one. The
 * look-up, sampler and pause come in through the constructor.
 */
#include "Probe.h"

#include "EndpointResolver.h"
#include "HandshakeSampler.h"
#include "HostPort.h"
#include "pause/PreciseSleep.h"
#include "wireguard/Hex.h"

#include <nlohmann/json.hpp>

#include <algorithm>

Probe::Probe(Resolver resolver, Sampler sampler, Pause pause)
    : resolver(std::move(resolver)), sampler(std::move(sampler)), pause(std::move(pause))
{}

Probe Probe::standard()
{
    return Probe(
        [](const std::string &host, const std::string &port) {
            // Taken when the look-up is called, so time spent before it does not use up the limit.
            const auto deadline = EndpointResolver::Clock::now() + resolveLimit;
            return EndpointResolver::resolveEndpoints(deadline, host, port);
        },
        [](const std::string &configuration, const wireguard::Key &publicKey) {
            return HandshakeSampler().sample(configuration, publicKey);
        },
        [](std::chrono::milliseconds duration) { platform::sleepPrecisely(duration); });
}

std::optional<Probe::Result> Probe::run(std::string_view inputText) const
{
    const auto input = ProbeInput::parse(inputText);
    if (!input)
        return std::nullopt;
    const auto hostPort = HostPort::split(input->endpoint);
    if (!hostPort || !HostPort::isValidPort(hostPort->port))
        return std::nullopt;
    auto endpoints = resolver(hostPort->host, hostPort->port);
    // An empty list is refused here because the loop reads front().
    if (!endpoints || endpoints->empty())
        return std::nullopt;
    const std::string base = configuration(*input);
    std::vector<std::int64_t> samples;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0)
            pause(pauseBetweenAttempts);
        const std::int64_t milliseconds =
            sampler(base + "endpoint=" + endpoints->front() + "\n", input->publicKey);
        // A success keeps its address in front for the next attempt; after a failure, A, B, C
        // becomes B, C, A.
        if (milliseconds >= 0)
            samples.push_back(milliseconds);
        else if (endpoints->size() > 1)
            std::rotate(endpoints->begin(), endpoints->begin() + 1, endpoints->end());
    }
    // When every attempt fails there is still a result, with ms -1 and replies 0, unlike refused
    // input.
    return Result{median(samples), static_cast<int>(samples.size())};
}

std::string Probe::configuration(const ProbeInput &input)
{
    using wireguard::Hex;
    std::string text = "private_key=" + Hex::encode(input.privateKey) + "\n" +
                       "public_key=" + Hex::encode(input.publicKey) + "\n";
    if (input.presharedKey)
        text += "preshared_key=" + Hex::encode(*input.presharedKey) + "\n";
    return text;
}

std::int64_t Probe::median(std::vector<std::int64_t> samples)
{
    if (samples.empty())
        return -1;
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    // Halve each before adding, so two huge samples cannot overflow; the remainders add back.
    const std::int64_t a = samples[(n - 1) / 2];
    const std::int64_t b = samples[n / 2];
    // Samples 5 and 8 give 2 + 4 + (1 + 0) / 2 = 6. With an odd count a and b are the same sample,
    // which comes back unchanged.
    return a / 2 + b / 2 + (a % 2 + b % 2) / 2;
}

std::string Probe::format(const Result &result)
{
    const nlohmann::ordered_json line = {{"ms", result.ms}, {"replies", result.replies}};
    return line.dump() + "\n";
}

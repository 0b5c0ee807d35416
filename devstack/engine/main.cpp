// tovrin-tunnel, the development tunnel engine: it speaks the client's engine interface for
// real against a WireGuard node (the development stack's, or any other), but it routes no
// traffic. It reads the start line, checks the profile, performs WireGuard handshakes with the
// node and keeps doing so to keep the session alive, and reports the measured round trip and
// loss as status lines. When the node stops answering it reports an error and exits; when its
// standard input closes it exits at once.
//
// TOVRIN_DEV_TUNNEL_INTERVAL_MS sets the time between exchanges (default 2000).

#include "EngineStart.h"
#include "InputWatcher.h"
#include "LinkQuality.h"
#include "TunnelSession.h"

#include "EndpointResolver.h"
#include "HostPort.h"
#include "wireguard/Hex.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

const QString nodeNotFound = QStringLiteral("نشانی نود پیدا نشد.");
const QString tunnelFailed = QStringLiteral("تونل توسعه راه‌اندازی نشد.");
const QString nodeNeverAnswered = QStringLiteral("نود به دست‌دهی پاسخ نداد.");
const QString nodeStoppedAnswering =
    QStringLiteral("نود دیگر پاسخ نمی‌دهد؛ اتصال قطع شد.");

// Exchanges without an answer before the engine gives up: at the start, and once connected.
constexpr int connectAttempts = 5;
constexpr int lostAfter = 3;

void writeLine(const QJsonObject &object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

int fail(const QString &message)
{
    writeLine({{QStringLiteral("error"), message}});
    return 1;
}

void reportConnected(const LinkQuality &quality)
{
    writeLine({{QStringLiteral("connected"), true},
               {QStringLiteral("rtt"), *quality.rttMilliseconds()},
               {QStringLiteral("lossPercent"), quality.lossPercent()}});
}

std::chrono::milliseconds exchangeInterval()
{
    const char *configured = std::getenv("TOVRIN_DEV_TUNNEL_INTERVAL_MS");
    const long value = configured ? std::strtol(configured, nullptr, 10) : 0;
    return std::chrono::milliseconds(value >= 50 && value <= 60000 ? value : 2000);
}

std::optional<wireguard::Key> keyOf(const QByteArray &base64)
{
    const QByteArray bytes = QByteArray::fromBase64(base64);
    if (bytes.size() != qsizetype(wireguard::keySize))
        return std::nullopt;
    wireguard::Key key;
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

// The configuration-protocol text of the session: the keys and the node's first address.
std::optional<std::string> configurationOf(const TunnelPolicy::Profile &profile)
{
    const auto hostPort = HostPort::split(profile.endpoint.toStdString());
    if (!hostPort)
        return std::nullopt;
    const auto endpoints = EndpointResolver::resolveEndpoints(
        EndpointResolver::Clock::now() + std::chrono::seconds(3), hostPort->host, hostPort->port);
    if (!endpoints || endpoints->empty())
        return std::nullopt;
    std::string text = "private_key=" + wireguard::Hex::encode(*keyOf(profile.privateKey)) +
                       "\npublic_key=" + wireguard::Hex::encode(*keyOf(profile.publicKey)) + "\n";
    if (!profile.presharedKey.isEmpty())
        text += "preshared_key=" + wireguard::Hex::encode(*keyOf(profile.presharedKey)) + "\n";
    return text + "endpoint=" + endpoints->front() + "\n";
}

} // namespace

int main()
{
    std::string line;
    if (!std::getline(std::cin, line))
        return 1;
    EngineStart start;
    if (const QString unusable = EngineStart::parse(QByteArray::fromStdString(line), start);
        !unusable.isEmpty())
        return fail(unusable);

    InputWatcher input;
    const auto configuration = configurationOf(start.profile);
    if (!configuration)
        return fail(nodeNotFound);
    TunnelSession session;
    if (!session.open(*configuration, *keyOf(start.profile.publicKey)).empty())
        return fail(tunnelFailed);

    const auto interval = exchangeInterval();
    const auto answerLimit =
        std::min<std::chrono::milliseconds>(interval * 3 / 4, std::chrono::seconds(1));
    LinkQuality quality;
    while (!input.closed()) {
        const auto roundStart = TunnelSession::Clock::now();
        const auto roundTrip = session.exchange(answerLimit, [&] { return input.closed(); });
        if (input.closed())
            break;
        if (roundTrip)
            quality.answered(*roundTrip);
        else
            quality.unanswered();

        if (!quality.everAnswered() && quality.unansweredInARow() >= connectAttempts)
            return fail(nodeNeverAnswered);
        if (quality.everAnswered() && quality.unansweredInARow() >= lostAfter)
            return fail(nodeStoppedAnswering);
        if (quality.everAnswered())
            reportConnected(quality);
        if (input.waitForClose(roundStart + interval - TunnelSession::Clock::now()))
            break;
    }
    session.close();
    return 0;
}

/*
 * Assembles the stack and starts it in order: request log, nodes, HTTP handlers, listening socket,
 * and last the timer that expires grants. The first step that fails ends the start and its text
 * goes to the caller. Once running, text commands change the nodes' routes or the account API, or
 * read a node's handshake count.
 */
#include "DevStack.h"

#include "LimitedTcpServer.h"

#include <QHostAddress>
#include <QMetaEnum>

namespace {

DevNode::Route relayOf(const StackConfig::Route &route)
{
    DevNode::Route relay;
    relay.id = route.id.toStdString();
    relay.port = std::uint16_t(route.port);
    // Widened before multiplying: 3000000 ms is 3000000000 microseconds, more than a 32-bit int
    // holds. The relay applies the delay in each direction, so 40 ms here adds 80 ms to a round
    // trip.
    relay.behaviour.oneWayDelay = std::chrono::microseconds(qint64(route.delayMs) * 1000);
    relay.behaviour.answerLossPercent = route.lossPercent;
    relay.behaviour.silent = route.silent;
    return relay;
}

} // namespace

// The API gets the member config, which lives as long as the stack, not the constructor's
// argument. The grants are declared after the network and so are destroyed first: their destructor
// still removes peers from its nodes.
DevStack::DevStack(const StackConfig &config, QObject *parent)
    : QObject(parent), config(config), accounts(config.accounts, config.tokenLifetimeSeconds),
      grants(network, config.grantLifetimeSeconds), api(this->config, accounts, codes, grants),
      pages(accounts, codes)
{
    grantTimer.setInterval(1000);
    connect(&grantTimer, &QTimer::timeout, this, [this] { grants.expire(); });
}

QString DevStack::start(int requestedPort, const QString &logPath, int idleMs)
{
    if (const QString failure = log.open(logPath); !failure.isEmpty())
        return failure;

    std::vector<NodeNetwork::NodeSpec> specs;
    for (const StackConfig::Node &node : std::as_const(config.nodes)) {
        // The direct route comes first in the node's list, followed by the configured ones.
        NodeNetwork::NodeSpec spec{node.id.toStdString(), {relayOf(node.direct)}};
        for (const StackConfig::Route &route : node.routes)
            spec.routes.push_back(relayOf(route));
        specs.push_back(spec);
    }
    if (const std::string failure = network.start(specs); !failure.empty())
        return QString::fromStdString(failure);

    api.install(server);
    pages.install(server);
    server.afterRequest([this](QHttpServerResponse &&response, const QHttpServerRequest &request) {
        log.write(QString::fromLatin1(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(
                                          int(request.method())))
                      .toUpper(),
                  // Percent-encoded: a decoded line feed would start a line of its own.
                  request.url().path(QUrl::FullyEncoded), int(response.statusCode()));
        return std::move(response);
    });
    // When both ports are 0 the system picks a free one, which is why the port for origin() is
    // read back from the listener below.
    const int wanted = requestedPort != 0 ? requestedPort : config.port;
    auto *listener = new LimitedTcpServer(idleMs);
    if (!listener->listen(QHostAddress::LocalHost, quint16(wanted))) {
        delete listener;
        return QStringLiteral("the HTTP port %1 on 127.0.0.1 is not free").arg(wanted);
    }
    port = listener->serverPort();
    server.bind(listener); // the server takes it over
    grantTimer.start();
    return {};
}

QString DevStack::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

QString DevStack::command(const QString &line)
{
    // Runs of blanks collapse, so "  outage   500 " still gives two words; an empty line gives
    // none and gets the usage text.
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() == 2 &&
        (words.at(0) == QLatin1String("silence") || words.at(0) == QLatin1String("restore"))) {
        const bool silent = words.at(0) == QLatin1String("silence");
        return network.setSilent(words.at(1).toStdString(), silent)
                   ? QStringLiteral("ok")
                   : QStringLiteral("unknown node or route: ") + words.at(1);
    }
    if (words.size() == 2 && words.at(0) == QLatin1String("outage")) {
        // A failed conversion also yields 0, so this flag is what tells "outage abc" from the
        // accepted "outage 0".
        bool isNumber = false;
        const int ms = words.at(1).toInt(&isNumber);
        if (!isNumber || ms < 0)
            return QStringLiteral("outage takes a number of milliseconds: ") + words.at(1);
        api.beginOutage(std::chrono::milliseconds(ms));
        return QStringLiteral("ok");
    }
    if (words.size() == 2 && words.at(0) == QLatin1String("handshakes")) {
        // A route id works here too, but the number is then still the total of the whole node that
        // owns the route.
        const DevNode *node = network.nodeFor(words.at(1).toStdString());
        return node ? QString::number(node->completedHandshakes())
                    : QStringLiteral("unknown node: ") + words.at(1);
    }
    return QStringLiteral(
        "unknown command (silence <id>, restore <id>, outage <ms>, handshakes <node>)");
}

// The account service that tools/screenshots signs in to: a FakeAccountService on loopback
// that accepts any user name and password and offers a few servers. It prints its origin on
// the first line of standard output and runs until it is killed.
//
// A screenshot scenario changes its answers through standard input, one command a line:
//   answer <endpoint> <status> <json>   every later request of "/api/desktop/<endpoint>/"
//                                       gets that status and that JSON text (one line)
//   nodes live                          "game-profile" grants a WireGuard profile for a
//                                       node of its own on loopback (one per route id), so
//                                       that the real route probe measures real handshakes
//   nodes silent [<route id> ...]       as live, but the named routes' nodes (all of them
//                                       when none is named) drop everything they receive
//   nodes off                           "game-profile" answers as set by "answer" again
// Until the first "nodes" command, and after "nodes off" or an "answer game-profile" command,
// "game-profile" behaves exactly like every other endpoint.
// Each command is acknowledged with "ok" or "bad command" on standard output.
#include "support/FakeAccountService.h"
#include "support/Fixtures.h"

#include "wireguard/Crypto.h"
#include "wireguard/Responder.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTextStream>

#include <map>
#include <memory>

namespace {

using Fixtures::base64;

// WireGuard nodes on loopback that grant profiles for themselves, one node per route id,
// created on the first request for that route. They all know the one client key.
class LoopbackNodes
{
public:
    bool active = false;

    // Every node answers, except those of the named routes (all when silentAll).
    void setSilent(const QStringList &routes, bool silentAll)
    {
        silentRoutes = routes;
        everySilent = silentAll;
        for (const auto &[route, node] : nodes)
            node->setSilent(isSilent(route));
    }

    FakeAccountService::Answer grant(const FakeAccountService::Request &request)
    {
        const QString route = request.json().value(QStringLiteral("server")).toString();
        auto found = nodes.find(route);
        if (found == nodes.end()) {
            auto node = std::make_unique<wireguard::Responder>(wireguard::Responder::Options{
                wireguard::Crypto::generatePrivateKey(), clientPublic, psk});
            node->setSilent(isSilent(route));
            found = nodes.emplace(route, std::move(node)).first;
        }
        const wireguard::Responder &node = *found->second;
        const QByteArray profile = Fixtures::wireGuardProfile(
            QByteArray::fromStdString(node.endpoint()), base64(clientPrivate),
            base64(node.publicKey()), base64(psk));
        return FakeAccountService::Answer::json(
            {{QStringLiteral("profile"), QString::fromLatin1(profile)}});
    }

private:
    bool isSilent(const QString &route) const
    {
        return everySilent || silentRoutes.contains(route);
    }

    const wireguard::Key clientPrivate = wireguard::Crypto::generatePrivateKey();
    const wireguard::Key clientPublic = wireguard::Crypto::publicKey(clientPrivate);
    const wireguard::Key psk = wireguard::Crypto::generatePrivateKey();
    std::map<QString, std::unique_ptr<wireguard::Responder>> nodes;
    QStringList silentRoutes;
    bool everySilent = false;
};

// The answers of "game-profile": the last one given with "answer", or the nodes' grants.
struct ProfileAnswers
{
    FakeAccountService::Answer fixed = FakeAccountService::Answer::raw("{}", 404);
    LoopbackNodes nodes;
    bool responding = false;
};

bool applyNodesCommand(FakeAccountService &service, ProfileAnswers &profiles,
                       const QStringList &words)
{
    const QString mode = words.value(1);
    if (mode == QLatin1String("off") && words.size() == 2) {
        profiles.nodes.active = false;
        return true;
    }
    if (mode == QLatin1String("live") && words.size() == 2)
        profiles.nodes.setSilent({}, false);
    else if (mode == QLatin1String("silent"))
        profiles.nodes.setSilent(words.mid(2), words.size() == 2);
    else
        return false;
    profiles.nodes.active = true;
    if (!profiles.responding) {
        service.setResponder(QStringLiteral("game-profile"),
                             [&profiles](const FakeAccountService::Request &request) {
                                 return profiles.nodes.active ? profiles.nodes.grant(request)
                                                              : profiles.fixed;
                             });
        profiles.responding = true;
    }
    return true;
}

using Fixtures::route;

QJsonObject server(const QString &id, const QString &name, const QString &region,
                   const QJsonArray &routes)
{
    return QJsonObject{{"id", id}, {"name", name}, {"region", region}, {"routes", routes}};
}

QJsonObject serverList()
{
    const QJsonArray servers{
        server("fra-1", "Frankfurt 1", "Europe",
               {route("fra-1-direct", "Direct"), route("fra-1-ist", "Via Istanbul")}),
        server("ams-1", "Amsterdam 1", "Europe", {route("ams-1-direct", "Direct")}),
        server("dxb-1", "Dubai 1", "Middle East", {route("dxb-1-direct", "Direct")}),
    };
    return QJsonObject{{"servers", servers}};
}

bool applyCommand(FakeAccountService &service, ProfileAnswers &profiles, const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '));
    if (words.value(0) == QLatin1String("nodes"))
        return applyNodesCommand(service, profiles, words);
    if (words.size() < 4 || words.at(0) != QLatin1String("answer"))
        return false;
    bool statusValid = false;
    const int status = words.at(2).toInt(&statusValid);
    const QByteArray body = line.section(QLatin1Char(' '), 3).toUtf8();
    if (!statusValid || !QJsonDocument::fromJson(body).isObject())
        return false;
    const FakeAccountService::Answer answer = FakeAccountService::Answer::raw(body, status);
    service.setAnswer(words.at(1), answer);
    if (words.at(1) == QLatin1String("game-profile")) {
        profiles.fixed = answer;
        profiles.nodes.active = false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    FakeAccountService service;
    QJsonObject reply = FakeAccountService::signInReply(QStringLiteral("player"));
    reply.insert(QStringLiteral("display_name"), QStringLiteral("Player One"));
    service.setAnswer(QStringLiteral("login"), FakeAccountService::Answer::json(reply));
    service.setAnswer(QStringLiteral("me"), FakeAccountService::Answer::json(reply));
    service.setAnswer(QStringLiteral("servers"), FakeAccountService::Answer::json(serverList()));
    service.setAnswer(QStringLiteral("logout"), FakeAccountService::Answer::json({}));
    ProfileAnswers profiles;
    QTextStream(stdout) << service.origin() << Qt::endl;

    QTextStream input(stdin);
    QSocketNotifier commands(0, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &service, [&] {
        QString line;
        if (!input.readLineInto(&line)) {
            commands.setEnabled(false);
            return;
        }
        QTextStream(stdout) << (applyCommand(service, profiles, line) ? "ok" : "bad command")
                            << Qt::endl;
    });
    return QCoreApplication::exec();
}

// The account service that tools/screenshots signs in to: a FakeAccountService on loopback
// that accepts any user name and password and offers a few servers. It prints its origin on
// the first line of standard output and runs until it is killed.
//
// A screenshot scenario changes its answers through standard input, one command a line:
//   answer <endpoint> <status> <json>   every later request of "/api/desktop/<endpoint>/"
//                                       gets that status and that JSON text (one line)
// Each command is acknowledged with "ok" or "bad command" on standard output.
#include "support/FakeAccountService.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTextStream>

namespace {

QJsonObject route(const QString &id, const QString &name)
{
    return QJsonObject{{"id", id}, {"name", name}};
}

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

bool applyCommand(FakeAccountService &service, const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '));
    if (words.size() < 4 || words.at(0) != QLatin1String("answer"))
        return false;
    bool statusValid = false;
    const int status = words.at(2).toInt(&statusValid);
    const QByteArray body = line.section(QLatin1Char(' '), 3).toUtf8();
    if (!statusValid || !QJsonDocument::fromJson(body).isObject())
        return false;
    service.setAnswer(words.at(1), FakeAccountService::Answer::raw(body, status));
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
    QTextStream(stdout) << service.origin() << Qt::endl;

    QTextStream input(stdin);
    QSocketNotifier commands(0, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, &service, [&] {
        QString line;
        if (!input.readLineInto(&line)) {
            commands.setEnabled(false);
            return;
        }
        QTextStream(stdout) << (applyCommand(service, line) ? "ok" : "bad command") << Qt::endl;
    });
    return QCoreApplication::exec();
}

#include "LiveClient.h"

#include <QJsonArray>
#include <QTest>

LiveClient::LiveClient(const QStringList &nodes)
{
    QJsonArray servers;
    for (const QString &node : nodes)
        servers.append(QJsonObject::fromVariantMap(EngineFixture::offeredNode(node)));
    harness.service.setAnswer(QStringLiteral("servers"),
                              FakeAccountService::Answer::json({{"servers", servers}}));
    harness.service.setAnswer(
        QStringLiteral("game-profile"),
        FakeAccountService::Answer::json(
            {{"profile", QString::fromLatin1(EngineFixture::validProfile())}}));
    harness.provider->setProgramFolder(StandinEngine::programFolder());
    harness.provider->setTimeouts(EngineFixture::shortTimeouts());
    // The lambda reads the field at each call, so a test that assigns clock later moves the
    // provider's time at once.
    harness.provider->setClock(
        [this] { return clock.isValid() ? clock : QDateTime::currentDateTime(); });
}

bool LiveClient::start()
{
    if (!harness.start() || !harness.signIn())
        return false;
    return QTest::qWaitFor(
        [this] { return !model().value(QStringLiteral("servers")).toList().isEmpty(); });
}

int LiveClient::state() const
{
    return model().value(QStringLiteral("state")).toInt();
}

bool LiveClient::connect(const QString &upLine)
{
    launch.engine.setScript({upLine});
    harness.provider->connectSession();
    return QTest::qWaitFor([this] { return state() == Provider::Connected; });
}

bool LiveClient::disconnect()
{
    harness.provider->disconnectSession();
    return QTest::qWaitFor([this] { return state() == Provider::Disconnected; });
}

bool LiveClient::runSession(const QDateTime &start, int seconds, const QString &upLine)
{
    clock = start;
    if (!connect(upLine))
        return false;
    // Moved only once the connection is up, so the session begins at start and ends at the later
    // time without real waiting: with 90 seconds, 10:00:00 becomes 10:01:30.
    clock = start.addSecs(seconds);
    return disconnect();
}

QQuickItem *LiveClient::open(int destination)
{
    harness.click(harness.item(QStringLiteral("destination%1").arg(destination)));
    return qvariant_cast<QQuickItem *>(harness.item(QStringLiteral("page"))->property("item"));
}

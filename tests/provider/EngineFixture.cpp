#include "EngineFixture.h"

#include "support/Fixtures.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

// The old working folder is read here, before the body moves the process into the temporary one.
EngineFixture::EngineFixture() : previousFolder(QDir::currentPath())
{
    TestEnvironment::clearSettings();
    // Has to precede makeLaunchFile(), which resolves "games/" against the current folder.
    QDir::setCurrent(launchFolder.path());
    QSettings().setValue(QStringLiteral("executables/cs2"),
                         makeLaunchFile(QStringLiteral("cs2.exe")));
}

EngineFixture::~EngineFixture()
{
    // Ends the provider, and with it a running engine, while the spies and the launch folder still
    // exist.
    provider.reset();
    QDir::setCurrent(previousFolder);
}

QVariantMap EngineFixture::offeredNode(const QString &id)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), QStringLiteral("Node ") + id},
            {QStringLiteral("region"), QStringLiteral("Frankfurt")}};
}

QString EngineFixture::makeLaunchFile(const QString &name)
{
    QDir().mkpath(QStringLiteral("games"));
    const QString path = QDir().absoluteFilePath(QStringLiteral("games/") + name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("MZ");
    return path;
}

QString EngineFixture::canonicalLaunchFile(const QString &name) const
{
    return QDir::toNativeSeparators(
        QFileInfo(launchFolder.filePath(QStringLiteral("games/") + name)).canonicalFilePath());
}

ClientProvider::Timeouts EngineFixture::shortTimeouts()
{
    ClientProvider::Timeouts timeouts;
    timeouts.renewMs = 150;
    timeouts.renewRetryMs = 20;
    timeouts.renewRetryMaxMs = 80;
    timeouts.connectMs = 3000;
    timeouts.stopMs = 3000;
    timeouts.shutdownWaitMs = 3000;
    timeouts.shutdownKillWaitMs = 2000;
    return timeouts;
}

QByteArray EngineFixture::validProfile()
{
    return Fixtures::wireGuardProfile();
}

void EngineFixture::start()
{
    start({offeredNode()});
}

void EngineFixture::build()
{
    provider = std::make_unique<ClientProvider>();
    provider->setProgramFolder(StandinEngine::programFolder());
    provider->setTimeouts(shortTimeouts());
    requests = std::make_unique<QSignalSpy>(provider.get(), &ClientProvider::requestProfile);
    noticeSpy = std::make_unique<QSignalSpy>(provider.get(), &Provider::notice);
    changes = std::make_unique<QSignalSpy>(provider.get(), &Provider::changed);
}

void EngineFixture::start(const QVariantList &servers, const QString &user)
{
    build();
    Fixtures::signInWithServers(*provider, servers, user);
    // Drops the changes caused by signing in, so tests count from here; requests and notices are
    // kept.
    changes->clear();
}

QStringList EngineFixture::notices() const
{
    QStringList texts;
    for (const QList<QVariant> &arguments : *noticeSpy)
        texts.append(arguments.at(0).toString());
    return texts;
}

bool EngineFixture::connectAndGrant()
{
    const int before = profileRequests();
    provider->connectSession();
    // The request must be emitted from within connectSession(), as no event loop runs in between.
    if (profileRequests() != before + 1) {
        qWarning("no profile request; state %d, message: %s", state(), qPrintable(message()));
        return false;
    }
    provider->receiveProfile(lastRequestId(), false, validProfile(), QString());
    return true;
}

bool EngineFixture::connectUp(int rtt, double lossPercent)
{
    // The grant launches the engine, so its script has to be in place first.
    engine.setScript({StandinEngine::printConnected(rtt, lossPercent)});
    if (!connectAndGrant())
        return false;
    return QTest::qWaitFor([this] { return state() == Provider::Connected; });
}

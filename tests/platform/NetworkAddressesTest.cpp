/*
 * Compares the platform layer's list of IPv6 addresses with the one Qt gathers, both brought to
 * sets of raw bytes so that order and duplicates do not matter. The first test does so on the
 * machine as it is. The second moves into an empty network namespace and never leaves it, so it
 * has to stay the last one.
 */
#include "platform/NetworkAddresses.h"
#include "support/TestEnvironment.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QTest>

#include <set>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <unistd.h>
#endif

namespace {

platform::IPv6Address bytes(const QHostAddress &address)
{
    const Q_IPV6ADDR ip = address.toIPv6Address();
    platform::IPv6Address result;
    std::copy(std::begin(ip.c), std::end(ip.c), result.begin());
    return result;
}

std::set<platform::IPv6Address> seamAnswer()
{
    const std::vector<platform::IPv6Address> addresses = platform::ipv6AddressesOfUpInterfaces();
    return {addresses.begin(), addresses.end()};
}

// What Qt's own interface walk finds: the IPv6 addresses of interfaces flagged up.
std::set<platform::IPv6Address> qtAnswer()
{
    std::set<platform::IPv6Address> addresses;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv6Protocol)
                addresses.insert(bytes(entry.ip()));
    }
    return addresses;
}

bool run(const QStringList &arguments)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    // A program that cannot be started also fails here, since waitForFinished() then returns
    // false.
    return ip.waitForFinished(10000) && ip.exitStatus() == QProcess::NormalExit &&
           ip.exitCode() == 0;
}

} // namespace

class NetworkAddressesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    void agreesWithQtOnThisMachine();
    void onlyInterfacesThatAreUpCount();
};

void NetworkAddressesTest::agreesWithQtOnThisMachine()
{
    QVERIFY(seamAnswer() == qtAnswer());
}

// In a network namespace of its own, the test adds a global address to an interface that is
// down, then brings the interface up without a carrier: up but not running.
void NetworkAddressesTest::onlyInterfacesThatAreUpCount()
{
#ifdef Q_OS_LINUX
    // unshare() moves the calling thread, and the ip commands started from it inherit the new
    // namespace.
    if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0)
        QSKIP("Needs root to make a network namespace");
    const platform::IPv6Address global = bytes(QHostAddress(QStringLiteral("2001:db8:7::1")));
    // A fresh namespace holds only a loopback interface that is down, so no address may be
    // reported yet.
    QVERIFY(seamAnswer().empty());

    QVERIFY(run({"link", "add", "tovrin0", "type", "veth", "peer", "name", "tovrin1"}));
    // With nodad the address skips duplicate detection and is usable at once.
    QVERIFY(run({"address", "add", "2001:db8:7::1/64", "dev", "tovrin0", "nodad"}));
    QVERIFY(!seamAnswer().count(global));

    QVERIFY(run({"link", "set", "tovrin0", "up"}));
    QVERIFY(seamAnswer().count(global));
    // Qt's IsUp flag does not ask for a carrier, so both answers must include the address.
    QVERIFY(seamAnswer() == qtAnswer());
#else
    QSKIP("Network namespaces are a Linux facility");
#endif
}

QTEST_GUILESS_MAIN(NetworkAddressesTest)
#include "NetworkAddressesTest.moc"

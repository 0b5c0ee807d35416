// What the development stack takes from a client that does not play fair: request sizes, idle
// and surplus connections, a request log that a path cannot forge lines in, and relays that
// keep a bounded number of sockets. The HTTP cases run against a tovrin-devstack child
// process over raw loopback connections; the relay is driven directly.
#include "LimitedTcpServer.h"
#include "RouteRelay.h"
#include "support/DevStackProcess.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <asio/ip/udp.hpp>

#include <memory>
#include <vector>

namespace {

const QByteArray oneNode =
    DevStackProcess::config({QStringLiteral(R"({"id":"n1","name":"Node 1","delayMs":1})")});

quint16 portOf(const QString &origin)
{
    return quint16(origin.section(QLatin1Char(':'), -1).toUInt());
}

std::unique_ptr<QTcpSocket> connectTo(const DevStackProcess &stack)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, portOf(stack.origin()));
    socket->waitForConnected(5000);
    return socket;
}

// Sends one request on a connection of its own and returns what came back before the
// connection closed (empty when it was closed without an answer).
QByteArray exchange(const DevStackProcess &stack, const QByteArray &request)
{
    const auto socket = connectTo(stack);
    socket->write(request);
    QByteArray answer;
    while (socket->state() == QAbstractSocket::ConnectedState && !answer.contains("\r\n\r\n")) {
        if (!socket->waitForReadyRead(5000))
            break;
        answer += socket->readAll();
    }
    return answer + socket->readAll();
}

} // namespace

class DevStackLimitsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void oversizedRequestsAreCut_data();
    void oversizedRequestsAreCut();
    void idleConnectionsAreClosed();
    void surplusConnectionsAreClosed();
    void requestLogKeepsOneLinePerRequest();
    void relayKeepsBoundedSockets();

private:
    std::unique_ptr<DevStackProcess> stack;
};

void DevStackLimitsTest::init()
{
    stack = std::make_unique<DevStackProcess>();
    QVERIFY2(stack->start(oneNode), qPrintable(stack->errors()));
}

void DevStackLimitsTest::oversizedRequestsAreCut_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<qint64>("bodyBytes");

    const QByteArray bigHeader(1 << 20, 'a');
    QTest::newRow("1 MiB header") << "GET /plans/ HTTP/1.1\r\nHost: x\r\nX-Big: " + bigHeader +
                                         "\r\n\r\n"
                                  << qint64(0);
    QTest::newRow("1 GiB body")
        << QByteArray("POST /api/desktop/login/ HTTP/1.1\r\nHost: x\r\n"
                      "Content-Type: application/json\r\nContent-Length: 1073741824\r\n\r\n")
        << (qint64(1) << 30);
}

void DevStackLimitsTest::oversizedRequestsAreCut()
{
    QFETCH(QByteArray, head);
    QFETCH(qint64, bodyBytes);

    const auto socket = connectTo(*stack);
    QSignalSpy closed(socket.get(), &QTcpSocket::disconnected);
    socket->write(head);
    // The body goes out while the stack takes it, up to 64 MiB; it is cut long before. Only
    // what has left this process counts, however slowly the writes go.
    const QByteArray block(1 << 20, ' ');
    qint64 sent = 0;
    QObject::connect(socket.get(), &QTcpSocket::bytesWritten,
                     [&sent](qint64 bytes) { sent += bytes; });
    const QDeadlineTimer deadline(60000);
    while (sent < qMin(bodyBytes, qint64(64) << 20) &&
           socket->state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (socket->bytesToWrite() < block.size())
            socket->write(block);
        socket->waitForBytesWritten(1000);
    }
    QVERIFY(socket->state() != QAbstractSocket::ConnectedState || closed.wait(5000));
    QVERIFY2(sent < qint64(16) << 20, qPrintable(QString::number(sent)));
    QVERIFY(!socket->readAll().startsWith("HTTP/1.1 200"));

    // The stack goes on answering.
    QVERIFY(exchange(*stack, "GET /plans/ HTTP/1.1\r\nHost: x\r\n\r\n").startsWith("HTTP/1.1 200"));
}

void DevStackLimitsTest::idleConnectionsAreClosed()
{
    QCOMPARE(LimitedTcpServer::defaultIdleMs, 30000);
    DevStackProcess impatient;
    QVERIFY2(impatient.start(oneNode, {QStringLiteral("--idle-ms"), QStringLiteral("300")}),
             qPrintable(impatient.errors()));
    const auto silent = connectTo(impatient);
    const auto halfway = connectTo(impatient);
    QSignalSpy silentClosed(silent.get(), &QTcpSocket::disconnected);
    QSignalSpy halfwayClosed(halfway.get(), &QTcpSocket::disconnected);
    halfway->write("GET /plans/ HTTP/1.1\r\n");
    QVERIFY(silentClosed.wait(5000));
    QVERIFY(halfwayClosed.size() == 1 || halfwayClosed.wait(5000));
}

void DevStackLimitsTest::surplusConnectionsAreClosed()
{
    const int before = stack->openDescriptors();
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < LimitedTcpServer::connectionLimit + 30; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QHostAddress::LocalHost, portOf(stack->origin()));
    }
    QTRY_VERIFY(stack->openDescriptors() >= before + LimitedTcpServer::connectionLimit);
    // A surplus connection may be open for the moment it takes to close it.
    QTRY_COMPARE(stack->openDescriptors(), before + LimitedTcpServer::connectionLimit);

    // Once connections close, the stack accepts again (a client queued behind the closed ones
    // may be closed at once while they are being let go, so a new one tries again).
    held.clear();
    QTRY_VERIFY(
        exchange(*stack, "GET /plans/ HTTP/1.1\r\nHost: x\r\n\r\n").startsWith("HTTP/1.1 200"));
}

void DevStackLimitsTest::requestLogKeepsOneLinePerRequest()
{
    const QByteArray forged = "2026-01-01T00:00:00.000Z POST /api/desktop/login/ 200";
    QVERIFY(exchange(*stack, "GET /nowhere%0A" + QByteArray(forged).replace(' ', "%20") +
                                 " HTTP/1.1\r\nHost: x\r\n\r\n")
                .startsWith("HTTP/1.1 404"));
    QTRY_COMPARE(stack->requestLog().size(), 1);
    const QString line = stack->requestLog().first();
    QVERIFY2(line.endsWith(QStringLiteral(" GET /nowhere%0A2026-01-01T00:00:00.000Z%20POST%20/api/"
                                          "desktop/login/%20200 404")),
             qPrintable(line));
}

void DevStackLimitsTest::relayKeepsBoundedSockets()
{
    QCOMPARE(RouteRelay::defaultMaxClients, std::size_t(64));
    using asio::ip::udp;
    asio::io_context io;
    udp::socket node(io, udp::endpoint(asio::ip::address_v4::loopback(), 0));
    constexpr std::size_t limit = 4;
    RouteRelay relay(io, 0, node.local_endpoint(), {}, limit);
    const udp::endpoint relayAddress(asio::ip::address_v4::loopback(), relay.port());

    // Six clients, one datagram each: the node hears each through a socket of the relay.
    std::vector<std::unique_ptr<udp::socket>> clients;
    udp::endpoint lastVia;
    std::array<char, 16> buffer{};
    for (int i = 0; i < 6; ++i) {
        clients.push_back(
            std::make_unique<udp::socket>(io, udp::endpoint(asio::ip::address_v4::loopback(), 0)));
        clients.back()->send_to(asio::buffer("hello", 5), relayAddress);
        QTRY_VERIFY([&] {
            io.poll();
            io.restart();
            return node.available() > 0;
        }());
        node.receive_from(asio::buffer(buffer), lastVia);
        QVERIFY(relay.clientCount() <= limit);
    }
    QCOMPARE(relay.clientCount(), limit);

    // The newest client's socket still carries the node's answer back.
    node.send_to(asio::buffer("answer", 6), lastVia);
    QTRY_VERIFY([&] {
        io.poll();
        io.restart();
        return clients.back()->available() > 0;
    }());
}

QTEST_GUILESS_MAIN(DevStackLimitsTest)
#include "DevStackLimitsTest.moc"

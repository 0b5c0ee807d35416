// Devices on loopback: a real handshake between two of our devices, a scripted peer that sends
// exactly the packets a test needs, the configuration protocol, and the device's life cycle.
#include "wireguard/Device.h"
#include "wireguard/CookieGenerator.h"
#include "wireguard/Hex.h"
#include "wireguard/Responder.h"

#include <QElapsedTimer>
#include <QTest>
#include <QUdpSocket>

using namespace wireguard;
using namespace std::chrono_literals;

namespace {

// Devices here get a MemoryTun in place of a system interface, so a test can read delivered
// packets back through tun(), while the UdpBind gives them real sockets.
std::unique_ptr<Device> makeDevice()
{
    return std::make_unique<Device>(std::make_unique<MemoryTun>(), std::make_unique<UdpBind>());
}

// Builds one device section followed by one peer section. The order matters: private_key has to
// come before public_key, because a device key after a peer is refused with EINVAL.
std::string clientConfig(const Key &privateKey, const Key &nodePublic, const std::string &endpoint,
                         const Key *psk = nullptr)
{
    std::string config =
        "private_key=" + Hex::encode(privateKey) + "\npublic_key=" + Hex::encode(nodePublic) + "\n";
    // Passing nullptr leaves the line out altogether, which is how a test gets a peer that has no
    // preshared_key configured.
    if (psk)
        config += "preshared_key=" + Hex::encode(*psk) + "\n";
    return config + "endpoint=" + endpoint + "\n";
}

// Turns ipcGet text into a map by splitting each line at its first equals sign. A key that occurs
// more than once keeps its last value, so with several peers the map shows only the final peer's
// settings. The text has to end with a newline, as the position after that newline is what ends
// the loop.
std::map<std::string, std::string> lastValues(const std::string &getText)
{
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start < getText.size()) {
        const auto end = getText.find('\n', start);
        const std::string line = getText.substr(start, end - start);
        const auto equals = line.find('=');
        values[line.substr(0, equals)] = line.substr(equals + 1);
        start = end + 1;
    }
    return values;
}

Bytes toBytes(const QByteArray &data)
{
    return Bytes(data.begin(), data.end());
}

// The bytes are copied into the QByteArray, so the result does not depend on the vector staying
// alive.
QByteArray toQByteArray(const Bytes &data)
{
    return QByteArray(reinterpret_cast<const char *>(data.data()), int(data.size()));
}

// A peer played by the test itself over a plain UDP socket, speaking through the Handshake
// class, so a test can send replays, forgeries and strays exactly when it wants.
struct ScriptedPeer
{
    StaticIdentity identity{};
    QUdpSocket socket;
    Handshake handshake;

    // Port 0 lets the system choose a free port, so several peers can exist at once. endpoint()
    // reads the chosen port back, which is why the bind has to happen here, before any test asks
    // for it.
    ScriptedPeer()
    {
        identity.privateKey = Crypto::generatePrivateKey();
        identity.publicKey = Crypto::publicKey(identity.privateKey);
        socket.bind(QHostAddress::LocalHost, 0);
    }
    std::string endpoint() const { return "127.0.0.1:" + std::to_string(socket.localPort()); }

    // Takes one datagram from the socket, or gives nullopt when none arrives in time. Tests use
    // the nullopt case, with a short timeout, to assert that nothing was sent.
    std::optional<Bytes> receive(int timeoutMs = 1000)
    {
        // A datagram that is already queued is taken at once; waiting is needed only when the
        // queue is empty, since waitForReadyRead waits for new data.
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(timeoutMs))
            return std::nullopt;
        QByteArray data(int(socket.pendingDatagramSize()), 0);
        socket.readDatagram(data.data(), data.size());
        return toBytes(data);
    }
    void sendTo(std::uint16_t port, const Bytes &packet)
    {
        socket.writeDatagram(toQByteArray(packet), QHostAddress::LocalHost, port);
    }
    // Makes a complete initiation with a new ephemeral key and the current timestamp, so two calls
    // give two different messages. To send a replay, a test has to keep the returned bytes and
    // send them again.
    Bytes initiation(const Key &nodePublic, std::uint32_t index = 77)
    {
        Bytes wire = handshake
                         .createInitiation(identity, nodePublic, Crypto::generatePrivateKey(),
                                           index, Tai64n::now())
                         ->serialize();
        // The MACs are computed over the serialized bytes, so this comes last. The generator is
        // keyed with the receiver's public key, and being new it holds no cookie, so mac2 stays
        // zero.
        CookieGenerator(nodePublic).addMacs(wire);
        return wire;
    }
};

} // namespace

// QtTest runs the private slots as test cases, initTestCase first, and a slot ending in _data
// supplies the rows for the test of the same name.
class DeviceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(Crypto::initialise()); }

    void handshakeCompletesAndIsConfirmed_data()
    {
        QTest::addColumn<bool>("withPsk");
        QTest::addColumn<QString>("address");
        QTest::newRow("IPv4, no psk") << false << "127.0.0.1";
        QTest::newRow("IPv4, psk") << true << "127.0.0.1";
        QTest::newRow("IPv6, psk") << true << "::1";
    }

    // Runs the full handshake between a Device as initiator and a Responder, once per row, then
    // checks timestamps and byte counts on the client and the handshake time on the node.
    void handshakeCompletesAndIsConfirmed()
    {
        QFETCH(bool, withPsk);
        QFETCH(QString, address);
        const Key clientPrivate = Crypto::generatePrivateKey();
        Key psk{};
        if (withPsk)
            Crypto::randomFill(psk);
        Responder node({Crypto::generatePrivateKey(), Crypto::publicKey(clientPrivate), psk,
                        address.toStdString()});
        // Only the IPv6 row may be skipped, since a machine can lack ::1. For an IPv4 row a node
        // that does not start falls through to the check below and fails.
        if (!node.isRunning() && address.contains(':'))
            QSKIP("no IPv6 loopback here");
        QVERIFY(node.isRunning());

        auto client = makeDevice();
        // The configuration and control calls return an error that is true when something went
        // wrong, so the negation asserts success here and in the tests below.
        QVERIFY(!client->ipcSet(clientConfig(clientPrivate, node.publicKey(), node.endpoint(),
                                             withPsk ? &psk : nullptr)));
        QVERIFY(!client->up());
        const auto peer = client->lookupPeer(node.publicKey());
        QVERIFY(peer);

        // The two clock readings enclose the handshake. The second is taken after the client has
        // reported completion, so the time the client recorded has to lie between them.
        const auto before = std::chrono::system_clock::now();
        QVERIFY(!client->sendHandshakeInitiation(peer));
        QVERIFY(client->waitForHandshakesBeyond(0, 2000ms));
        const auto after = std::chrono::system_clock::now();
        // The node counts a session as confirmed once the client's keepalive has arrived. Waiting
        // for that also means the keepalive has left the client before its byte counts are read.
        QVERIFY(node.waitForConfirmedSessions(1, 2000ms));
        QCOMPARE(node.confirmedSessions(), 1u);

        const auto values = lastValues(client->ipcGet());
        // Seconds and nanoseconds are reported separately and joined here into one 64-bit count:
        // 1700000000 and 5 become 1700000000000000005.
        const std::int64_t nanos = std::stoll(values.at("last_handshake_time_sec")) * 1000000000 +
                                   std::stoll(values.at("last_handshake_time_nsec"));
        using namespace std::chrono;
        QVERIFY(nanos >= duration_cast<nanoseconds>(before.time_since_epoch()).count());
        QVERIFY(nanos <= duration_cast<nanoseconds>(after.time_since_epoch()).count());
        // initiation out and keepalive out; response in
        QCOMPARE(values.at("tx_bytes"), std::string("180"));
        // The 180 bytes sent are an initiation of 148 and a keepalive of 32; the 92 received are
        // exactly one response. A retry or a second keepalive would change these sums.
        QCOMPARE(values.at("rx_bytes"), std::string("92"));
        const auto nodeValues = lastValues(node.device().ipcGet());
        QVERIFY(std::stoll(nodeValues.at("last_handshake_time_sec")) > 0);
    }

    // The node has a preshared key and the client's configuration has none. In this handshake the
    // preshared key is first mixed in with the response, so the node can still open the
    // initiation, and it is the client that refuses the answer. Without a keepalive from the
    // client, the node confirms nothing.
    void mismatchedPskGivesNoHandshake()
    {
        const Key clientPrivate = Crypto::generatePrivateKey();
        Key nodePsk{};
        nodePsk[5] = 1;
        Responder node({Crypto::generatePrivateKey(), Crypto::publicKey(clientPrivate), nodePsk});
        auto client = makeDevice();
        QVERIFY(!client->ipcSet(clientConfig(clientPrivate, node.publicKey(), node.endpoint())));
        QVERIFY(!client->up());
        QVERIFY(!client->sendHandshakeInitiation(client->lookupPeer(node.publicKey())));
        // A check that something does not happen has to wait out its whole timeout, so these waits
        // are kept short, while the waits for an expected event are long.
        QVERIFY(!client->waitForHandshakesBeyond(0, 300ms));
        QCOMPARE(lastValues(client->ipcGet()).at("last_handshake_time_sec"), std::string("0"));
        QCOMPARE(node.confirmedSessions(), 0u);
    }

    // Sending still succeeds, because a UDP send says nothing about a reply; the missing answer
    // shows only in the handshake wait running out.
    void silentNodeGivesNoHandshake()
    {
        const Key clientPrivate = Crypto::generatePrivateKey();
        Responder node({Crypto::generatePrivateKey(), Crypto::publicKey(clientPrivate)});
        node.setSilent(true);
        auto client = makeDevice();
        QVERIFY(!client->ipcSet(clientConfig(clientPrivate, node.publicKey(), node.endpoint())));
        QVERIFY(!client->up());
        QVERIFY(!client->sendHandshakeInitiation(client->lookupPeer(node.publicKey())));
        QVERIFY(!client->waitForHandshakesBeyond(0, 300ms));
    }

    // Two initiations are needed. The first is answered with a cookie reply, which the client
    // stores; the second carries a mac2 made from that cookie, and the node then answers it with a
    // real response although it is still under load.
    void cookieReplyIsKeptAndUsedForMac2()
    {
        const Key clientPrivate = Crypto::generatePrivateKey();
        Responder node({Crypto::generatePrivateKey(), Crypto::publicKey(clientPrivate)});
        node.setUnderLoad(true);
        auto client = makeDevice();
        QVERIFY(!client->ipcSet(clientConfig(clientPrivate, node.publicKey(), node.endpoint())));
        QVERIFY(!client->up());
        const auto peer = client->lookupPeer(node.publicKey());
        QVERIFY(!client->sendHandshakeInitiation(peer));
        // This wait does two jobs: it shows that the first initiation alone completes nothing, and
        // it gives the cookie reply time to reach the client before the second one is built.
        QVERIFY2(!client->waitForHandshakesBeyond(0, 200ms),
                 "without a cookie the node only replies with one");
        QVERIFY(!client->sendHandshakeInitiation(peer));
        QVERIFY(client->waitForHandshakesBeyond(0, 2000ms));
        QVERIFY(node.waitForConfirmedSessions(1, 2000ms));
    }

    // The node's refusals are silent, so they are measured by counting what comes back. The
    // scripted client sends raw packets, which lets it repeat one exactly or send two back to
    // back.
    void responderRefusesReplayedAndTooFrequentInitiations()
    {
        ScriptedPeer client;
        Responder node({Crypto::generatePrivateKey(), client.identity.publicKey});
        const Bytes first = client.initiation(node.publicKey());
        client.sendTo(node.port(), first);
        const auto response = client.receive();
        QVERIFY(response && response->size() == Response::size);

        client.sendTo(node.port(), first);
        // The 200 ms spent here also put the next initiation well past the 20 ms limit, so the
        // first of the following pair is accepted.
        QVERIFY2(!client.receive(200), "a replayed initiation gets no answer");

        // Both are new messages with valid MACs, so what stops the second is how soon it follows
        // the first and not a replay.
        client.sendTo(node.port(), client.initiation(node.publicKey()));
        client.sendTo(node.port(), client.initiation(node.publicKey()));
        int answers = 0;
        // Collects answers until 200 ms pass in silence, so a late second answer would still be
        // counted.
        while (client.receive(200))
            ++answers;
        QVERIFY2(answers == 1, "a second initiation within 20 ms is refused");
        QTest::qWait(40);
        // Enough time has gone by since the last accepted initiation, so this one is answered: a
        // refusal does not shut the client out.
        client.sendTo(node.port(), client.initiation(node.publicKey()));
        QVERIFY(client.receive());
    }

    // Here the roles are turned round: the Device under test is the initiator and the test plays
    // the node. It prepares a valid response first, derives damaged variants from it, sends those,
    // and only then sends the valid one to show that the pending handshake has survived.
    void strayAndForgedPacketsAreDroppedWithoutHarm()
    {
        ScriptedPeer node;
        const Key clientPrivate = Crypto::generatePrivateKey();
        auto client = makeDevice();
        QVERIFY(
            !client->ipcSet(clientConfig(clientPrivate, node.identity.publicKey, node.endpoint())));
        QVERIFY(!client->up());
        const std::uint16_t clientPort = client->listenPort();
        QVERIFY(!client->sendHandshakeInitiation(client->lookupPeer(node.identity.publicKey)));

        const auto initiationWire = node.receive();
        QVERIFY(initiationWire);
        const auto initiation = Initiation::parse(*initiationWire);
        QVERIFY(initiation);
        // Opening the message and accepting it are separate steps. consumeInitiation is static and
        // needs just the node's identity; acceptInitiation then stores the result in nodeSide,
        // which createResponse builds on.
        const auto consumed = Handshake::consumeInitiation(node.identity, *initiation);
        QVERIFY(consumed);
        Handshake nodeSide;
        QVERIFY(nodeSide.acceptInitiation(*consumed, Handshake::Clock::now()));
        Bytes response =
            nodeSide.createResponse(Key{}, Crypto::generatePrivateKey(), 5).serialize();
        // MACs are keyed with the public key of whoever receives the message, so for a response
        // that is the client's key.
        CookieGenerator(Crypto::publicKey(clientPrivate)).addMacs(response);

        // Garbage of every shape first: none may complete or break anything.
        Bytes badMac = response;
        // A response has 92 bytes, of which the last 32 are mac1 and mac2. Offset 92 - 20 = 72
        // lies within mac1 (60 to 75), so just the MAC is wrong and the rest stays valid.
        badMac[Response::size - 20] ^= 1;
        Bytes unknownIndex = response;
        // Byte 8 is the first byte of the receiver index. The MACs are computed again afterwards,
        // so the packet passes that check and has to be refused for its index.
        unknownIndex[8] ^= 1;
        CookieGenerator(Crypto::publicKey(clientPrivate)).addMacs(unknownIndex);
        // The right type at the smallest allowed length, but no session exists yet that it could
        // belong to.
        Bytes strayTransport(TransportHeader::minimumMessageSize, 0);
        strayTransport[0] = 4;
        Bytes strayCookie(CookieReply::size, 0);
        strayCookie[0] = 3;
        // The braces and parentheses differ on purpose: Bytes{1} is a single byte, while
        // Bytes(Response::size - 1, 2) is 91 bytes of value 2. The list thus covers an empty
        // datagram, a truncated header, a response one byte short and one byte long, and an
        // initiation-sized packet with non-zero reserved bytes.
        for (const Bytes &packet :
             {Bytes{}, Bytes{1}, Bytes(Response::size - 1, 2), Bytes(Response::size + 1, 2),
              Bytes(Initiation::size, 1), badMac, unknownIndex, strayTransport, strayCookie})
            node.sendTo(clientPort, packet);
        QVERIFY(!client->waitForHandshakesBeyond(0, 200ms));
        QVERIFY2(!node.receive(100), "nothing is answered to garbage");

        // The untouched response still completes the handshake, which shows that none of the
        // packets before it used up or reset the client's state.
        node.sendTo(clientPort, response);
        QVERIFY(client->waitForHandshakesBeyond(0, 2000ms));
        const auto keepalive = node.receive();
        QVERIFY(keepalive);
        QCOMPARE(keepalive->size(), TransportHeader::minimumMessageSize);
        auto keys = nodeSide.deriveKeypair();
        // Opening the keepalive with the node's own keys proves that both sides derived the same
        // session, which its size alone would not.
        QVERIFY(keys->open(*TransportHeader::parse(*keepalive), *keepalive));

        // The nanoseconds are kept because a handshake completed again a moment later could well
        // show the same second.
        const std::string afterFirst = lastValues(client->ipcGet()).at("last_handshake_time_nsec");
        node.sendTo(clientPort, response);
        // The first handshake has been counted already, so the wait is for a count beyond 1.
        QVERIFY2(!client->waitForHandshakesBeyond(1, 200ms), "a replayed response is dropped");
        QVERIFY(!node.receive(100));
        QCOMPARE(lastValues(client->ipcGet()).at("last_handshake_time_nsec"), afterFirst);

        // The session still carries data both ways after all that.
        const Bytes hello{0x45, 0, 0, 20};
        node.sendTo(clientPort, keys->seal(hello));
        std::optional<Bytes> delivered;
        // Delivery happens on the device's side, so the test polls the tun: up to 100 rounds of 10
        // ms, about one second in all, stopping at the first packet.
        for (int i = 0; i < 100 && !delivered; ++i) {
            QTest::qWait(10);
            delivered = client->tun().read();
        }
        // An optional without a value is unequal to any packet, so a poll that ran out fails here
        // too.
        QVERIFY(delivered == hello);
    }

    // Writes a configuration, compares the text read back character for character, and then
    // changes the same device step by step with the replace, remove and update_only keys.
    void configurationRoundTripsInStandardOrder()
    {
        auto device = makeDevice();
        const Key privateKey = Crypto::generatePrivateKey();
        const Key peerA = Crypto::publicKey(Crypto::generatePrivateKey());
        const Key peerB = Crypto::publicKey(Crypto::generatePrivateKey());
        Key psk{};
        psk.fill(0xab);
        const std::string set =
            "private_key=" + Hex::encode(privateKey) +
            "\nlisten_port=0\nfwmark=7\npublic_key=" + Hex::encode(peerA) +
            "\npreshared_key=" + Hex::encode(psk) +
            "\nendpoint=[fe80::1]:51820\npersistent_keepalive_interval=25"
            "\nallowed_ip=10.1.2.3/8\nallowed_ip=fd00::1/64\nallowed_ip=10.0.0.0/8"
            "\nprotocol_version=1\npublic_key=" +
            Hex::encode(peerB) + "\nendpoint=192.0.2.1:0\n";
        QVERIFY(!device->ipcSet(set));
        // The expected text shows what the device normalises. Host bits are cleared, the repeated
        // network appears once, and listen_port=0 is left out. Peers keep the order in which they
        // were added, and a peer without a preshared key is printed with 64 zero digits.
        const std::string expected =
            "private_key=" + Hex::encode(privateKey) +
            "\nfwmark=7\npublic_key=" + Hex::encode(peerA) + "\npreshared_key=" + Hex::encode(psk) +
            "\nprotocol_version=1\nendpoint=[fe80::1]:51820\nlast_handshake_time_sec=0"
            "\nlast_handshake_time_nsec=0\ntx_bytes=0\nrx_bytes=0\npersistent_keepalive_interval=25"
            "\nallowed_ip=10.0.0.0/8\nallowed_ip=fd00::/64\npublic_key=" +
            Hex::encode(peerB) + "\npreshared_key=" + std::string(64, '0') +
            "\nprotocol_version=1\nendpoint=192.0.2.1:0\nlast_handshake_time_sec=0"
            "\nlast_handshake_time_nsec=0\ntx_bytes=0\nrx_bytes=0\npersistent_keepalive_interval="
            "0\n";
        QCOMPARE(device->ipcGet(), expected);

        // One call can change several peers: peer A loses its old networks and gets a single new
        // one, while peer B is removed.
        QVERIFY(!device->ipcSet("public_key=" + Hex::encode(peerA) +
                                "\nreplace_allowed_ips=true\nallowed_ip=10.9.0.1/32\npublic_key=" +
                                Hex::encode(peerB) + "\nremove=true\n"));
        // With peer B gone, peer A is the last and only peer, so the map shows its values.
        const auto values = lastValues(device->ipcGet());
        QCOMPARE(values.at("allowed_ip"), std::string("10.9.0.1/32"));
        QVERIFY(!device->lookupPeer(peerB));
        QVERIFY(device->lookupPeer(peerA));

        const Key peerC = Crypto::publicKey(Crypto::generatePrivateKey());
        // An update for an unknown peer is not an error; it is accepted and does nothing.
        QVERIFY(!device->ipcSet("public_key=" + Hex::encode(peerC) + "\nupdate_only=true\n"));
        QVERIFY2(!device->lookupPeer(peerC), "update_only never creates a peer");
        QVERIFY(!device->ipcSet("replace_peers=true\n"));
        QVERIFY(!device->lookupPeer(peerA));
    }

    // Each row is meant to fail for one reason, so the rest of its text is kept valid.
    void refusedConfigurationIsAnError_data()
    {
        // A real public key is used so that the peer rows get past their first line and are
        // refused for the line that follows.
        const std::string key = Hex::encode(Crypto::publicKey(Crypto::generatePrivateKey()));
        QTest::addColumn<QString>("config");
        QTest::newRow("no equals sign") << "private_key\n";
        // 62 hex digits are 31 bytes, one short of a key.
        QTest::newRow("short private key") << "private_key=" + QString(62, 'a') + "\n";
        // 43 characters and an equals sign are the base64 length of 32 bytes; keys are taken in
        // hex here.
        QTest::newRow("base64 private key") << "private_key=" + QString(43, 'A') + "=\n";
        QTest::newRow("unknown device key") << "colour=blue\n";
        QTest::newRow("peer key before public_key") << "endpoint=127.0.0.1:1\n";
        // One above 65535, the largest port number.
        QTest::newRow("port too large") << "listen_port=65536\n";
        QTest::newRow("port negative") << "listen_port=-1\n";
        QTest::newRow("replace_peers=false") << "replace_peers=false\n";
        QTest::newRow("bad public key") << "public_key=xyz\n";
        const QString peer = "public_key=" + QString::fromStdString(key) + "\n";
        QTest::newRow("host name endpoint") << peer + "endpoint=example.com:51820\n";
        QTest::newRow("endpoint without port") << peer + "endpoint=127.0.0.1\n";
        // Without brackets the colon before the port cannot be told from those of the address.
        QTest::newRow("unbracketed IPv6 endpoint") << peer + "endpoint=::1:51820\n";
        QTest::newRow("prefix too long") << peer + "allowed_ip=10.0.0.0/33\n";
        QTest::newRow("protocol version 2") << peer + "protocol_version=2\n";
        // The value has the full 64 digits, so it is the position after a peer that is refused.
        QTest::newRow("device key after a peer") << peer + "private_key=" + QString(64, 'a') + "\n";
        QTest::newRow("unknown peer key") << peer + "colour=blue\n";
    }

    // Every row gets a new device, so no row depends on what an earlier one left behind, and every
    // refusal has to carry the same code, EINVAL.
    void refusedConfigurationIsAnError()
    {
        QFETCH(QString, config);
        auto device = makeDevice();
        const auto error = device->ipcSet(config.toStdString());
        QVERIFY(error);
        QCOMPARE(error->code, EINVAL);
    }

    // Follows one device from configured to up to closed, and uses a second socket to find out
    // whether the port is really held.
    void closeStopsWorkerAndReleasesSocket()
    {
        const Key nodePublic = Crypto::publicKey(Crypto::generatePrivateKey());
        auto device = makeDevice();
        QVERIFY(
            !device->ipcSet(clientConfig(Crypto::generatePrivateKey(), nodePublic, "127.0.0.1:9")));
        QVERIFY(!device->lookupPeer(Crypto::publicKey(Crypto::generatePrivateKey())));
        const auto peer = device->lookupPeer(nodePublic);
        QVERIFY2(device->sendHandshakeInitiation(peer), "a device that is not up cannot send");
        QVERIFY(!device->up());
        QVERIFY(device->isUp());
        // No listen_port was configured, so the system chose one when the device came up. ipcGet
        // reports the port actually in use.
        const std::uint16_t port = device->listenPort();
        QVERIFY(port != 0);
        QVERIFY(lastValues(device->ipcGet()).at("listen_port") == std::to_string(port));

        // Binding the same port on all IPv4 addresses fails as long as the device holds it. The
        // same probe succeeds after close(), so the socket must have been released by the time
        // close() returns.
        QUdpSocket probe;
        QVERIFY2(!probe.bind(QHostAddress::AnyIPv4, port), "the port is taken while up");
        device->close();
        QVERIFY(!device->isUp());
        QVERIFY2(probe.bind(QHostAddress::AnyIPv4, port), "close releases the socket");
        // The peer looked up before close() is passed again here; the closed device answers with
        // an error.
        QVERIFY(device->sendHandshakeInitiation(peer));
        QVERIFY(device->up());
    }

    void listenPortChangeMovesRunningDevice()
    {
        auto device = makeDevice();
        QVERIFY(!device->ipcSet("private_key=" + Hex::encode(Crypto::generatePrivateKey()) + "\n"));
        QVERIFY(!device->up());
        // Finds a free port by letting the system choose one, then gives it up so the device can
        // take it. The finder has to be closed before ipcSet, or the port would still be in use.
        QUdpSocket finder;
        QVERIFY(finder.bind(QHostAddress::AnyIPv4, 0));
        const quint16 wanted = finder.localPort();
        finder.close();
        // Setting the port on a running device takes effect during the call, with no need to bring
        // it down and up again.
        QVERIFY(!device->ipcSet("listen_port=" + std::to_string(wanted) + "\n"));
        QCOMPARE(device->listenPort(), wanted);
        QVERIFY(device->isUp());

        // Unlike the finder, this socket stays open through the ipcSet, so the bind has to fail,
        // and the system's reason comes back as the error code.
        QUdpSocket blocker;
        QVERIFY(blocker.bind(QHostAddress::AnyIPv4, 0));
        const auto error =
            device->ipcSet("listen_port=" + std::to_string(blocker.localPort()) + "\n");
        QVERIFY2(error && error->code == EADDRINUSE, "a port in use is refused");
    }

    void deviceWithoutKeyOrEndpointCannotInitiate()
    {
        const Key nodePublic = Crypto::publicKey(Crypto::generatePrivateKey());
        auto device = makeDevice();
        // The device has a private key and is brought up, so the missing endpoint is what makes
        // the first send fail. A null peer likewise gives an error and is not dereferenced.
        QVERIFY(!device->ipcSet("private_key=" + Hex::encode(Crypto::generatePrivateKey()) +
                                "\npublic_key=" + Hex::encode(nodePublic) + "\n"));
        QVERIFY(!device->up());
        QVERIFY(device->sendHandshakeInitiation(device->lookupPeer(nodePublic)));
        QVERIFY(device->sendHandshakeInitiation(nullptr));
    }
};

// Provides a main with a QCoreApplication, so the sockets have an event loop and no display is
// needed.
QTEST_GUILESS_MAIN(DeviceTest)
#include "DeviceTest.moc"

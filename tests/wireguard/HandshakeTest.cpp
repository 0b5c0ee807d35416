// The Noise handshake in both roles without sockets: a byte-exact initiation, a full exchange,
// and the refusals (replays, floods, wrong keys, stray responses, cookies).
#include "wireguard/Handshake.h"
#include "wireguard/CookieChecker.h"
#include "wireguard/CookieGenerator.h"
#include "wireguard/Hex.h"

#include <QTest>

using namespace wireguard;

namespace {

Key keyFromHex(const char *hex)
{
    return *Hex::decodeKey(hex);
}

StaticIdentity identityOf(const Key &privateKey)
{
    return StaticIdentity{privateKey, Crypto::publicKey(privateKey)};
}

StaticIdentity freshIdentity()
{
    return identityOf(Crypto::generatePrivateKey());
}

Tai64n::Stamp stampAt(int secondsAfter)
{
    using namespace std::chrono;
    return Tai64n::fromTime(system_clock::time_point(seconds(1700000000 + secondsAfter)));
}

// One initiator and one responder that know each other.
struct Pair
{
    StaticIdentity initiator = freshIdentity();
    StaticIdentity responder = freshIdentity();
    Key psk{};
    Handshake initiatorSide;
    Handshake responderSide;
    Handshake::Clock::time_point now = Handshake::Clock::now();

    Initiation initiate(int secondsAfter = 0, std::uint32_t index = 7)
    {
        return *initiatorSide.createInitiation(initiator, responder.publicKey,
                                               Crypto::generatePrivateKey(), index,
                                               stampAt(secondsAfter));
    }
    bool accept(const Initiation &initiation)
    {
        const auto consumed = Handshake::consumeInitiation(responder, initiation);
        return consumed && responderSide.acceptInitiation(*consumed, now);
    }
    Response respond(const Key &responderPsk, std::uint32_t index = 9)
    {
        return responderSide.createResponse(responderPsk, Crypto::generatePrivateKey(), index);
    }
};

} // namespace

class TestHandshake : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(Crypto::initialise()); }

    void initiationIsByteExact()
    {
        const StaticIdentity initiator = identityOf(
            keyFromHex("4811111111111111111111111111111111111111111111111111111111111151"));
        const StaticIdentity responder = identityOf(
            keyFromHex("5822222222222222222222222222222222222222222222222222222222222261"));
        const Key ephemeral =
            keyFromHex("6833333333333333333333333333333333333333333333333333333333333371");
        Tai64n::Stamp stamp;
        const QByteArray stampBytes = QByteArray::fromHex("400000006553f1001f000000");
        std::copy(stampBytes.begin(), stampBytes.end(), stamp.begin());

        Handshake handshake;
        const auto initiation = handshake.createInitiation(initiator, responder.publicKey,
                                                           ephemeral, 0x01020304, stamp);
        QVERIFY(initiation);
        Bytes wire = initiation->serialize();
        CookieGenerator(responder.publicKey).addMacs(wire);

        QCOMPARE(QByteArray::fromStdString(Hex::encode(wire)),
                 QByteArray("01000000040302015694e9fc3ba2fa3ce43058193a6e5c3e00468a0f17baf6d0cdd7"
                            "c6b740a6086d4d615fead16eb17dfe7d608bb7d562848c6f9c1078bffd2e0f13a6a6"
                            "44952dca9a2db27cdb94d0b235c1979fbc00423fe56ca23ad6a4d7faf34478749f08"
                            "4b592ddef14d26d07bc0fd36b9bdeba515b73fa69ce9cffd1ff664fcf53900000000"
                            "000000000000000000000000"));
        QCOMPARE(wire.size(), Initiation::size);
        QCOMPARE(handshake.state(), Handshake::State::InitiationCreated);

        // The message round-trips through the parser and opens with the responder's key.
        const auto parsed = Initiation::parse(wire);
        QVERIFY(parsed);
        const auto consumed = Handshake::consumeInitiation(responder, *parsed);
        QVERIFY(consumed);
        QCOMPARE(consumed->peerStatic, initiator.publicKey);
        QCOMPARE(consumed->timestamp, stamp);
        QCOMPARE(consumed->sender, 0x01020304u);
    }

    void fullExchangeGivesMatchingTransportKeys_data()
    {
        QTest::addColumn<bool>("withPsk");
        QTest::newRow("no preshared key") << false;
        QTest::newRow("preshared key") << true;
    }

    void fullExchangeGivesMatchingTransportKeys()
    {
        QFETCH(bool, withPsk);
        Pair pair;
        if (withPsk) {
            Crypto::randomFill(pair.psk);
        }
        QVERIFY(pair.accept(pair.initiate()));
        const Response response = pair.respond(pair.psk);
        QCOMPARE(response.receiver, 7u);
        QVERIFY(pair.initiatorSide.consumeResponse(pair.initiator, response, pair.psk));

        auto initiatorKeys = pair.initiatorSide.deriveKeypair();
        auto responderKeys = pair.responderSide.deriveKeypair();
        QVERIFY(initiatorKeys && responderKeys);
        QVERIFY(initiatorKeys->isInitiator());
        QCOMPARE(initiatorKeys->localIndex(), 7u);
        QCOMPARE(responderKeys->localIndex(), 9u);

        for (auto [from, to] : {std::pair{initiatorKeys.get(), responderKeys.get()},
                                std::pair{responderKeys.get(), initiatorKeys.get()}}) {
            const Bytes keepalive = from->seal({});
            QCOMPARE(keepalive.size(), TransportHeader::minimumMessageSize);
            const auto header = TransportHeader::parse(keepalive);
            QVERIFY(header);
            const auto payload = to->open(*header, keepalive);
            QVERIFY(payload && payload->empty());
            QVERIFY2(!to->open(*header, keepalive), "a replayed transport message must be refused");
        }
        // Keys are single-use: the handshake starts again from nothing.
        QVERIFY(!pair.initiatorSide.deriveKeypair());
    }

    void responseWithWrongPskIsRefused()
    {
        Pair pair;
        QVERIFY(pair.accept(pair.initiate()));
        Key otherPsk{};
        otherPsk[0] = 1;
        QVERIFY(
            !pair.initiatorSide.consumeResponse(pair.initiator, pair.respond(otherPsk), pair.psk));
        QCOMPARE(pair.initiatorSide.state(), Handshake::State::InitiationCreated);
    }

    void replayedResponseIsRefused()
    {
        Pair pair;
        QVERIFY(pair.accept(pair.initiate()));
        const Response response = pair.respond(pair.psk);
        QVERIFY(pair.initiatorSide.consumeResponse(pair.initiator, response, pair.psk));
        QVERIFY(!pair.initiatorSide.consumeResponse(pair.initiator, response, pair.psk));
    }

    void responseForAnotherIndexIsRefused()
    {
        Pair pair;
        QVERIFY(pair.accept(pair.initiate()));
        Response response = pair.respond(pair.psk);
        response.receiver ^= 1;
        QVERIFY(!pair.initiatorSide.consumeResponse(pair.initiator, response, pair.psk));
    }

    void initiationForAnotherResponderDoesNotOpen()
    {
        Pair pair;
        const Initiation initiation = pair.initiate();
        QVERIFY(!Handshake::consumeInitiation(freshIdentity(), initiation));
        Initiation tampered = initiation;
        tampered.encryptedTimestamp[3] ^= 0x40;
        QVERIFY(!Handshake::consumeInitiation(pair.responder, tampered));
    }

    void replayedOrOlderTimestampIsRefused()
    {
        Pair pair;
        const Initiation first = pair.initiate(5);
        QVERIFY(pair.accept(first));
        pair.now += std::chrono::seconds(1);
        QVERIFY2(!pair.accept(first), "the same initiation again is a replay");
        QVERIFY2(!pair.accept(pair.initiate(4)), "an older timestamp is a replay");
        QVERIFY(pair.accept(pair.initiate(6)));
    }

    void initiationTooSoonAfterTheLastIsRefused()
    {
        Pair pair;
        QVERIFY(pair.accept(pair.initiate(0)));
        pair.now += std::chrono::milliseconds(20);
        QVERIFY(!pair.accept(pair.initiate(1)));
        pair.now += std::chrono::milliseconds(1);
        QVERIFY(pair.accept(pair.initiate(2)));
    }

    void macsAreCheckedAndCookiesKept()
    {
        const StaticIdentity responder = freshIdentity();
        CookieGenerator generator(responder.publicKey);
        CookieChecker checker(responder.publicKey);
        const Bytes source{127, 0, 0, 1, 0x10, 0x20};

        Handshake handshake;
        Bytes wire = handshake
                         .createInitiation(freshIdentity(), responder.publicKey,
                                           Crypto::generatePrivateKey(), 1, Tai64n::now())
                         ->serialize();
        generator.addMacs(wire);
        QVERIFY(checker.checkMac1(wire));
        QVERIFY2(!checker.checkMac2(wire, source), "no cookie yet, so mac2 is zero");
        QVERIFY(!CookieChecker(freshIdentity().publicKey).checkMac1(wire));

        const CookieReply reply = checker.createReply(wire, 1, source);
        const auto parsedReply = CookieReply::parse(reply.serialize());
        QVERIFY(parsedReply);
        CookieReply forged = *parsedReply;
        forged.encryptedCookie[0] ^= 1;
        QVERIFY(!generator.consumeReply(forged));
        QVERIFY(!generator.holdsCookie());
        QVERIFY(generator.consumeReply(*parsedReply));
        QVERIFY(generator.holdsCookie());

        generator.addMacs(wire);
        QVERIFY(checker.checkMac1(wire));
        QVERIFY(checker.checkMac2(wire, source));
        QVERIFY2(!checker.checkMac2(wire, Bytes{127, 0, 0, 2, 0x10, 0x20}),
                 "a cookie is bound to the sender's address");
    }

    void parsersRefuseWrongSizesAndTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::newRow("initiation one short") << 1 << 147;
        QTest::newRow("initiation one long") << 1 << 149;
        QTest::newRow("response one short") << 2 << 91;
        QTest::newRow("cookie reply one long") << 3 << 65;
        QTest::newRow("transport without tag") << 4 << 31;
        QTest::newRow("unknown type") << 5 << 148;
        QTest::newRow("empty") << 0 << 0;
    }

    void parsersRefuseWrongSizesAndTypes()
    {
        QFETCH(int, type);
        QFETCH(int, size);
        Bytes packet(size);
        if (size > 0) {
            packet[0] = static_cast<std::uint8_t>(type);
        }
        QVERIFY(!Initiation::parse(packet));
        QVERIFY(!Response::parse(packet));
        QVERIFY(!CookieReply::parse(packet));
        QVERIFY(!TransportHeader::parse(packet));
    }

    void nonZeroReservedBytesAreRefused()
    {
        Bytes packet = Response().serialize();
        QVERIFY(Response::parse(packet));
        packet[2] = 1;
        QVERIFY(!Response::parse(packet));
    }
};

QTEST_GUILESS_MAIN(TestHandshake)
#include "HandshakeTest.moc"

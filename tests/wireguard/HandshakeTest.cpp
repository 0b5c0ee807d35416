// The Noise handshake in both roles without sockets: a byte-exact initiation, a full exchange,
// and the refusals (replays, floods, wrong keys, stray responses, cookies).
#include "wireguard/Handshake.h"
#include "PlainTest.h"
#include "wireguard/CookieChecker.h"
#include "wireguard/CookieGenerator.h"
#include "wireguard/Hex.h"

using namespace wireguard;

namespace {

// The result is dereferenced without a check, so the text has to be a valid key of 64 hex digits.
// It is meant for constants written in the tests.
Key keyFromHex(const char *hex)
{
    return *Hex::decodeKey(hex);
}

// Derives the public key from the private one, so the two halves of an identity always match.
StaticIdentity identityOf(const Key &privateKey)
{
    return StaticIdentity{privateKey, Crypto::publicKey(privateKey)};
}

StaticIdentity freshIdentity()
{
    return identityOf(Crypto::generatePrivateKey());
}

// Gives timestamps at a fixed distance from one base time, independent of the real clock.
// stampAt(4) is thus older than stampAt(5) however fast the test runs.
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
    // The initiator's preshared key. respond() takes the responder's key as an argument, so a test
    // can make the two differ.
    Key psk{};
    Handshake initiatorSide;
    Handshake responderSide;
    // The time handed to acceptInitiation. Tests move it forward by hand, so the limits on
    // frequency are checked to the millisecond without sleeping.
    Handshake::Clock::time_point now = Handshake::Clock::now();

    // Every call goes through the same initiatorSide with a new ephemeral key, so the latest
    // initiation is the one a response has to match. The index 7 is what the response must carry
    // back as its receiver.
    Initiation initiate(int secondsAfter = 0, std::uint32_t index = 7)
    {
        return *initiatorSide.createInitiation(initiator, responder.publicKey,
                                               Crypto::generatePrivateKey(), index,
                                               stampAt(secondsAfter));
    }
    // Joins the two steps a responder takes: opening the message with its static key, then
    // checking timestamp and time against what responderSide remembers. False can come from either
    // step.
    bool accept(const Initiation &initiation)
    {
        const auto consumed = Handshake::consumeInitiation(responder, initiation);
        return consumed && responderSide.acceptInitiation(*consumed, now);
    }
    // Needs an initiation accepted before it, since the response is built from that state. The
    // Response is passed on as a struct, so MACs play no part in these tests.
    Response respond(const Key &responderPsk, std::uint32_t index = 9)
    {
        return responderSide.createResponse(responderPsk, Crypto::generatePrivateKey(), index);
    }
};

} // namespace

PLAIN_TEST(sodiumInitialises)
{
    CHECK(Crypto::initialise());
}

// Everything that is normally random or read from a clock is fixed here: both identities, the
// ephemeral key, the index and the timestamp. The message is then the same on every run and can be
// compared byte for byte.
PLAIN_TEST(initiationIsByteExact)
{
    const StaticIdentity initiator =
        identityOf(keyFromHex("4811111111111111111111111111111111111111111111111111111111111151"));
    const StaticIdentity responder =
        identityOf(keyFromHex("5822222222222222222222222222222222222222222222222222222222222261"));
    const Key ephemeral =
        keyFromHex("6833333333333333333333333333333333333333333333333333333333333371");
    const Tai64n::Stamp stamp{0x40, 0, 0, 0, 0x65, 0x53, 0xf1, 0, 0x1f, 0, 0, 0};

    Handshake handshake;
    // The index has four different bytes so that its order shows: 0x01020304 appears in the
    // message as 04030201, right after the type byte and three reserved bytes.
    const auto initiation =
        handshake.createInitiation(initiator, responder.publicKey, ephemeral, 0x01020304, stamp);
    CHECK(initiation);
    Bytes wire = initiation->serialize();
    CookieGenerator(responder.publicKey).addMacs(wire);

    // The expected text ends in 32 zero digits, the 16 bytes of mac2, because the generator has
    // not received a cookie.
    CHECK_EQUAL(Hex::encode(wire),
                std::string("01000000040302015694e9fc3ba2fa3ce43058193a6e5c3e00468a0f17baf6d0cdd7"
                            "c6b740a6086d4d615fead16eb17dfe7d608bb7d562848c6f9c1078bffd2e0f13a6a6"
                            "44952dca9a2db27cdb94d0b235c1979fbc00423fe56ca23ad6a4d7faf34478749f08"
                            "4b592ddef14d26d07bc0fd36b9bdeba515b73fa69ce9cffd1ff664fcf53900000000"
                            "000000000000000000000000"));
    CHECK_EQUAL(wire.size(), Initiation::size);
    CHECK_EQUAL(handshake.state(), Handshake::State::InitiationCreated);

    // The message round-trips through the parser and opens with the responder's key.
    const auto parsed = Initiation::parse(wire);
    CHECK(parsed);
    const auto consumed = Handshake::consumeInitiation(responder, *parsed);
    CHECK(consumed);
    // The initiation carries the initiator's public key and the timestamp encrypted, so getting
    // both back shows that the responder reached the same keys.
    CHECK_EQUAL(consumed->peerStatic, initiator.publicKey);
    CHECK_EQUAL(consumed->timestamp, stamp);
    CHECK_EQUAL(consumed->sender, 0x01020304u);
}

// Walks through the whole exchange in its required order: initiate, accept, respond, consume the
// response, and only then derive keys on both sides.
PLAIN_TEST(fullExchangeGivesMatchingTransportKeys)
{
    for (const bool withPsk : {false, true}) {
        plaintest::Row row(withPsk ? "preshared key" : "no preshared key");
        Pair pair;
        if (withPsk)
            Crypto::randomFill(pair.psk);
        CHECK(pair.accept(pair.initiate()));
        const Response response = pair.respond(pair.psk);
        // The response is addressed with the initiator's index, 7; the responder's own index, 9,
        // identifies its side of the session.
        CHECK_EQUAL(response.receiver, 7u);
        CHECK(pair.initiatorSide.consumeResponse(pair.initiator, response, pair.psk));

        auto initiatorKeys = pair.initiatorSide.deriveKeypair();
        auto responderKeys = pair.responderSide.deriveKeypair();
        CHECK(initiatorKeys && responderKeys);
        CHECK(initiatorKeys->isInitiator());
        CHECK_EQUAL(initiatorKeys->localIndex(), 7u);
        CHECK_EQUAL(responderKeys->localIndex(), 9u);

        // Runs the same check in both directions, as each side's sending key has to be the other
        // side's receiving key.
        for (auto [from, to] : {std::pair{initiatorKeys.get(), responderKeys.get()},
                                std::pair{responderKeys.get(), initiatorKeys.get()}}) {
            // An empty payload still gives 32 bytes: a header of 16 and an authentication tag of
            // 16.
            const Bytes keepalive = from->seal({});
            CHECK_EQUAL(keepalive.size(), TransportHeader::minimumMessageSize);
            const auto header = TransportHeader::parse(keepalive);
            CHECK(header);
            const auto payload = to->open(*header, keepalive);
            // A refused message gives no payload, while a keepalive gives one that is empty, so
            // both conditions are needed.
            CHECK(payload && payload->empty());
            CHECK_WHY(!to->open(*header, keepalive),
                      "a replayed transport message must be refused");
        }
        // Keys are single-use: the handshake starts again from nothing.
        CHECK(!pair.initiatorSide.deriveKeypair());
    }
}

// The responder mixes in a different preshared key, so the initiator cannot open the response. Its
// state has to stay InitiationCreated, so that a bad response does not end a handshake still in
// progress.
PLAIN_TEST(responseWithWrongPskIsRefused)
{
    Pair pair;
    CHECK(pair.accept(pair.initiate()));
    Key otherPsk{};
    otherPsk[0] = 1;
    CHECK(!pair.initiatorSide.consumeResponse(pair.initiator, pair.respond(otherPsk), pair.psk));
    CHECK_EQUAL(pair.initiatorSide.state(), Handshake::State::InitiationCreated);
}

// The same bytes that were accepted once are refused the second time, because the first success
// has moved the initiator past the state in which it awaits a response.
PLAIN_TEST(replayedResponseIsRefused)
{
    Pair pair;
    CHECK(pair.accept(pair.initiate()));
    const Response response = pair.respond(pair.psk);
    CHECK(pair.initiatorSide.consumeResponse(pair.initiator, response, pair.psk));
    CHECK(!pair.initiatorSide.consumeResponse(pair.initiator, response, pair.psk));
}

PLAIN_TEST(responseForAnotherIndexIsRefused)
{
    Pair pair;
    CHECK(pair.accept(pair.initiate()));
    Response response = pair.respond(pair.psk);
    // Turns receiver 7 into 6, an index the initiator did not give out, and leaves the encrypted
    // part as it was.
    response.receiver ^= 1;
    CHECK(!pair.initiatorSide.consumeResponse(pair.initiator, response, pair.psk));
}

// Two independent causes: the right message opened with another responder's key, and the right key
// applied to a message with one changed bit. The second fails because the timestamp is
// authenticated as well as encrypted.
PLAIN_TEST(initiationForAnotherResponderDoesNotOpen)
{
    Pair pair;
    const Initiation initiation = pair.initiate();
    CHECK(!Handshake::consumeInitiation(freshIdentity(), initiation));
    Initiation tampered = initiation;
    tampered.encryptedTimestamp[3] ^= 0x40;
    CHECK(!Handshake::consumeInitiation(pair.responder, tampered));
}

PLAIN_TEST(replayedOrOlderTimestampIsRefused)
{
    Pair pair;
    const Initiation first = pair.initiate(5);
    CHECK(pair.accept(first));
    // A whole second passes so that the limit on frequency cannot be the cause of the refusals
    // below; they have to come from the timestamps 5 and 4. The last one, 6, is accepted at the
    // same moment, so refused attempts do not count as the latest initiation.
    pair.now += std::chrono::seconds(1);
    CHECK_WHY(!pair.accept(first), "the same initiation again is a replay");
    CHECK_WHY(!pair.accept(pair.initiate(4)), "an older timestamp is a replay");
    CHECK(pair.accept(pair.initiate(6)));
}

// Timestamps rise with every call, which rules out a replay. At exactly 20 ms after the accepted
// one an initiation is still refused; at 21 ms the next is accepted, so the refused attempt did
// not start the interval again.
PLAIN_TEST(initiationTooSoonAfterTheLastIsRefused)
{
    Pair pair;
    CHECK(pair.accept(pair.initiate(0)));
    pair.now += std::chrono::milliseconds(20);
    CHECK(!pair.accept(pair.initiate(1)));
    pair.now += std::chrono::milliseconds(1);
    CHECK(pair.accept(pair.initiate(2)));
}

// The generator is the sender's half and the checker the receiver's, both keyed with the
// receiver's public key. The test takes one message through the cycle: MACs without a cookie, a
// cookie reply, then MACs with one.
PLAIN_TEST(macsAreCheckedAndCookiesKept)
{
    const StaticIdentity responder = freshIdentity();
    CookieGenerator generator(responder.publicKey);
    CookieChecker checker(responder.publicKey);
    // The sender as the checker sees it: four address bytes followed by two port bytes.
    const Bytes source{127, 0, 0, 1, 0x10, 0x20};

    Handshake handshake;
    Bytes wire = handshake
                     .createInitiation(freshIdentity(), responder.publicKey,
                                       Crypto::generatePrivateKey(), 1, Tai64n::now())
                     ->serialize();
    generator.addMacs(wire);
    CHECK(checker.checkMac1(wire));
    CHECK_WHY(!checker.checkMac2(wire, source), "no cookie yet, so mac2 is zero");
    CHECK(!CookieChecker(freshIdentity().publicKey).checkMac1(wire));

    // The reply is tied to the mac1 of the message it answers, so it is made from the same bytes
    // the generator has just signed.
    const CookieReply reply = checker.createReply(wire, 1, source);
    const auto parsedReply = CookieReply::parse(reply.serialize());
    CHECK(parsedReply);
    // The forged copy is tried before the real reply, to show that a refusal leaves the generator
    // without a cookie and still able to take the genuine one.
    CookieReply forged = *parsedReply;
    forged.encryptedCookie[0] ^= 1;
    CHECK(!generator.consumeReply(forged));
    CHECK(!generator.holdsCookie());
    CHECK(generator.consumeReply(*parsedReply));
    CHECK(generator.holdsCookie());

    // Writes both MACs into the same message again; now that a cookie is held, mac2 is filled in
    // as well.
    generator.addMacs(wire);
    CHECK(checker.checkMac1(wire));
    CHECK(checker.checkMac2(wire, source));
    CHECK_WHY(!checker.checkMac2(wire, Bytes{127, 0, 0, 2, 0x10, 0x20}),
              "a cookie is bound to the sender's address");
}

// The valid sizes are 148, 92 and 64 bytes, and at least 32 for transport, so most rows miss by
// one byte. The row with type 5 has an initiation's length and must fail on its type. Every packet
// goes to all four parsers, since none may take another's message.
PLAIN_TEST(parsersRefuseWrongSizesAndTypes)
{
    const struct
    {
        const char *row;
        int type;
        int size;
    } packets[] = {
        {"initiation one short", 1, 147},
        {"initiation one long", 1, 149},
        {"response one short", 2, 91},
        {"cookie reply one long", 3, 65},
        {"transport without tag", 4, 31},
        {"unknown type", 5, 148},
        {"empty", 0, 0},
    };
    for (const auto &[name, type, size] : packets) {
        plaintest::Row row(name);
        Bytes packet(size);
        // The empty row has no first byte to write to.
        if (size > 0)
            packet[0] = static_cast<std::uint8_t>(type);
        CHECK(!Initiation::parse(packet));
        CHECK(!Response::parse(packet));
        CHECK(!CookieReply::parse(packet));
        CHECK(!TransportHeader::parse(packet));
    }
}

// A default Response serializes to a message the parser accepts, so the single changed byte, one
// of the three reserved ones after the type, is the sole cause of the refusal.
PLAIN_TEST(nonZeroReservedBytesAreRefused)
{
    Bytes packet = Response().serialize();
    CHECK(Response::parse(packet));
    packet[2] = 1;
    CHECK(!Response::parse(packet));
}
PLAIN_TEST_MAIN

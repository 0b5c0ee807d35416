// The probe's flow in-process: input rules, host and port, endpoint texts, the handshake time
// read from a "get" text, rotation and the median, with stand-ins for look-up and attempts.
#include "Probe.h"
#include "EndpointResolver.h"
#include "HandshakeSampler.h"
#include "HostPort.h"
#include "wireguard/Crypto.h"
#include "wireguard/Hex.h"
#include "wireguard/Responder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace std::chrono;

namespace {

QByteArray keyText(const wireguard::Key &key)
{
    return QByteArray(reinterpret_cast<const char *>(key.data()), int(key.size())).toBase64();
}

// Builds accepted input with fresh random keys. "Public" is just another 32 random bytes, which is
// enough because the scripted attempts perform no handshake. An invalid QVariant leaves "Psk" out,
// while a valid one holding nullptr writes JSON null.
QByteArray input(const QString &endpoint, const QVariant &psk = QVariant())
{
    QJsonObject object{{"Private", QString(keyText(wireguard::Crypto::generatePrivateKey()))},
                       {"Public", QString(keyText(wireguard::Crypto::generatePrivateKey()))},
                       {"Endpoint", endpoint}};
    if (psk.isValid())
        object.insert("Psk", QJsonValue::fromVariant(psk));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The cast is needed because the system clock's tick can be coarser than a nanosecond, and such a
// conversion is not implicit.
system_clock::time_point instant(std::int64_t seconds, std::int64_t nanoseconds)
{
    return system_clock::time_point(duration_cast<system_clock::duration>(
        std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds)));
}

// Records what each attempt was given and answers from a script.
struct ScriptedAttempts
{
    explicit ScriptedAttempts(std::vector<std::int64_t> answers) : answers(std::move(answers)) {}

    // One answer per attempt, in milliseconds, with -1 for an attempt that failed.
    std::vector<std::int64_t> answers;
    std::vector<std::string> configurations;
    std::vector<milliseconds> pauses;

    // Builds a Probe whose look-up ignores host and port and returns the given list, and whose
    // pauses are recorded instead of slept. The callbacks hold a pointer to this object, so it
    // must stay in place for as long as the probe is used.
    Probe probe(std::vector<std::string> endpoints)
    {
        return Probe([endpoints](const std::string &,
                                 const std::string &) { return std::optional(endpoints); },
                     [this](const std::string &config, const wireguard::Key &) {
                         // Recorded first, so the size minus one is this attempt's index. An
                         // attempt beyond the script makes at() throw instead of going unnoticed.
                         configurations.push_back(config);
                         return answers.at(configurations.size() - 1);
                     },
                     [this](milliseconds pause) { pauses.push_back(pause); });
    }
    std::string endpointOf(std::size_t attempt) const
    {
        const std::string &config = configurations.at(attempt);
        const auto start = config.find("endpoint=");
        return config.substr(start + 9, config.size() - start - 10);
    }
};

} // namespace

class ProbeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(wireguard::Crypto::initialise()); }

    void medianOfSamples_data()
    {
        QTest::addColumn<QList<qint64>>("samples");
        QTest::addColumn<qint64>("median");
        QTest::newRow("none") << QList<qint64>{} << qint64(-1);
        QTest::newRow("one") << QList<qint64>{42} << qint64(42);
        // (30 + 41) / 2 is 35.5, cut to 35.
        QTest::newRow("two: truncated mean") << QList<qint64>{41, 30} << qint64(35);
        QTest::newRow("three: the middle one") << QList<qint64>{90, 30, 41} << qint64(41);
        // Adding the two values would overflow 64 bits, so the mean has to be formed another way,
        // for example as the lower value plus half the difference: INT64_MAX - 2 + 1.
        QTest::newRow("two huge ones do not overflow")
            << QList<qint64>{INT64_MAX, INT64_MAX - 2} << qint64(INT64_MAX - 1);
    }

    void medianOfSamples()
    {
        QFETCH(QList<qint64>, samples);
        QFETCH(qint64, median);
        // Copied element by element because qint64 and std::int64_t may be different types of the
        // same width, in which case the containers do not convert.
        QCOMPARE(Probe::median(std::vector<std::int64_t>(samples.begin(), samples.end())), median);
    }

    void handshakeTimeFromGetText_data()
    {
        QTest::addColumn<QString>("getText");
        QTest::addColumn<qint64>("expected"); // -1: not completed yet
        const QString peer =
            "public_key=00\nlast_handshake_time_sec=%1\nlast_handshake_time_nsec=%2\n";
        // t0 is 1700000000 s + 500 ms.
        QTest::newRow("41.9 ms later truncates to 41")
            << peer.arg(1700000000).arg(541900000) << qint64(41);
        // Only 100 ns after t0, which truncates to 0. The result is raised to 1, so a completed
        // handshake never reads as zero.
        QTest::newRow("same millisecond gives 1")
            << peer.arg(1700000000).arg(500000100) << qint64(1);
        QTest::newRow("exactly 1 ms gives 1") << peer.arg(1700000000).arg(501000000) << qint64(1);
        // The handshake lies 100 ms before t0, as can happen when the wall clock is set back. It
        // still counts as completed, with the lowest value.
        QTest::newRow("before t0 gives 1") << peer.arg(1700000000).arg(400000000) << qint64(1);
        // 1699999999 s plus 1.53 s is 1700000000.53 s, 30 ms after t0. The nanosecond field may
        // therefore exceed one second.
        QTest::newRow("nanoseconds carry into seconds")
            << peer.arg(1699999999).arg(1530000000) << qint64(30);
        QTest::newRow("never") << peer.arg(0).arg(0) << qint64(-1);
        QTest::newRow("negative seconds") << peer.arg(-5).arg(0) << qint64(-1);
        // The leading 17 is not used: the whole value becomes 0, and with zero nanoseconds that
        // means no handshake.
        QTest::newRow("not a number counts as 0") << peer.arg("17x").arg(0) << qint64(-1);
        // The first pair says never, the second is 1700000001.5 s, exactly 1000 ms after t0. A
        // reader that stopped at the first match would give -1.
        QTest::newRow("later line overrides")
            << peer.arg(0).arg(0) + peer.arg(1700000001).arg(500000000) << qint64(1000);
        QTest::newRow("no handshake lines") << "private_key=00\nlisten_port=5\n" << qint64(-1);
    }

    void handshakeTimeFromGetText()
    {
        QFETCH(QString, getText);
        QFETCH(qint64, expected);
        const auto got = HandshakeSampler::handshakeMilliseconds(getText.toStdString(),
                                                                 instant(1700000000, 500000000));
        // An empty result maps to -1. That cannot hide a real measurement, since completed
        // handshakes give at least 1.
        QCOMPARE(got.value_or(-1), expected);
    }

    void hostAndPortSplit_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("host"); // empty: refused
        QTest::addColumn<QString>("port");
        QTest::newRow("name") << "node.example:51820"
                              << "node.example"
                              << "51820";
        QTest::newRow("IPv4") << "192.0.2.7:1"
                              << "192.0.2.7"
                              << "1";
        QTest::newRow("bracketed IPv6") << "[2001:db8::1]:51820"
                                        << "2001:db8::1"
                                        << "51820";
        QTest::newRow("no port") << "node.example"
                                 << ""
                                 << "";
        // Without brackets the last group could belong to the address or be the port, so the text
        // is refused rather than guessed at.
        QTest::newRow("bare IPv6") << "2001:db8::1:51820"
                                   << ""
                                   << "";
        QTest::newRow("unclosed bracket") << "[::1:51820"
                                          << ""
                                          << "";
        // Only a colon and the port may follow the closing bracket.
        QTest::newRow("text after bracket") << "[::1]x:51820"
                                            << ""
                                            << "";
    }

    void hostAndPortSplit()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, host);
        QFETCH(QString, port);
        const auto split = HostPort::split(endpoint.toStdString());
        // An empty expected host marks a refusal, so this one comparison covers both outcomes;
        // host and port are compared only after a successful split.
        QCOMPARE(split.has_value(), !host.isEmpty());
        if (split) {
            QCOMPARE(QString::fromStdString(split->host), host);
            QCOMPARE(QString::fromStdString(split->port), port);
        }
    }

    void portRange_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("valid");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("65535") << "65535" << true;
        // Accepted as the number 51820. The text itself is not normalised, as "0443" in the
        // endpoint test below shows.
        QTest::newRow("leading zero") << "051820" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("65536") << "65536" << false;
        QTest::newRow("-1") << "-1" << false;
        // A sign is refused even though the number would be in range, so a plain integer
        // conversion is not a sufficient check.
        QTest::newRow("+1") << "+1" << false;
        QTest::newRow("empty") << "" << false;
        // Too large for a 64-bit integer; it must be refused and not wrap round into the valid
        // range.
        QTest::newRow("huge") << "99999999999999999999999" << false;
    }

    void portRange()
    {
        QFETCH(QString, port);
        QFETCH(bool, valid);
        QCOMPARE(HostPort::isValidPort(port.toStdString()), valid);
    }

    void endpointTextsAreDeduplicatedInOrder()
    {
        const std::vector<asio::ip::address> addresses{
            asio::ip::make_address("192.0.2.1"), asio::ip::make_address("2001:db8::7"),
            asio::ip::make_address("::ffff:192.0.2.1"), asio::ip::make_address("192.0.2.2"),
            asio::ip::make_address("2001:db8::7")};
        QCOMPARE(
            EndpointResolver::endpointTexts(addresses, "0443"),
            (std::vector<std::string>{"192.0.2.1:0443", "[2001:db8::7]:0443", "192.0.2.2:0443"}));
    }

    void literalHostsNeedNoLookUp()
    {
        // A deadline already passed: only a literal can still succeed.
        const auto past = EndpointResolver::Clock::now() - seconds(1);
        QCOMPARE(EndpointResolver::resolveEndpoints(past, "::1", "7"),
                 std::optional(std::vector<std::string>{"[::1]:7"}));
        // A mapped literal is turned into plain IPv4 here too, so it gets no brackets.
        QCOMPARE(EndpointResolver::resolveEndpoints(past, "::ffff:10.0.0.1", "7"),
                 std::optional(std::vector<std::string>{"10.0.0.1:7"}));
        QVERIFY(!EndpointResolver::resolveEndpoints(past, "localhost", "7"));
        // The same name succeeds with time left, which shows that the passed deadline caused the
        // failure above, not the name.
        QVERIFY(EndpointResolver::resolveEndpoints(EndpointResolver::Clock::now() + seconds(3),
                                                   "localhost", "7"));
    }

    void hostsThatNameNoNodeDoNotResolve_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::newRow("empty") << QByteArray();
        // The explicit length of 11 keeps the NUL and the x; without it the array would end at the
        // NUL and hold a valid address.
        QTest::newRow("literal with a NUL byte") << QByteArray("127.0.0.1\0x", 11);
        QTest::newRow("name with a NUL byte") << QByteArray("localhost\0x", 11);
    }

    void hostsThatNameNoNodeDoNotResolve()
    {
        QFETCH(QByteArray, host);
        const auto deadline = EndpointResolver::Clock::now() + seconds(3);
        // Three seconds are allowed so that an expired deadline is not what makes the look-up
        // fail. toStdString() keeps embedded NUL bytes, so the resolver receives the full host.
        QVERIFY(!EndpointResolver::resolveEndpoints(deadline, host.toStdString(), "51820"));
    }

    void configurationHasKeysAsHexAndPskOnlyWhenGiven_data()
    {
        QTest::addColumn<QVariant>("psk");
        QTest::addColumn<bool>("pskLine");
        QTest::newRow("absent") << QVariant() << false;
        // A valid QVariant holding nullptr, so input() writes "Psk": null, unlike the row above,
        // where the field is missing.
        QTest::newRow("null") << QVariant::fromValue(nullptr) << false;
        QTest::newRow("empty") << QVariant("") << false;
        QTest::newRow("32 bytes") << QVariant(QString(keyText(wireguard::Key{}))) << true;
    }

    void configurationHasKeysAsHexAndPskOnlyWhenGiven()
    {
        QFETCH(QVariant, psk);
        QFETCH(bool, pskLine);
        ScriptedAttempts script({5, 5, 5});
        const QByteArray text = input("192.0.2.1:51820", psk);
        QVERIFY(script.probe({"192.0.2.1:51820"}).run(text.toStdString()));

        // input() generates its keys inside and returns only text, so the text is parsed again to
        // learn which keys the configuration must contain.
        const auto parsed = ProbeInput::parse(text.toStdString());
        QVERIFY(parsed);
        const std::string keyLines = "private_key=" + wireguard::Hex::encode(parsed->privateKey) +
                                     "\npublic_key=" + wireguard::Hex::encode(parsed->publicKey) +
                                     "\n";
        // The whole text is compared, so line order counts as well: private key, public key,
        // optional preshared key, endpoint last. 32 key bytes become 64 hex digits.
        const std::string expected =
            keyLines + (pskLine ? "preshared_key=" + std::string(64, '0') + "\n" : "") +
            "endpoint=192.0.2.1:51820\n";
        QCOMPARE(script.configurations.size(), 3u);
        for (const std::string &config : script.configurations)
            QCOMPARE(config, expected);
        // Three attempts have two gaps between them: there is no pause before the first or after
        // the last.
        QCOMPARE(script.pauses, (std::vector<milliseconds>{150ms, 150ms}));
    }

    void failedAttemptRotatesEndpoints_data()
    {
        QTest::addColumn<QList<qint64>>("answers");
        QTest::addColumn<QStringList>("endpoints");
        QTest::addColumn<QStringList>("tried");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<int>("replies");
        const QStringList two{"192.0.2.1:9", "[2001:db8::1]:9"};
        // The failure moves the second endpoint to the front, and its success keeps it there. The
        // median covers only the answers 30 and 41, giving 35 with 2 replies.
        QTest::newRow("first never answers")
            << QList<qint64>{-1, 30, 41} << two << QStringList{two[0], two[1], two[1]} << qint64(35)
            << 2;
        QTest::newRow("success keeps the order")
            << QList<qint64>{30, 41, 90} << two << QStringList{two[0], two[0], two[0]} << qint64(41)
            << 3;
        // Each failure rotates once, so with two endpoints the third attempt is back at the first.
        QTest::newRow("two failures go round")
            << QList<qint64>{-1, -1, 7} << two << QStringList{two[0], two[1], two[0]} << qint64(7)
            << 1;
        // Rotating a list of one changes nothing. With no answers the result is -1 with 0 replies,
        // and it is still a result, as the test's QVERIFY requires.
        QTest::newRow("single endpoint stays")
            << QList<qint64>{-1, -1, -1} << QStringList{two[0]}
            << QStringList{two[0], two[0], two[0]} << qint64(-1) << 0;
    }

    void failedAttemptRotatesEndpoints()
    {
        QFETCH(QList<qint64>, answers);
        QFETCH(QStringList, endpoints);
        QFETCH(QStringList, tried);
        QFETCH(qint64, ms);
        QFETCH(int, replies);
        ScriptedAttempts script(std::vector<std::int64_t>(answers.begin(), answers.end()));
        std::vector<std::string> list;
        for (const QString &e : endpoints)
            list.push_back(e.toStdString());
        // The host name is never looked up; the scripted look-up returns the list whatever it is
        // asked.
        const auto result = script.probe(list).run(input("node.example:9").toStdString());
        QVERIFY(result);
        QCOMPARE(result->ms, ms);
        QCOMPARE(result->replies, replies);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(QString::fromStdString(script.endpointOf(i)), tried[i]);
    }

    void objectMustEndWithinTheInputLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ends on the last byte read") << 4096 << true;
        QTest::newRow("ends one byte later") << 4097 << false;
    }

    void objectMustEndWithinTheInputLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, accepted);
        QByteArray text = input("192.0.2.1:51820");
        // Reopens the object by removing its brace and adds an empty "Pad" field, which is then
        // filled to reach the exact size.
        text.chop(1);
        text += ",\"Pad\":\"\"}";
        // Inserts before the final quote and brace, so the padding lands inside the string. If the
        // text has 300 bytes at this point, 3796 letters bring it to 4096, with the closing brace
        // as the last byte.
        text.insert(text.size() - 2, QByteArray(size - text.size(), 'a'));
        QCOMPARE(text.size(), size);
        ScriptedAttempts script({5, 5, 5});
        QCOMPARE(script.probe({"192.0.2.1:51820"}).run(text.toStdString()).has_value(), accepted);
    }

    void laterKeyWinsWhateverItsCase()
    {
        const wireguard::Key first = wireguard::Crypto::generatePrivateKey();
        const wireguard::Key second = wireguard::Crypto::generatePrivateKey();
        // Written by hand because QJsonObject sorts its keys: "PUBLIC" would come out before
        // "public", and the test could not fix which one is later.
        const QByteArray text = "{\"public\":\"" + keyText(first) + "\",\"Private\":\"" +
                                keyText(first) + "\",\"PUBLIC\":\"" + keyText(second) +
                                "\",\"endpoint\":\"h:1\"}";
        const auto parsed = ProbeInput::parse(text.toStdString());
        QVERIFY(parsed);
        QCOMPARE(parsed->publicKey, second);
        QCOMPARE(parsed->endpoint, std::string("h:1"));
        // A missing "Psk" leaves the optional empty instead of giving an error.
        QVERIFY(!parsed->presharedKey);
    }

    void resultLineIsCompactJson()
    {
        // The braces and field order are compared as exact text, including the newline that ends
        // the line.
        QCOMPARE(Probe::format({35, 2}), std::string("{\"ms\":35,\"replies\":2}\n"));
        QCOMPARE(Probe::format({-1, 0}), std::string("{\"ms\":-1,\"replies\":0}\n"));
    }

    void samplerMeasuresARealHandshake()
    {
        const wireguard::Key clientPrivate = wireguard::Crypto::generatePrivateKey();
        // The node is given the client's public key, so it can recognise the handshakes made with
        // clientPrivate.
        wireguard::Responder node(
            {wireguard::Crypto::generatePrivateKey(), wireguard::Crypto::publicKey(clientPrivate)});
        ProbeInput in;
        in.privateKey = clientPrivate;
        in.publicKey = node.publicKey();
        // configuration() gives the key lines without an endpoint, so each attempt can append its
        // own. It must end in a newline for this to form a separate line.
        const std::string config = Probe::configuration(in) + "endpoint=" + node.endpoint() + "\n";
        // A short limit keeps the silent case at the end quick; a loopback handshake normally
        // needs far less.
        const HandshakeSampler sampler(milliseconds(300));
        QCOMPARE(sampler.sample(config, node.publicKey()) >= 1, true);
        QVERIFY(node.waitForConfirmedSessions(1, 1000ms));

        // The configuration is unchanged, but the handshake is looked for under the client's own
        // key, which is not a configured peer.
        QCOMPARE(sampler.sample(config, wireguard::Crypto::publicKey(clientPrivate)),
                 -1);                                                             // no such peer
        QCOMPARE(sampler.sample(config + "colour=blue\n", node.publicKey()), -1); // refused text
        // Silenced only after a success with the same configuration, so the last -1 can be put
        // down to the missing reply and not to wrong keys.
        node.setSilent(true);
        QCOMPARE(sampler.sample(config, node.publicKey()), -1); // polling limit passes
    }
};

QTEST_GUILESS_MAIN(ProbeTest)
#include "ProbeTest.moc"

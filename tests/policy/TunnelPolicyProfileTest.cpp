/*
 * Checks how TunnelPolicy turns WireGuard profile text, or a file holding it, into a Profile
 * record and which message it returns, an empty one meaning success. Most inputs are the same
 * standard text with one piece changed, so a row's outcome can be traced to that piece. Each case
 * first fixes what the machine says about its IPv6 addresses through a replaceable source shared
 * by the whole process; cleanup() takes the replacement away again. Refused input must also leave
 * the caller's record untouched, which is seen by filling it with sentinels beforehand.
 */
#include "policy/TunnelPolicy.h"
#include "support/TestEnvironment.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTemporaryDir>
#include <QTest>

using Profile = TunnelPolicy::Profile;

namespace {

const QString notStandard =
    QStringLiteral("یک پروفایل استاندارد WireGuard با یک Peer و خروجی اینترنت لازم است.");
const QString noIPv4Route = QStringLiteral("این پروفایل مسیر اینترنت IPv4 ندارد. یک پروفایل خروجی "
                                           "اینترنت با AllowedIPs = 0.0.0.0/0 انتخاب کنید.");
const QString noIPv6Route = QStringLiteral(
    "ویندوز IPv6 عمومی دارد. برای پوشش بازی‌ها، پروفایل دارای آدرس IPv6 و مسیر ::/0 انتخاب کنید.");
const QString noFile =
    QStringLiteral("در بخش سرورها یک فایل WireGuard با خروجی اینترنت انتخاب کنید.");

// The three good keys differ from one another, so a parser that stored one in another's field
// would fail the comparisons in successAssignsEveryField().
const QByteArray privateKey = "AQBPDPPGJosQGbeWIF8RUIWUAkTEOslSROadLV6rVfP=";
const QByteArray publicKey = "ZWZnaGlqa2xtbm9wcXJzdHV2d3h5ent8fX5/gIGCg4Q=";
const QByteArray presharedKey = "ycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+g=";
const QByteArray zeroKey = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
const QByteArray key31Bytes = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHw==";
const QByteArray key33Bytes = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAh";
// Decodes to the same 32 bytes as privateKey, but its unused low bits are not zero.
const QByteArray nonCanonicalKey = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyB=";

// Joined at start-up from the keys above, which must stay defined before it: within one source
// file, globals are built in order of definition. The final newline matters too, because without()
// removes a line together with its newline and some rows append a section directly.
const QByteArray standard = "[Interface]\n"
                            "PrivateKey = " +
                            privateKey +
                            "\n"
                            "Address = 10.7.0.2/32, fd00:7::2/128\n"
                            "DNS = 1.1.1.1\n"
                            "MTU = 1420\n"
                            "\n"
                            "[Peer]\n"
                            "PublicKey = " +
                            publicKey +
                            "\n"
                            "PresharedKey = " +
                            presharedKey +
                            "\n"
                            "Endpoint = node-1.example.net:51820\n"
                            "AllowedIPs = 0.0.0.0/0, ::/0\n"
                            "PersistentKeepalive = 25\n";

// The standard profile with one piece of its text replaced.
QByteArray with(const QByteArray &original, const QByteArray &replacement)
{
    // QByteArray::replace() leaves the text as it is when nothing matches, so a misspelt piece
    // would quietly test the unchanged profile. Aborting the run makes that visible.
    if (!standard.contains(original))
        qFatal("The standard profile has no \"%s\"", original.constData());
    // Works on a copy because replace() edits in place and the other rows need the original. It
    // changes all occurrences, so the piece must be long enough to name one place.
    return QByteArray(standard).replace(original, replacement);
}

// Takes a whole line without its newline, which is removed as well so that no blank line stays
// behind.
QByteArray without(const QByteArray &line)
{
    return with(line + "\n", {});
}

// No field holds a value a parse could produce, so comparing with this record shows whether a
// refused profile wrote to any of them.
const Profile filled{"sentinel address",  "sentinel private", "sentinel public", "sentinel psk",
                     "sentinel endpoint", "sentinel routes",  "sentinel mtu"};

// The list is captured by value because the source runs later, inside parseProfile(), when the
// caller's list may be gone. The answer stays in force until it is replaced or cleanup() resets
// it.
void answerPublicIPv6(const QStringList &addresses)
{
    TunnelPolicy::setIPv6AddressSource([addresses] {
        std::vector<platform::IPv6Address> bytes;
        for (const QString &text : addresses) {
            const Q_IPV6ADDR ip = QHostAddress(text).toIPv6Address();
            platform::IPv6Address address;
            std::copy(std::begin(ip.c), std::end(ip.c), address.begin());
            bytes.push_back(address);
        }
        return bytes;
    });
}

// The negative answer is a link-local address and not an empty list, so the policy still has to
// judge an address. 2001:db8:5::9 begins with the bits 001 and lies in 2000::/3; fe80::1 begins
// with 111 and does not.
void answerPublicIPv6(bool present)
{
    answerPublicIPv6(present ? QStringList{QStringLiteral("2001:db8:5::9")}
                             : QStringList{QStringLiteral("fe80::1")});
}

} // namespace

class TunnelPolicyProfileTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    // Qt Test calls this after each data row as well as after each plain test, so a test that
    // needs a fixed answer has to set it itself.
    void cleanup() { TunnelPolicy::setIPv6AddressSource({}); }

    void parseProfile_data();
    void parseProfile();
    void successAssignsEveryField();
    void publicIPv6_data();
    void publicIPv6();
    void machineAnswerLooksAtInterfacesThatAreUp();
    void readProfile_data();
    void readProfile();
    void readProfileRefusesFolder();

private:
    // Shared by the file tests and deleted with its contents when the test object is destroyed.
    QTemporaryDir folder;
};

void TunnelPolicyProfileTest::parseProfile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("publicIPv6");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("allowedIps");

    const QByteArray both = "0.0.0.0/0,::/0";
    const QByteArray v4 = "0.0.0.0/0";
    // The defaults pick the stricter machine for each kind of row. A pass with public IPv6 present
    // proves that the IPv6 route was recognised, and a failure without it cannot be blamed on a
    // missing IPv6 route.
    auto pass = [](const char *name, const QByteArray &text, const QByteArray &routes,
                   bool publicIPv6 = true) {
        QTest::newRow(name) << text << publicIPv6 << QString() << routes;
    };
    auto fail = [](const char *name, const QByteArray &text, const QString &message,
                   bool publicIPv6 = false) {
        QTest::newRow(name) << text << publicIPv6 << message << QByteArray();
    };

    // Grammar
    pass("standard", standard, both);
    pass("CR LF line ends", QByteArray(standard).replace("\n", "\r\n"), both);
    // The chained replace() calls skip the check in with(), so a name misspelt here would go
    // unnoticed.
    pass("section and key case",
         with("[Interface]", "[INTERFACE]")
             .replace("[Peer]", "[pEeR]")
             .replace("PrivateKey", "privatekey")
             .replace("Endpoint", "ENDPOINT"),
         both);
    pass("comment and remark lines",
         "# exported profile\n; written by hand\n" + with("[Peer]\n", "[Peer]\n  # node\n\t; n\n"),
         both);
    pass("hash remark after a section", with("[Peer]", "[Peer] # node 1"), both);
    pass("hash cuts a value", with(":51820", ":51820#backup node"), both);
    pass("indented lines", with("DNS = 1.1.1.1", "   DNS=1.1.1.1   "), both);
    pass("unused key with empty value", with("DNS = 1.1.1.1", "DNS ="), both);
    // A semicolon starts a remark at the beginning of a line, indented or not, but unlike a hash
    // it does not cut a line short.
    fail("semicolon remark after a section", with("[Peer]", "[Peer] ; node 1"), notStandard);
    // The port text becomes "51820 ; backup", which is no number.
    fail("semicolon inside a value is text", with(":51820", ":51820 ; backup"), notStandard);
    fail("spaces inside brackets", with("[Peer]", "[ Peer ]"), notStandard);
    fail("unknown section", with("[Peer]", "[Relay]"), notStandard);
    // The second section carries a well-formed key, so the refusal does not come from a bad key.
    fail("second peer section", standard + "[Peer]\nPublicKey = " + presharedKey + "\n",
         notStandard);
    fail("second interface section", standard + "[Interface]\nListenPort = 5\n", notStandard);
    // Repeats are found without regard to case, and even for a key that has no field in Profile.
    fail("repeated unused key", with("DNS = 1.1.1.1", "DNS = 1.1.1.1\nDns = 8.8.8.8"), notStandard);
    fail("AllowedIPs on two lines",
         with("AllowedIPs = 0.0.0.0/0, ::/0", "AllowedIPs = 0.0.0.0/0\nAllowedIPs = ::/0"),
         notStandard);
    fail("key line before any section", "DNS = 1.1.1.1\n" + standard, notStandard);
    fail("line starting with equals", with("DNS = 1.1.1.1", "= 1.1.1.1"), notStandard);
    fail("line without equals", with("DNS = 1.1.1.1", "DNS 1.1.1.1"), notStandard);
    fail("empty text", {}, notStandard);

    // Keys
    fail("missing private key", without("PrivateKey = " + privateKey), notStandard);
    fail("missing public key", without("PublicKey = " + publicKey), notStandard);
    pass("no preshared key", without("PresharedKey = " + presharedKey), both);
    pass("empty preshared key line", with(presharedKey, {}), both);
    fail("key of 32 zero bytes", with(publicKey, zeroKey), notStandard);
    fail("key of 31 bytes", with(privateKey, key31Bytes), notStandard);
    fail("key of 33 bytes", with(presharedKey, key33Bytes), notStandard);
    fail("key not in canonical form", with(privateKey, nonCanonicalKey), notStandard);
    fail("key without its padding", with(publicKey, publicKey.chopped(1)), notStandard);
    fail("key with a space inside", with(publicKey, publicKey.left(20) + " " + publicKey.mid(20)),
         notStandard);
    // The hash starts a remark, so 20 characters of the key are left.
    fail("key cut by a hash", with(publicKey, publicKey.left(20) + "#" + publicKey.mid(20)),
         notStandard);

    // Endpoint
    pass("bracketed IPv6 endpoint", with("node-1.example.net", "[2001:db8::7]"), both);
    pass("dotted IPv4 endpoint", with("node-1.example.net", "198.51.100.7"), both);
    pass("port with leading zeros", with(":51820", ":00080"), both);
    pass("port 1", with(":51820", ":1"), both);
    pass("port 65535", with(":51820", ":65535"), both);
    // The value becomes 2001:db8::7:51820, where the last colon could belong to the address or
    // introduce the port.
    fail("unbracketed IPv6 endpoint", with("node-1.example.net", "2001:db8::7"), notStandard);
    fail("host name with underscore", with("node-1", "node_1"), notStandard);
    fail("port 0", with(":51820", ":0"), notStandard);
    fail("port 65536", with(":51820", ":65536"), notStandard);
    // The length is limited as well as the value: 051820 is within range as a number but has six
    // digits, while 00080 above has five and passes.
    fail("six-digit port", with(":51820", ":051820"), notStandard);
    fail("endpoint without port", with(":51820", ""), notStandard);
    fail("missing endpoint", without("Endpoint = node-1.example.net:51820"), notStandard);

    // MTU
    fail("MTU 575", with("MTU = 1420", "MTU = 575"), notStandard);
    pass("MTU 576", with("MTU = 1420", "MTU = 576"), both);
    pass("MTU 65535", with("MTU = 1420", "MTU = 65535"), both);
    fail("MTU 65536", with("MTU = 1420", "MTU = 65536"), notStandard);
    fail("MTU not a number", with("MTU = 1420", "MTU = 1420 bytes"), notStandard);
    pass("no MTU", without("MTU = 1420"), both);

    // Address
    const QByteArray address = "Address = 10.7.0.2/32, fd00:7::2/128";
    pass("IPv4 address without prefix", with(address, "Address = 10.7.0.2, fd00:7::2"), both);
    pass("address list without spaces", with(address, "Address = 10.7.0.2/24,fd00:7::2/64"), both);
    fail("only an IPv6 address", with(address, "Address = fd00:7::2/128"), noIPv4Route);
    fail("empty address", with(address, "Address ="), notStandard);
    fail("missing address", without(address), notStandard);
    fail("address prefix too long", with(address, "Address = 10.7.0.2/33"), notStandard);
    fail("address entry that is no address", with(address, "Address = 10.7.0.2/32, node"),
         notStandard);
    // The trailing comma leaves an empty second entry, which refuses the whole list.
    fail("empty address entry", with(address, "Address = 10.7.0.2/32,"), notStandard);

    // Internet route, with the machine's public IPv6 present and absent
    const QByteArray routes = "AllowedIPs = 0.0.0.0/0, ::/0";
    const QByteArray v4Only = "Address = 10.7.0.2/32";
    pass("both routes without spaces", with(routes, "AllowedIPs = 0.0.0.0/0,::/0"), both);
    pass("IPv6 route first among others", with(routes, "AllowedIPs = ::/0, 10.0.0.0/8, 0.0.0.0/0"),
         both);
    pass("both routes on an IPv4-only machine", standard, both, false);
    fail("missing AllowedIPs", without(routes), noIPv4Route);
    fail("IPv4 internet as two half routes",
         with(routes, "AllowedIPs = 0.0.0.0/1, 128.0.0.0/1, ::/0"), noIPv4Route);
    fail("IPv4 route written differently", with(routes, "AllowedIPs = 0.0.0.0/00, ::/0"),
         noIPv4Route);
    pass("IPv4 route only, no public IPv6", with(routes, "AllowedIPs = 0.0.0.0/0"), v4, false);
    fail("IPv4 route only, public IPv6", with(routes, "AllowedIPs = 0.0.0.0/0"), noIPv6Route, true);
    // Without an IPv6 address the ::/0 route is left out of the result, and the profile is then
    // treated like one with an IPv4 route alone.
    pass("IPv6 route without IPv6 address, no public IPv6", with(address, v4Only), v4, false);
    fail("IPv6 route without IPv6 address, public IPv6", with(address, v4Only), noIPv6Route, true);
    // Two things are wrong here. The missing routes alone would give noIPv4Route, so notStandard
    // shows that the endpoint is checked before the routes.
    fail("first failing check decides", without(routes).replace("node-1.example.net", "node_1"),
         notStandard);
}

void TunnelPolicyProfileTest::parseProfile()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, publicIPv6);
    QFETCH(QString, message);
    QFETCH(QByteArray, allowedIps);
    answerPublicIPv6(publicIPv6);

    Profile profile = filled;
    QCOMPARE(TunnelPolicy::parseProfile(text, profile), message);
    // Accepted rows compare just the routes, since successAssignsEveryField() covers the other
    // fields. Refused rows compare the whole record with the sentinels.
    if (message.isEmpty())
        QCOMPARE(profile.allowedIps, allowedIps);
    else
        QCOMPARE(profile, filled);
}

void TunnelPolicyProfileTest::successAssignsEveryField()
{
    answerPublicIPv6(true);
    // Mixes key case, spacing, CR LF and a trailing remark to show what is trimmed and what is
    // kept. There is no PresharedKey line, so that field must be emptied and not keep its
    // sentinel.
    const QByteArray text = "[interface]\r\n"
                            "privatekey=" +
                            privateKey +
                            "  \r\n"
                            "ADDRESS =  10.7.0.2/32 , FD00:7::2/128\r\n"
                            "Mtu = 01280\r\n"
                            "[peer]\r\n"
                            "publickey = " +
                            publicKey +
                            "\r\n"
                            "Endpoint = Node-1.Example.NET:51820 # primary\r\n"
                            "AllowedIPs = 0.0.0.0/0 , ::/0 , 10.0.0.0/8\r\n";
    Profile profile = filled;
    QCOMPARE(TunnelPolicy::parseProfile(text, profile), QString());
    // Values keep their own spelling: the inner spaces and capitals of the address, the capitals
    // of the host and the leading zero of 01280 survive. The routes are the exception and are
    // written anew.
    const Profile expected{"10.7.0.2/32 , FD00:7::2/128", privateKey,       publicKey, {},
                           "Node-1.Example.NET:51820",    "0.0.0.0/0,::/0", "01280"};
    QCOMPARE(profile, expected);

    // The text above has no preshared key, so a second parse shows that a given one is stored.
    Profile withPsk;
    QCOMPARE(TunnelPolicy::parseProfile(standard, withPsk), QString());
    QCOMPARE(withPsk.presharedKey, presharedKey);
    QCOMPARE(withPsk.mtu, QByteArray("1420"));
}

void TunnelPolicyProfileTest::publicIPv6_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<bool>("publicIPv6");

    QTest::newRow("no addresses") << QStringList() << false;
    QTest::newRow("link-local and loopback") << QStringList{"fe80::1", "::1"} << false;
    QTest::newRow("unique local") << QStringList{"fd12:3456::1"} << false;
    QTest::newRow("IPv4-mapped") << QStringList{"::ffff:198.51.100.7"} << false;
    QTest::newRow("multicast") << QStringList{"ff02::1"} << false;
    // Global unicast is 2000::/3, decided by the top three bits: 001 for 2000 through 3fff. 4000
    // starts with 010 and 1fff with 000, so both neighbours fall outside.
    QTest::newRow("just above global unicast") << QStringList{"4000::1"} << false;
    QTest::newRow("just below global unicast") << QStringList{"1fff:ffff::1"} << false;
    QTest::newRow("lowest global unicast") << QStringList{"2000::"} << true;
    QTest::newRow("highest global unicast") << QStringList{"3fff:ffff::ffff"} << true;
    QTest::newRow("global among others") << QStringList{"fe80::1", "2a01:4f8::5", "::1"} << true;
}

// The machine check is asked only when the profile does not route IPv6 itself.
void TunnelPolicyProfileTest::publicIPv6()
{
    QFETCH(QStringList, addresses);
    QFETCH(bool, publicIPv6);
    answerPublicIPv6(addresses);

    Profile profile;
    // Dropping ::/0 makes the result depend on the machine's addresses, so the returned message
    // reveals what the check decided.
    const QByteArray v4Only = with("AllowedIPs = 0.0.0.0/0, ::/0", "AllowedIPs = 0.0.0.0/0");
    QCOMPARE(TunnelPolicy::parseProfile(v4Only, profile), publicIPv6 ? noIPv6Route : QString());
}

// Without a replaced answer the check walks this machine's interfaces: every interface that
// is up counts, whatever its other flags.
void TunnelPolicyProfileTest::machineAnswerLooksAtInterfacesThatAreUp()
{
    // Works out the answer separately through Qt's own interface list, so the test holds on
    // machines with or without public IPv6.
    bool expected = false;
    const QHostAddress globalUnicast(QStringLiteral("2000::"));
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            expected |= entry.ip().protocol() == QAbstractSocket::IPv6Protocol &&
                        entry.ip().isInSubnet(globalUnicast, 3);
    }

    // No source is set in this test; it relies on cleanup() having removed the one left by the
    // previous test.
    Profile profile;
    const QByteArray v4Only = with("AllowedIPs = 0.0.0.0/0, ::/0", "AllowedIPs = 0.0.0.0/0");
    QCOMPARE(TunnelPolicy::parseProfile(v4Only, profile), expected ? noIPv6Route : QString());
}

void TunnelPolicyProfileTest::readProfile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("content"); // written to path first unless null
    QTest::addColumn<QString>("message");

    QVERIFY(folder.isValid());
    const QByteArray padding = "# padding\n";
    // Grows the profile to exactly 65536 bytes with remark lines of 10 bytes. The remaining 0 to 9
    // bytes are hashes, themselves a remark, so the text stays a valid profile.
    QByteArray largest = standard;
    while (largest.size() + padding.size() <= 65536)
        largest += padding;
    largest += QByteArray(65536 - largest.size(), '#');
    QCOMPARE(largest.size(), 65536);

    QTest::newRow("empty path") << QString() << QByteArray() << noFile;
    QTest::newRow("missing file") << folder.filePath("missing.conf") << QByteArray() << noFile;
    QTest::newRow("good file") << folder.filePath("good.conf") << standard << QString();
    QTest::newRow("file of 65536 bytes") << folder.filePath("largest.conf") << largest << QString();
    // The extra hash only lengthens the last remark, so size is the sole reason for this refusal.
    QTest::newRow("file of 65537 bytes")
        << folder.filePath("too-large.conf") << largest + "#" << noFile;
    // The file can be read, so the message comes from parsing and not from file access.
    QTest::newRow("file that is no profile")
        << folder.filePath("notes.txt") << QByteArray("remember the milk\n") << notStandard;
}

void TunnelPolicyProfileTest::readProfile()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    answerPublicIPv6(false);
    // Null and empty differ here: a null content means that no file is created, which the empty
    // path and the missing file depend on.
    if (!content.isNull()) {
        // The file object ends with this block, which flushes and closes it before readProfile()
        // opens the same path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }

    Profile profile = filled;
    QCOMPARE(TunnelPolicy::readProfile(path, profile), message);
    // One parsed field is enough to show that the file's text reached the parser.
    if (message.isEmpty())
        QCOMPARE(profile.privateKey, privateKey);
    else
        QCOMPARE(profile, filled);
}

// A folder exists at its path but is no file, and gets the same message as a missing one.
void TunnelPolicyProfileTest::readProfileRefusesFolder()
{
    Profile profile = filled;
    QCOMPARE(TunnelPolicy::readProfile(folder.path(), profile), noFile);
    QCOMPARE(profile, filled);
}

QTEST_GUILESS_MAIN(TunnelPolicyProfileTest)
#include "TunnelPolicyProfileTest.moc"

/*
 * Decides whether a WireGuard profile and a selection of games can be used for the tunnel. Profile
 * text goes from readProfile to parseProfile, which checks it against a strict form and against
 * the machine's own IPv6 addresses; executables turns selected ids into program paths. Each of
 * these returns an empty string on success and otherwise a message for the user, stopping at the
 * first problem. The source of the machine's addresses is shared by the whole process and can be
 * replaced through setIPv6AddressSource.
 */
#include "policy/TunnelPolicy.h"

#include "platform/LaunchDrive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QVariantMap>

#include <algorithm>

namespace {

constexpr qint64 maximumProfileSize = 65536;

const QString notStandardProfile =
    QStringLiteral("یک پروفایل استاندارد WireGuard با یک Peer و خروجی اینترنت لازم است.");
const QString noIPv4InternetRoute =
    QStringLiteral("این پروفایل مسیر اینترنت IPv4 ندارد. یک پروفایل خروجی اینترنت با "
                   "AllowedIPs = 0.0.0.0/0 انتخاب کنید.");
const QString noIPv6InternetRoute = QStringLiteral(
    "ویندوز IPv6 عمومی دارد. برای پوشش بازی‌ها، پروفایل دارای آدرس IPv6 و "
    "مسیر ::/0 انتخاب کنید.");
const QString noProfileFile =
    QStringLiteral("در بخش سرورها یک فایل WireGuard با خروجی اینترنت انتخاب کنید.");
const QString nothingSelected = QStringLiteral("حداقل یک بازی یا برنامه انتخاب کنید.");
// %1: the game's or program's name.
const QString chooseLocalFile = QStringLiteral("فایل اجرایی محلی «%1» را انتخاب کنید.");
const QString chooseLaunchFile = QStringLiteral(
    "در بخش بازی‌ها فایل اجرایی «%1» را مشخص کنید.");

TunnelPolicy::IPv6AddressSource &ipv6AddressSource()
{
    // Made on first use, so it can be set from any point of the program's start. While it is
    // empty, hasPublicIPv6 asks the platform instead.
    static TunnelPolicy::IPv6AddressSource source;
    return source;
}

bool endpointValid(const QByteArray &endpoint)
{
    // An IPv6 host needs brackets, since a colon outside them only separates the port:
    // "[fd00::1]:51820" matches, "fd00::1:51820" does not. Five digits still allow 99999, hence
    // the range check below.
    static const QRegularExpression form(
        QStringLiteral("^(\\[[0-9A-Fa-f:]+\\]|[A-Za-z0-9.-]+):([0-9]{1,5})$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(endpoint));
    if (!match.hasMatch())
        return false;
    const int port = match.captured(2).toInt();
    return port >= 1 && port <= 65535;
}

bool mtuValid(const QByteArray &mtu)
{
    const int value = mtu.toInt(); // not a number gives 0
    return value >= 576 && value <= 65535;
}

// The line's text before any "#", trimmed.
QString withoutComment(const QString &line)
{
    // Without a "#" indexOf gives -1, and left() with a negative length keeps the whole line.
    return line.left(line.indexOf(QLatin1Char('#'))).trimmed();
}

bool isKnownSection(const QString &section)
{
    return section == QLatin1String("[interface]") || section == QLatin1String("[peer]");
}

struct AddressFamilies
{
    bool valid = true;
    bool ipv4 = false;
    bool ipv6 = false;
};

AddressFamilies addressFamilies(const QByteArray &address)
{
    AddressFamilies families;
    const QStringList entries = QString::fromUtf8(address).split(QLatin1Char(','));
    for (const QString &entry : entries) {
        // A failed parse gives the prefix length -1. A missing address fails here too, because
        // splitting an empty text still yields one empty entry.
        const auto [network, prefixLength] = QHostAddress::parseSubnet(entry.trimmed());
        if (prefixLength < 0)
            return {false, false, false};
        families.ipv4 |= network.protocol() == QAbstractSocket::IPv4Protocol;
        families.ipv6 |= network.protocol() == QAbstractSocket::IPv6Protocol;
    }
    return families;
}

QVariantMap gameRecord(const QVariantList &games, const QString &id)
{
    // The first record with the id wins. An unknown id gives an empty record, whose empty path
    // executables then refuses under the id as its name.
    for (const QVariant &game : games) {
        const QVariantMap record = game.toMap();
        if (record.value(QStringLiteral("id")).toString() == id)
            return record;
    }
    return {};
}

QString displayName(const QVariantMap &record, const QString &id)
{
    const auto name = record.constFind(QStringLiteral("name"));
    return name == record.constEnd() ? id : name->toString();
}

bool onLocalDrive(const QString &path)
{
    const std::wstring native = path.toStdWString();
    // Only drive-letter paths pass, so a share written as \\server\folder is refused without
    // asking for a drive type.
    return platform::startsAtDriveRoot(native) && !platform::isOnNetworkDrive(native);
}

// The canonical native path of an existing ".exe" file whose path the tunnel engine can take
// as one entry of its list, or an empty string.
QString launchFile(const QString &path)
{
    static const QRegularExpression refused(QStringLiteral("[,|;*\\r\\n]"));
    const QFileInfo info(path);
    // The canonical path is empty when the file does not exist. Links and ".." are resolved, so
    // different spellings of one file compare equal in executables.
    const QString file = QDir::toNativeSeparators(info.canonicalFilePath());
    if (!info.isFile() || info.suffix().compare(QLatin1String("exe"), Qt::CaseInsensitive) != 0 ||
        file.isEmpty() || file.contains(refused))
        return {};
    return file;
}

} // namespace

QString TunnelPolicy::parseProfile(const QByteArray &text, Profile &profile)
{
    QString section;
    QSet<QString> seenSections;
    // Values are keyed by section and name in lower case, such as "[peer]endpoint", so the same
    // name may stand once in each section. Names that are not looked up below are accepted but
    // never reach the profile.
    QMap<QString, QByteArray> values;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = withoutComment(rawLine);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            section = line.toLower();
            // A repeated heading is refused, which limits a profile to one peer.
            if (!isKnownSection(section) || seenSections.contains(section))
                return notStandardProfile;
            seenSections.insert(section);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Refuses a line with no "=", with nothing before it, or standing above the first heading.
        if (equals < 1 || section.isEmpty())
            return notStandardProfile;
        const QString key = section + line.left(equals).trimmed().toLower();
        if (values.contains(key))
            return notStandardProfile;
        // Only the first "=" divides the line, so the padding at the end of a Base64 key stays in
        // the value.
        values.insert(key, line.mid(equals + 1).trimmed().toUtf8());
    }

    const QByteArray privateKey = values.value(QStringLiteral("[interface]privatekey"));
    const QByteArray address = values.value(QStringLiteral("[interface]address"));
    const QByteArray publicKey = values.value(QStringLiteral("[peer]publickey"));
    const QByteArray presharedKey = values.value(QStringLiteral("[peer]presharedkey"));
    const QByteArray endpoint = values.value(QStringLiteral("[peer]endpoint"));
    const QByteArray mtu = values.value(QStringLiteral("[interface]mtu"));

    // A missing entry reads as empty. That is accepted for the preshared key and the MTU, while
    // the two main keys and the endpoint fail their checks when empty.
    if (!keyValid(privateKey) || !keyValid(publicKey) ||
        (!presharedKey.isEmpty() && !keyValid(presharedKey)))
        return notStandardProfile;
    if (!endpointValid(endpoint))
        return notStandardProfile;
    if (!mtu.isEmpty() && !mtuValid(mtu))
        return notStandardProfile;
    const AddressFamilies families = addressFamilies(address);
    if (!families.valid)
        return notStandardProfile;

    const QStringList routes = QString::fromUtf8(values.value(QStringLiteral("[peer]allowedips")))
                                   .remove(QLatin1Char(' '))
                                   .split(QLatin1Char(','));
    QByteArray allowedIps;
    if (!families.ipv4 || !routes.contains(QLatin1String("0.0.0.0/0")))
        return noIPv4InternetRoute;
    // IPv6 is routed only with both an IPv6 address and the ::/0 route. Lacking either, the
    // profile is refused on a machine with public IPv6, whose IPv6 traffic it would not cover, and
    // is IPv4-only elsewhere. Narrower routes in the text are dropped.
    if (families.ipv6 && routes.contains(QLatin1String("::/0")))
        allowedIps = "0.0.0.0/0,::/0";
    else if (hasPublicIPv6())
        return noIPv6InternetRoute;
    else
        allowedIps = "0.0.0.0/0";

    // Reached only after every check, so a refused text leaves the caller's profile as it was.
    profile = {address, privateKey, publicKey, presharedKey, endpoint, allowedIps, mtu};
    return {};
}

QString TunnelPolicy::readProfile(const QString &path, Profile &profile)
{
    if (path.isEmpty())
        return noProfileFile;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumProfileSize)
        return noProfileFile;
    // The read has its own bound, so a file that grows after the size check brings in at most one
    // byte over the limit.
    return parseProfile(file.read(maximumProfileSize + 1), profile);
}

QString TunnelPolicy::executables(const QVariantList &games, const QStringList &ids,
                                  QStringList &paths)
{
    // Cleared first and filled only at the end: after a failure the caller holds an empty list,
    // never a partial or earlier one.
    paths.clear();
    if (ids.isEmpty())
        return nothingSelected;
    QStringList files;
    for (const QString &id : ids) {
        const QVariantMap record = gameRecord(games, id);
        const QString name = displayName(record, id);
        const QString path = record.value(QStringLiteral("path")).toString();
        if (!onLocalDrive(path))
            return chooseLocalFile.arg(name);
        const QString file = launchFile(path);
        if (file.isEmpty())
            return chooseLaunchFile.arg(name);
        // Two ids may lead to the same file, so paths can be shorter than ids.
        if (!files.contains(file, Qt::CaseInsensitive))
            files.append(file);
    }
    paths = files;
    return {};
}

void TunnelPolicy::setIPv6AddressSource(IPv6AddressSource source)
{
    ipv6AddressSource() = std::move(source);
}

bool TunnelPolicy::keyValid(const QByteArray &key)
{
    const QByteArray bytes = QByteArray::fromBase64(key);
    const bool allZero = std::all_of(bytes.cbegin(), bytes.cend(), [](char b) { return b == 0; });
    // fromBase64 skips characters it does not know, so the bytes are encoded again and must give
    // the same text. A key of 32 bytes is therefore exactly 44 characters, padding included.
    return bytes.size() == 32 && !allZero && bytes.toBase64() == key;
}

bool TunnelPolicy::hasPublicIPv6()
{
    const IPv6AddressSource &source = ipv6AddressSource();
    const std::vector<platform::IPv6Address> addresses =
        source ? source() : platform::ipv6AddressesOfUpInterfaces();
    // The prefix 2000::/3 fixes the top three bits at 001, covering first bytes 0x20 to 0x3f.
    // Link-local fe80:: and private fd00:: addresses start with 111 and do not count.
    const QHostAddress globalUnicast(QStringLiteral("2000::"));
    return std::any_of(addresses.cbegin(), addresses.cend(), [&](const platform::IPv6Address &ip) {
        return QHostAddress(ip.data()).isInSubnet(globalUnicast, 3);
    });
}

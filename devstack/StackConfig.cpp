/*
 * Turns JSON text into a StackConfig, or into one line that says what is wrong. A single Reader
 * goes by reference through the read functions and writes to one fault string that parse() owns;
 * the first fault stays, and the loops over accounts, regions, nodes and routes stop once ok() is
 * false. After a fault the reads still return empty or fallback values, so callers need not check
 * each field. The result is built in a local object and reaches the caller only when the fault
 * string is still empty.
 */
#include "StackConfig.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <optional>

namespace {

// Reads typed fields out of one JSON object and remembers the first fault, with the field's
// full path ("regions[1].nodes[0].delayMs").
class Reader
{
public:
    // Holds a reference, so the string must outlive the Reader and start empty: an empty string is
    // what ok() takes for no fault.
    explicit Reader(QString &fault) : fault(fault) {}

    bool ok() const { return fault.isEmpty(); }
    bool fail(const QString &path, const QString &what)
    {
        // Later faults are often mere results of the first: an entry that is not an object reads
        // as an empty one, and its "username" would then be missing as well.
        if (fault.isEmpty())
            fault = QStringLiteral("\"%1\" %2").arg(path, what);
        return false;
    }

    QString text(const QJsonObject &object, const QString &path, const QString &key,
                 bool required = true, const QString &fallback = QString())
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() && !required)
            return fallback;
        // A missing required key is an undefined value and fails here too, as does null, even for
        // an optional key. Blanks count as empty, but the text is returned untrimmed.
        if (!value.isString() || value.toString().trimmed().isEmpty()) {
            fail(path + key, QStringLiteral("must be a non-empty string"));
            return {};
        }
        return value.toString();
    }

    double number(const QJsonObject &object, const QString &path, const QString &key, double low,
                  double high, double fallback, bool whole = true)
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            return fallback;
        const double number = value.toDouble(std::nan(""));
        // The type test is needed because a value of another type reads as NaN, which is neither
        // below low nor above high. For whole numbers, 2.5 truncates to 2 and fails, while 3.0
        // passes.
        if (!value.isDouble() || number < low || number > high ||
            (whole && std::trunc(number) != number)) {
            fail(path + key,
                 QStringLiteral("must be a %1 from %2 to %3")
                     .arg(whole ? QStringLiteral("whole number") : QStringLiteral("number"))
                     .arg(low, 0, 'g', 12)
                     .arg(high, 0, 'g', 12));
            return fallback;
        }
        return number;
    }

    bool flag(const QJsonObject &object, const QString &path, const QString &key)
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            return false;
        if (!value.isBool())
            fail(path + key, QStringLiteral("must be true or false"));
        return value.toBool();
    }

    QJsonArray list(const QJsonObject &object, const QString &path, const QString &key,
                    bool required)
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() && !required)
            return {};
        // An empty list is a fault only where the list is required; readNode() therefore tests an
        // empty "routes" itself.
        if (!value.isArray() || (required && value.toArray().isEmpty()))
            fail(path + key, QStringLiteral("must be a non-empty list"));
        return value.toArray();
    }

    QJsonObject objectAt(const QJsonArray &array, int index, const QString &path)
    {
        if (!array.at(index).isObject())
            fail(QStringLiteral("%1[%2]").arg(path).arg(index),
                 QStringLiteral("must be an object"));
        return array.at(index).toObject();
    }

private:
    QString &fault;
};

// Ids travel in profile requests and stdin commands: plain, short and unambiguous.
bool plainId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$"));
    return pattern.match(id).hasMatch();
}

// Reads what a node and a route have in common; id and name are left to the caller. A missing
// delay, loss or silent flag takes the inherited value: under a node with delayMs 40, a route
// without the key gets 40, and one that says 0 gets 0.
StackConfig::Route readRoute(Reader &reader, const QJsonObject &object, const QString &path,
                             const StackConfig::Route &inherited)
{
    StackConfig::Route route;
    route.delayMs =
        int(reader.number(object, path, QStringLiteral("delayMs"), 0, 2000, inherited.delayMs));
    route.lossPercent = reader.number(object, path, QStringLiteral("lossPercent"), 0, 100,
                                      inherited.lossPercent, false);
    // flag() returns false for a missing key, which would undo an inherited true, so presence is
    // tested first.
    route.silent = object.contains(QStringLiteral("silent"))
                       ? reader.flag(object, path, QStringLiteral("silent"))
                       : inherited.silent;
    // Not inherited: without its own port a route gets 0 instead of sharing its node's.
    route.port = int(reader.number(object, path, QStringLiteral("port"), 0, 65535, 0));
    return route;
}

bool readAccounts(Reader &reader, const QJsonObject &root, StackConfig &config)
{
    const QJsonArray accounts = reader.list(root, QString(), QStringLiteral("accounts"), true);
    QSet<QString> names;
    for (int i = 0; reader.ok() && i < accounts.size(); ++i) {
        const QString path = QStringLiteral("accounts[%1].").arg(i);
        // The trailing dot serves the field names; with it chopped off, "accounts[0]." names the
        // entry itself.
        const QJsonObject object = reader.objectAt(accounts, i, path.chopped(1));
        StackConfig::Account account;
        account.username = reader.text(object, path, QStringLiteral("username"));
        account.password = reader.text(object, path, QStringLiteral("password"));
        account.displayName =
            reader.text(object, path, QStringLiteral("displayName"), false, account.username);
        account.subscription = object.value(QStringLiteral("subscription"));
        // A missing key is undefined, neither object nor null, so an account without a
        // subscription has to say null.
        if (!account.subscription.isObject() && !account.subscription.isNull())
            return reader.fail(path + QStringLiteral("subscription"),
                               QStringLiteral("must be an object or null"));
        if (reader.ok() && names.contains(account.username))
            return reader.fail(path + QStringLiteral("username"),
                               QStringLiteral("repeats \"%1\"").arg(account.username));
        names.insert(account.username);
        config.accounts.append(account);
    }
    return reader.ok();
}

// The set spans the nodes and routes of all regions, so a route may not reuse a node's id either.
// After an earlier fault nothing is tested, since the id may be the empty text a failed read
// returned.
bool checkId(Reader &reader, QSet<QString> &ids, const QString &id, const QString &path)
{
    if (!reader.ok())
        return false;
    if (!plainId(id))
        return reader.fail(path, QStringLiteral("must be letters, digits, '.', '_' or '-'"));
    if (ids.contains(id))
        return reader.fail(path, QStringLiteral("repeats the id \"%1\"").arg(id));
    ids.insert(id);
    return true;
}

bool readNode(Reader &reader, const QJsonObject &object, const QString &path, const QString &region,
              QSet<QString> &ids, StackConfig &config)
{
    StackConfig::Node node;
    node.region = region;
    node.id = reader.text(object, path, QStringLiteral("id"));
    checkId(reader, ids, node.id, path + QStringLiteral("id"));
    node.name = reader.text(object, path, QStringLiteral("name"));
    const QJsonArray excluded = reader.list(object, path, QStringLiteral("excludedGames"), false);
    for (int i = 0; i < excluded.size(); ++i) {
        if (!excluded.at(i).isString())
            return reader.fail(QStringLiteral("%1excludedGames[%2]").arg(path).arg(i),
                               QStringLiteral("must be a string"));
        node.excludedGames.append(excluded.at(i).toString());
    }
    // The node object itself is read as a route: its delay, loss and silent flag describe the
    // direct way and become the defaults for the routes below.
    node.direct = readRoute(reader, object, path, StackConfig::Route());
    node.direct.id = node.id;
    node.direct.name = QStringLiteral("مستقیم");
    node.hasRoutes = object.contains(QStringLiteral("routes"));
    const QJsonArray routes = reader.list(object, path, QStringLiteral("routes"), false);
    if (node.hasRoutes && routes.isEmpty())
        return reader.fail(path + QStringLiteral("routes"),
                           QStringLiteral("must be a non-empty list"));
    for (int i = 0; reader.ok() && i < routes.size(); ++i) {
        const QString routePath = QStringLiteral("%1routes[%2].").arg(path).arg(i);
        const QJsonObject routeObject = reader.objectAt(routes, i, routePath.chopped(1));
        StackConfig::Route route = readRoute(reader, routeObject, routePath, node.direct);
        route.id = reader.text(routeObject, routePath, QStringLiteral("id"));
        checkId(reader, ids, route.id, routePath + QStringLiteral("id"));
        route.name = reader.text(routeObject, routePath, QStringLiteral("name"));
        node.routes.append(route);
    }
    // Reached after a fault as well; the half-read node does no harm because parse() then drops
    // the whole result.
    config.nodes.append(node);
    return reader.ok();
}

bool readRegions(Reader &reader, const QJsonObject &root, StackConfig &config)
{
    const QJsonArray regions = reader.list(root, QString(), QStringLiteral("regions"), true);
    QSet<QString> ids;
    for (int r = 0; reader.ok() && r < regions.size(); ++r) {
        const QString path = QStringLiteral("regions[%1].").arg(r);
        const QJsonObject region = reader.objectAt(regions, r, path.chopped(1));
        const QString name = reader.text(region, path, QStringLiteral("name"));
        const QJsonArray nodes = reader.list(region, path, QStringLiteral("nodes"), true);
        for (int n = 0; reader.ok() && n < nodes.size(); ++n) {
            const QString nodePath = QStringLiteral("%1nodes[%2].").arg(path).arg(n);
            // The result can be ignored, as the loop condition asks the reader. Regions are not
            // stored as such: each node carries its region's name in one flat list.
            readNode(reader, reader.objectAt(nodes, n, nodePath.chopped(1)), nodePath, name, ids,
                     config);
        }
    }
    return reader.ok();
}

} // namespace

// Leaves config untouched unless it returns an empty string, so a caller keeps its former settings
// after a fault.
QString StackConfig::parse(const QByteArray &json, StackConfig &config)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("not JSON at offset %1: %2")
            .arg(error.offset)
            .arg(error.errorString());
    if (!document.isObject())
        return QStringLiteral("the top level must be an object");

    StackConfig parsed;
    QString fault;
    Reader reader(fault);
    const QJsonObject root = document.object();
    parsed.port = int(reader.number(root, QString(), QStringLiteral("port"), 0, 65535, 0));
    parsed.tokenLifetimeSeconds = int(reader.number(
        root, QString(), QStringLiteral("tokenLifetimeSeconds"), 1, 86400 * 30, 3600));
    parsed.grantLifetimeSeconds =
        int(reader.number(root, QString(), QStringLiteral("grantLifetimeSeconds"), 1, 86400, 120));
    // The default is 6291456 bytes, not the member's initial 0. The upper limit of 1e12 is far
    // below 2^53, so a whole number passes through double without rounding.
    parsed.bytesPerRenewal = qint64(reader.number(
        root, QString(), QStringLiteral("bytesPerRenewal"), 0, 1e12, 6 * 1024 * 1024));
    if (reader.ok())
        readAccounts(reader, root, parsed);
    if (reader.ok())
        readRegions(reader, root, parsed);
    if (!fault.isEmpty())
        return fault;
    config = parsed;
    return {};
}

QString StackConfig::load(const QString &path, StackConfig &config)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString());
    // Reads at most 1048576 bytes; a longer file is cut there, which as a rule leaves broken JSON
    // and so a fault.
    const QString fault = parse(file.read(1 << 20), config);
    return fault.isEmpty() ? fault : path + QStringLiteral(": ") + fault;
}

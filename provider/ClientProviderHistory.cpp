/*
 * Turns a finished session into a history record, filters the history by game and age, and writes
 * the filtered part as CSV. finishSession() puts records at the front of the list, so it runs from
 * newest to oldest, and exportCsv() takes its rows from filteredSessions(). Session length and age
 * are both measured with now(), so a clock given to setClock() governs both.
 */
#include "provider/ClientProvider.h"

#include <QSaveFile>
#include <QTextStream>

namespace {

constexpr qsizetype historyLimit = 100;

const QString sessionEnded = QStringLiteral("پایان‌یافته");
const QString reportSaved = QStringLiteral("گزارش CSV ذخیره شد.");
const QString reportNotSaved = QStringLiteral("ذخیرهٔ گزارش ممکن نبود.");

// The columns must stay in the order of the keys in csvLine(), though some names differ:
// duration_s holds the record's seconds.
const QLatin1String
    csvHeader("games,server,start,duration_s,rtt_ms,direct_ms,jitter_ms,loss_pct,state,source\r\n");

// Names follow the order of the games list, not of the ids: steam and cs2 give "CS2, Steam". An id
// without a record is left out.
QString gameNames(const QVariantList &games, const QStringList &ids)
{
    QStringList names;
    for (const QVariant &game : games) {
        const QVariantMap record = game.toMap();
        if (ids.contains(record.value(QStringLiteral("id")).toString()))
            names.append(record.value(QStringLiteral("name")).toString());
    }
    return names.join(QStringLiteral(", "));
}

// A spreadsheet would read a cell starting with one of these as a formula.
bool looksLikeFormula(const QString &text)
{
    static const QString starters = QStringLiteral("=+-@\t\r\n");
    return !text.isEmpty() && starters.contains(text.front());
}

QString csvCell(const QVariant &value, bool guardFormula)
{
    QString text = value.isNull() ? QString() : value.toString();
    if (guardFormula && looksLikeFormula(text))
        text.prepend(QLatin1Char('\''));
    // Inner quotes are doubled before the outer ones are added, or the outer ones would be doubled
    // as well. For example, a"b becomes "a""b".
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString csvLine(const QVariantMap &record)
{
    static const QStringList keys{QStringLiteral("games"),  QStringLiteral("server"),
                                  QStringLiteral("start"),  QStringLiteral("seconds"),
                                  QStringLiteral("rtt"),    QStringLiteral("direct"),
                                  QStringLiteral("jitter"), QStringLiteral("loss"),
                                  QStringLiteral("state"),  QStringLiteral("source")};
    // A key the record lacks still gives a quoted empty cell, which keeps the later columns in
    // place. The games cell gets the formula guard because it can hold names typed by the user.
    QStringList cells;
    for (const QString &key : keys)
        cells.append(csvCell(record.value(key), key == keys.front()));
    return cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

} // namespace

void ClientProvider::setClock(const std::function<QDateTime()> &newClock)
{
    // An empty function brings back the system time.
    clock = newClock;
}

QDateTime ClientProvider::now() const
{
    return clock ? clock() : QDateTime::currentDateTime();
}

void ClientProvider::finishSession()
{
    // An invalid start means no session is open, so a second call adds no second record.
    if (!sessionStart.isValid())
        return;

    // The record is built before the active fields are cleared below. An rtt of zero or less means
    // no measurement and is stored as null, which exports as an empty cell.
    const QVariantMap record{
        {QStringLiteral("games"), gameNames(games, activeGames)},
        {QStringLiteral("gameIds"), activeGames},
        {QStringLiteral("server"), activeServer},
        {QStringLiteral("start"), sessionStart.toString(Qt::ISODate)},
        {QStringLiteral("seconds"), qint64(sessionStart.secsTo(now()))},
        {QStringLiteral("rtt"), rtt > 0 ? QVariant(rtt) : QVariant::fromValue(nullptr)},
        {QStringLiteral("state"), sessionEnded},
        {QStringLiteral("source"), QStringLiteral("WireGuard")},
    };
    sessions.prepend(record);
    if (sessions.size() > historyLimit)
        sessions.removeLast();

    sessionStart = QDateTime();
    activeServer.clear();
    activeGames.clear();
}

QVariantList ClientProvider::filteredSessions(const QString &gameId, int days) const
{
    // Starts are kept to the second, so the cutoff drops its milliseconds: a session that
    // started exactly `days` days ago to the second is still inside the period.
    const QDateTime current = now();
    // With a current time of 12:00:05.700, the cutoff is 12:00:05.000 on the earlier day, so a
    // start stored as 12:00:05 is kept.
    const QDateTime cutoff = current.addMSecs(-current.time().msec()).addDays(-days);

    QVariantList kept;
    for (const QVariant &session : sessions) {
        const QVariantMap record = session.toMap();
        if (!gameId.isEmpty() &&
            !record.value(QStringLiteral("gameIds")).toStringList().contains(gameId))
            continue;
        // Zero days means no age limit, and then a start that cannot be parsed does not matter.
        if (days != 0) {
            const QDateTime start = QDateTime::fromString(
                record.value(QStringLiteral("start")).toString(), Qt::ISODate);
            if (!start.isValid() || start < cutoff)
                continue;
        }
        kept.append(session);
    }
    return kept;
}

void ClientProvider::exportCsv(const QUrl &url, const QString &game, int days)
{
    if (!url.isLocalFile()) {
        emit notice(reportNotSaved);
        return;
    }
    // QSaveFile replaces the target on commit, so a failed export leaves an earlier report intact.
    QSaveFile file(url.toLocalFile());
    if (!file.open(QIODevice::WriteOnly)) {
        emit notice(reportNotSaved);
        return;
    }

    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out.setGenerateByteOrderMark(true);
    out << csvHeader;
    for (const QVariant &session : filteredSessions(game, days))
        out << csvLine(session.toMap());
    // The stream buffers its text, so it must be flushed before its status is tested and the file
    // is committed.
    out.flush();
    // After cancelWriting(), commit() returns false, which selects the failure message below.
    if (out.status() != QTextStream::Ok)
        file.cancelWriting();

    emit notice(file.commit() ? reportSaved : reportNotSaved);
}

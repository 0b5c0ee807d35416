/*
 * Finds installed launch files by asking several sources in turn and collecting the results in one
 * map from id to path. Each search builds candidate paths and passes them to offerCandidate(),
 * which keeps the first that exists, so the order of the searches is their order of preference.
 * The readers at the end take text rather than paths, and readText() turns an unreadable file into
 * empty text, so a missing record simply yields no candidates.
 */
#include "games/GameFiles.h"

#include "platform/RunningProcesses.h"
#include "platform/SteamFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace GameFiles {

namespace {

// Bounds the memory spent on a launcher record, whatever the size of the file found under its
// name.
constexpr qint64 largestRead = 1048576;

using Found = QHash<QString, QString>;

// The first existing candidate of an id wins.
void offerCandidate(Found &found, const QString &id, const QString &path)
{
    if (found.contains(id))
        return;
    const QFileInfo file(path);
    // A candidate that is missing or is a folder leaves the id open for a later source. The check
    // also matters because canonicalFilePath() is empty for a path that does not exist.
    if (file.isFile())
        found.insert(id, file.canonicalFilePath());
}

// The bare file name, as a process list shows it: "game/bin/win64/cs2.exe" becomes "cs2.exe".
QString launchFileName(const KnownGameFile &row)
{
    return QFileInfo(row.launchFile).fileName();
}

void searchRunningProcesses(Found &found)
{
    std::vector<std::wstring> names;
    for (const KnownGameFile &row : known)
        names.push_back(launchFileName(row).toStdWString());

    // A running process gives its image path directly, so this finds titles installed outside the
    // folders that the launchers record.
    for (const platform::RunningProcess &process : platform::runningProcessesNamed(names)) {
        const QString name = QString::fromStdWString(process.name);
        const QString image = QFileInfo(process.image).filePath();
        for (const KnownGameFile &row : known)
            if (launchFileName(row) == name)
                offerCandidate(found, row.id, image);
    }
}

// The libraries named in Steam's library list, after the Steam folder itself; each once.
QStringList steamLibraries(const QString &steamFolder)
{
    QStringList libraries{steamFolder};
    // When the list cannot be read this adds nothing, and the Steam folder itself is still
    // searched.
    libraries +=
        steamLibraryPaths(readText(steamFolder + QStringLiteral("/steamapps/libraryfolders.vdf")));
    // Keeps the first occurrence, so the Steam folder stays in front when the list names it too.
    libraries.removeDuplicates();
    return libraries;
}

void searchSteam(Found &found)
{
    const QString steamFolder = QFileInfo(platform::steamFolder()).filePath();
    if (steamFolder.isEmpty())
        return;
    offerCandidate(found, QStringLiteral("steam"), steamFolder + QStringLiteral("/steam.exe"));

    for (const QString &library : steamLibraries(steamFolder)) {
        for (const KnownGameFile &row : known) {
            // Titles without an app id have no manifest to look up. Skipping found ids saves
            // reading manifests again, for example for the second "apex" row once the first has
            // matched.
            if (row.steamAppId.isEmpty() || found.contains(row.id))
                continue;
            // For "cs2" in the library D:/Games this reads D:/Games/steamapps/appmanifest_730.acf,
            // and the candidate becomes
            // D:/Games/steamapps/common/<installdir>/game/bin/win64/cs2.exe.
            const QString folder =
                steamInstallFolder(readText(library + QStringLiteral("/steamapps/appmanifest_") +
                                            row.steamAppId + QStringLiteral(".acf")));
            if (!folder.isEmpty())
                offerCandidate(found, row.id,
                               library + QStringLiteral("/steamapps/common/") + folder +
                                   QLatin1Char('/') + row.launchFile);
        }
    }
}

QJsonObject jsonObject(const QString &text)
{
    // Malformed text parses to a null document, whose object is empty, so callers see missing keys
    // instead of an error.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

void searchRiot(Found &found, const QString &programData)
{
    const QStringList clients = riotClientFolders(
        readText(programData + QStringLiteral("/Riot Games/RiotClientInstalls.json")));
    // The recorded client folder is taken to be the one that holds ShooterGame, hence no "live/"
    // in front as in the table's row.
    for (const QString &client : clients)
        offerCandidate(found, QStringLiteral("valorant"),
                       QDir(client).filePath(QStringLiteral(
                           "ShooterGame/Binaries/Win64/VALORANT-Win64-Shipping.exe")));
}

void searchEpic(Found &found, const QString &programData)
{
    const QDir manifests(programData + QStringLiteral("/Epic/EpicGamesLauncher/Data/Manifests"));
    const QFileInfoList items =
        manifests.entryInfoList({QStringLiteral("*.item")}, QDir::Files, QDir::NoSort);
    // Manifests of other titles give no folder and are passed over.
    for (const QFileInfo &item : items) {
        const std::optional<QString> folder = epicFortniteFolder(readText(item.filePath()));
        if (folder)
            offerCandidate(
                found, QStringLiteral("fortnite"),
                *folder + QStringLiteral(
                              "/FortniteGame/Binaries/Win64/FortniteClient-Win64-Shipping.exe"));
    }
}

void searchDiscord(Found &found, const QString &localData)
{
    const QDir discord(localData + QStringLiteral("/Discord"));
    // QDir::Time lists the most recently modified folder first, so when several versions lie side
    // by side the newest one that holds the executable wins.
    const QFileInfoList versions = discord.entryInfoList(
        {QStringLiteral("app-*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time);
    for (const QFileInfo &version : versions)
        offerCandidate(found, QStringLiteral("discord"),
                       version.filePath() + QStringLiteral("/Discord.exe"));
}

} // namespace

QHash<QString, QString> discoverGameFiles()
{
    Found found;
    searchRunningProcesses(found);
    searchSteam(found);
    // An unset variable names no folder, rather than one under the root of the current drive.
    const QString programData = qEnvironmentVariable("ProgramData");
    if (!programData.isEmpty()) {
        searchRiot(found, programData);
        searchEpic(found, programData);
    }
    const QString localData = qEnvironmentVariable("LOCALAPPDATA");
    if (!localData.isEmpty())
        searchDiscord(found, localData);
    return found;
}

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A longer file is cut off here. Cut JSON no longer parses and counts as empty, while the
    // pattern-based Steam readers still use the entries before the cut.
    return QString::fromUtf8(file.read(largestRead));
}

QStringList steamLibraryPaths(const QString &libraryList)
{
    // Matches a quoted "path" key, optional white space and a quoted value that is not empty; the
    // capture ends at the next quote.
    static const QRegularExpression libraryPath(QStringLiteral("\"path\"\\s*\"([^\"]+)\""));
    QStringList libraries;
    for (const QRegularExpressionMatch &match : libraryPath.globalMatch(libraryList)) {
        QString library = match.captured(1);
        library.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        // The list is written with Windows separators on every platform.
        library.replace(QLatin1Char('\\'), QLatin1Char('/'));
        libraries.append(library);
    }
    return libraries;
}

QString steamInstallFolder(const QString &manifest)
{
    static const QRegularExpression installFolder(
        QStringLiteral("\"installdir\"\\s*\"([^\"/\\\\]+)\""));
    // Without a match the capture is empty, which is also the result for none. The pattern refuses
    // both separators, so a manifest cannot lead the search out of "common" through a longer path.
    const QString folder = installFolder.match(manifest).captured(1);
    // "." and ".." name no install folder below "common", just as a path with a separator.
    if (folder == QLatin1String(".") || folder == QLatin1String(".."))
        return {};
    return folder;
}

QStringList riotClientFolders(const QString &installs)
{
    // The folders are the keys of the "associated_client" object; its values are not used.
    return jsonObject(installs).value(QStringLiteral("associated_client")).toObject().keys();
}

std::optional<QString> epicFortniteFolder(const QString &manifest)
{
    const QJsonObject item = jsonObject(manifest);
    if (item.value(QStringLiteral("AppName")).toString() != QStringLiteral("Fortnite"))
        return std::nullopt;
    return item.value(QStringLiteral("InstallLocation")).toString();
}

} // namespace GameFiles

/*
 * Keeps the games and added programs as QVariantMap records in one list and mirrors user changes
 * into the settings. loadGames() has to fill the list first, because toggleGame() and
 * bindExecutable() find their record in it by id and do nothing for an unknown one. Each change is
 * made in memory and stored before it is announced. Changes to the selection or to an executable
 * are announced through selectionChanged(), which filters the routes again and can restart a
 * connection, while favorites and newly added programs just emit changed().
 */
#include "provider/ClientProvider.h"

#include "games/GameFiles.h"
#include "policy/TunnelPolicy.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const QString addedProgramColor = QStringLiteral("#674d96");
const QString invalidProgramMessage = QStringLiteral("نام و فایل اجرایی معتبر لازم است.");
const QString duplicateFileMessage = QStringLiteral("این فایل قبلاً ثبت شده است.");

// Gives a new record its full set of keys, so path and the three flags can be read before anything
// has filled them in.
QVariantMap game(const QString &id, const QString &name, const QString &fa, const QString &color,
                 bool application)
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("fa"), fa},
        {QStringLiteral("color"), color},
        {QStringLiteral("application"), application},
        {QStringLiteral("path"), QString()},
        {QStringLiteral("installed"), false},
        {QStringLiteral("running"), false},
        {QStringLiteral("covered"), false},
    };
}

// The ids are also keys: they name the executables/ settings, the entries of the discovered files
// and the stored selection. Changing one would cut a game off from what is already saved for it.
QVariantList builtInGames()
{
    return {
        game(QStringLiteral("cs2"), QStringLiteral("CS2"), QStringLiteral("کانتر استرایک ۲"),
             QStringLiteral("#a96942"), false),
        game(QStringLiteral("valorant"), QStringLiteral("Valorant"), QStringLiteral("ولورانت"),
             QStringLiteral("#9c4868"), false),
        game(QStringLiteral("pubg"), QStringLiteral("PUBG"), QStringLiteral("پابجی"),
             QStringLiteral("#9e8242"), false),
        game(QStringLiteral("dota"), QStringLiteral("Dota 2"), QStringLiteral("دوتا ۲"),
             QStringLiteral("#a04554"), false),
        game(QStringLiteral("fortnite"), QStringLiteral("Fortnite"), QStringLiteral("فورتنایت"),
             QStringLiteral("#5943a6"), false),
        game(QStringLiteral("apex"), QStringLiteral("Apex Legends"), QStringLiteral("ایپکس لجندز"),
             QStringLiteral("#963c54"), false),
        game(QStringLiteral("cod"), QStringLiteral("Call of Duty"), QStringLiteral("کال آو دیوتی"),
             QStringLiteral("#536859"), false),
        game(QStringLiteral("r6"), QStringLiteral("Rainbow Six Siege"),
             QStringLiteral("رینبو سیکس"), QStringLiteral("#426a91"), false),
        game(QStringLiteral("discord"), QStringLiteral("Discord"), QStringLiteral("دیسکورد"),
             QStringLiteral("#5865f2"), true),
        game(QStringLiteral("steam"), QStringLiteral("Steam"), QStringLiteral("استیم"),
             QStringLiteral("#28465e"), true),
    };
}

// A directory or a missing file gives false, so a stored path can be tested without other checks.
bool isRegularFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Resolves links and relative parts, so different spellings of one file give one path. The result
// is empty when the file does not exist.
QString canonicalLocalFile(const QUrl &url)
{
    return QFileInfo(url.toLocalFile()).canonicalFilePath();
}

int indexOfGame(const QVariantList &games, const QString &id)
{
    for (int i = 0; i < games.size(); ++i)
        if (games.at(i).toMap().value(QStringLiteral("id")).toString() == id)
            return i;
    return -1;
}

// An added program keeps the id of its first file when it is bound to another one, so the id
// is checked as well as the file: two entries never share an id.
bool listsFileOrId(const QVariantMap &game, const QString &path, const QString &id)
{
    // A record without a path holds an empty string, which cannot match here because addGame() has
    // already refused an empty path.
    return game.value(QStringLiteral("path")).toString().compare(path, Qt::CaseInsensitive) == 0 ||
           game.value(QStringLiteral("id")).toString() == id;
}

// Adds the id at the end when it is absent; otherwise takes out every copy of it.
void toggleMembership(QStringList &ids, const QString &id)
{
    if (ids.removeAll(id) == 0)
        ids.append(id);
}

} // namespace

void ClientProvider::loadGames()
{
    games = builtInGames();
    const QHash<QString, QString> discovered = GameFiles::discoverGameFiles();
    for (QVariant &element : games) {
        QVariantMap record = element.toMap();
        const QString id = record.value(QStringLiteral("id")).toString();
        const QString bound = settings.value(QStringLiteral("executables/") + id).toString();
        // A file bound by the user wins over a discovered one while it exists. If it is gone, the
        // discovered path is used, or an empty one when nothing was found, and the stored binding
        // is left as it is.
        const QString path = isRegularFile(bound) ? bound : discovered.value(id);
        record.insert(QStringLiteral("path"), path);
        record.insert(QStringLiteral("installed"), isRegularFile(path));
        // toMap() returned a copy, so the changed record has to be written back into the list.
        element = record;
    }

    const QVariantList added = settings.value(QStringLiteral("customGames")).toList();
    for (const QVariant &element : added) {
        QVariantMap record = element.toMap();
        // The stored flag dates from when the record was saved, so it is worked out again. A
        // program whose file has disappeared stays listed as not installed.
        record.insert(QStringLiteral("installed"),
                      isRegularFile(record.value(QStringLiteral("path")).toString()));
        games.append(record);
    }

    // The default applies when the key is missing, so a first start has cs2 selected.
    selected = settings.value(QStringLiteral("selectedGames"), QStringList{QStringLiteral("cs2")})
                   .toStringList();
    favorites = settings.value(QStringLiteral("favorites")).toStringList();
}

void ClientProvider::toggleGame(const QString &id)
{
    if (indexOfGame(games, id) < 0)
        return;
    toggleMembership(selected, id);
    settings.setValue(QStringLiteral("selectedGames"), selected);
    // The selection must already be changed here, because the routes are filtered by it.
    selectionChanged();
}

void ClientProvider::favorite(const QString &id)
{
    toggleMembership(favorites, id);
    settings.setValue(QStringLiteral("favorites"), favorites);
    emit changed();
}

void ClientProvider::addGame(const QUrl &url, const QString &name, bool application)
{
    const QString path = canonicalLocalFile(url);
    const QString displayName = name.trimmed();
    const QFileInfo file(path);
    // A missing file has an empty canonical path and fails the second test. The suffix is compared
    // without case, so Game.EXE passes, and a name of blanks is empty once trimmed.
    if (!url.isLocalFile() || !isRegularFile(path) ||
        file.suffix().compare(QStringLiteral("exe"), Qt::CaseInsensitive) != 0 ||
        displayName.isEmpty()) {
        emit notice(invalidProgramMessage);
        return;
    }
    // Case folding gives C:/Games/Foo.exe and c:/games/foo.exe the same id,
    // local:c:/games/foo.exe. The prefix is what later tells added programs from built-in games.
    const QString id = QStringLiteral("local:") + path.toCaseFolded();
    const bool known = std::any_of(games.cbegin(), games.cend(), [&](const QVariant &game) {
        return listsFileOrId(game.toMap(), path, id);
    });
    if (known) {
        emit notice(duplicateFileMessage);
        return;
    }

    QVariantMap record = game(id, displayName, QString(), addedProgramColor, application);
    record.insert(QStringLiteral("path"), path);
    record.insert(QStringLiteral("installed"), true);
    games.append(record);
    // The stored list is read and extended by itself, since the list in memory also contains the
    // built-in games, which loadGames() creates anew.
    QVariantList added = settings.value(QStringLiteral("customGames")).toList();
    added.append(record);
    settings.setValue(QStringLiteral("customGames"), added);
    emit changed();
}

void ClientProvider::bindExecutable(const QString &id, const QUrl &url)
{
    const int index = indexOfGame(games, id);
    if (index < 0 || !url.isLocalFile())
        return;
    // Work on a copy: when the policy refuses the file, both the list and the settings keep the
    // old record.
    QVariantMap record = games.at(index).toMap();
    record.insert(QStringLiteral("path"), canonicalLocalFile(url));

    QStringList launchFiles;
    // The policy judges this record as if it were the whole selection. An empty answer accepts the
    // file, and any other answer is the message for the user.
    const QString refusal = TunnelPolicy::executables({record}, {id}, launchFiles);
    if (!refusal.isEmpty()) {
        emit notice(refusal);
        return;
    }

    record.insert(QStringLiteral("installed"), true);
    games[index] = record;
    // The two kinds are stored where loadGames() looks for them: an added program replaces its
    // whole record in customGames, a built-in game keeps just its path under executables/.
    if (id.startsWith(QStringLiteral("local:"))) {
        QVariantList added = settings.value(QStringLiteral("customGames")).toList();
        for (QVariant &element : added)
            if (element.toMap().value(QStringLiteral("id")).toString() == id)
                element = record;
        settings.setValue(QStringLiteral("customGames"), added);
    } else {
        settings.setValue(QStringLiteral("executables/") + id,
                          record.value(QStringLiteral("path")));
    }
    selectionChanged();
}

#pragma once

#include <QHash>
#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The search for the launch files of the built-in titles on this machine: running processes,
// the Steam libraries, the Riot client's install record, the Epic launcher's manifests and
// Discord's install folders, asked in that order. Nothing is changed anywhere.
namespace GameFiles {

struct KnownGameFile
{
    QLatin1String id;         // catalogue id
    QLatin1String steamAppId; // empty for titles that Steam does not sell
    QLatin1String launchFile; // relative to the title's install folder, "/" separators
};

// A title may have several rows; the first whose file exists wins.
inline constexpr std::array<KnownGameFile, 11> known{{
    {QLatin1String("cs2"), QLatin1String("730"), QLatin1String("game/bin/win64/cs2.exe")},
    {QLatin1String("dota"), QLatin1String("570"), QLatin1String("game/bin/win64/dota2.exe")},
    {QLatin1String("pubg"), QLatin1String("578080"),
     QLatin1String("TslGame/Binaries/Win64/TslGame.exe")},
    {QLatin1String("apex"), QLatin1String("1172470"), QLatin1String("r5apex_dx12.exe")},
    {QLatin1String("apex"), QLatin1String("1172470"), QLatin1String("r5apex.exe")},
    {QLatin1String("r6"), QLatin1String("359550"), QLatin1String("RainbowSix.exe")},
    {QLatin1String("cod"), QLatin1String("1938090"), QLatin1String("cod.exe")},
    {QLatin1String("valorant"), QLatin1String(),
     QLatin1String("live/ShooterGame/Binaries/Win64/VALORANT-Win64-Shipping.exe")},
    {QLatin1String("fortnite"), QLatin1String(),
     QLatin1String("FortniteGame/Binaries/Win64/FortniteClient-Win64-Shipping.exe")},
    {QLatin1String("discord"), QLatin1String(), QLatin1String("Discord.exe")},
    {QLatin1String("steam"), QLatin1String(), QLatin1String("steam.exe")},
}};

// Catalogue id to the canonical path ("/" separators) of an existing launch file. Ids with no
// find are absent. Never fails: a missing or malformed source contributes nothing.
QHash<QString, QString> discoverGameFiles();

// The first MiB of the file decoded as UTF-8; empty when the file cannot be opened.
QString readText(const QString &path);

// The readers of the launchers' records, as discovery reads them:
// the library folders named in Steam's libraryfolders.vdf, "/" separators;
QStringList steamLibraryPaths(const QString &libraryList);
// the install folder name of a Steam app manifest (appmanifest_<id>.acf), empty for none
// (also for "." and "..", which name no folder of their own);
QString steamInstallFolder(const QString &manifest);
// the client folders of the Riot client's RiotClientInstalls.json;
QStringList riotClientFolders(const QString &installs);
// the install location of an Epic launcher manifest (*.item) when it is Fortnite's.
std::optional<QString> epicFortniteFolder(const QString &manifest);

} // namespace GameFiles

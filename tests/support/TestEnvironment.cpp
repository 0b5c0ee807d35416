/*
 * Redirects the places where Qt and the client look for user files into one temporary folder.
 * isolateSettings does this in order: names, folders, settings path, then clearing the store those
 * now select.
 */
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace TestEnvironment {

namespace {

// Created on first use and removed, with its contents, when the program's static objects are
// destroyed.
QTemporaryDir &folder()
{
    static QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/tovrin-test-XXXXXX"));
    return temporary;
}

void pointAt(const char *variable, const QString &subfolder)
{
    const QString path = folder().filePath(subfolder);
    QDir().mkpath(path);
    qputenv(variable, QFile::encodeName(path));
}

} // namespace

QString userFolder()
{
    return folder().path();
}

void isolateSettings()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tovrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Tovrin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOVRIN_VERSION));

    pointAt("XDG_CONFIG_HOME", QStringLiteral("config"));
    pointAt("XDG_DATA_HOME", QStringLiteral("data"));
    pointAt("XDG_CACHE_HOME", QStringLiteral("cache"));
    pointAt("XDG_STATE_HOME", QStringLiteral("state"));
    pointAt("XDG_RUNTIME_DIR", QStringLiteral("runtime"));
    // A runtime folder has to be private to its owner, and mkpath alone leaves the permissions to
    // the umask.
    QFile::setPermissions(folder().filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       folder().filePath(QStringLiteral("config")));
    // Must come last: QSettings finds its store from the names and path set above.
    clearSettings();
}

void clearSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}

} // namespace TestEnvironment

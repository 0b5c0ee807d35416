#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>

namespace TestEnvironment {

void isolateSettings()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Tovrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Tovrin"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
    // The native format on Linux stores under XDG_CONFIG_HOME; test mode moves the
    // standard paths, and QSettings follows the same folder through its user scope path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    clearSettings();
}

void clearSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}

} // namespace TestEnvironment

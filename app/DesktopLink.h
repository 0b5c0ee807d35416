#pragma once

#include <QObject>
#include <QStringList>

// One running copy per user, and link activation of that copy.
class DesktopLink : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // False when another copy runs and has been handed the activation.
    bool start(const QStringList &arguments);

signals:
    void activated(const QString &launchId);
};

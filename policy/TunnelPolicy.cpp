#include "policy/TunnelPolicy.h"

#include <QVariantMap>

QString TunnelPolicy::parseProfile(const QByteArray &text, Profile &profile)
{
    if (!text.contains("[Peer]"))
        return QStringLiteral("یک پروفایل استاندارد WireGuard با یک Peer و خروجی اینترنت لازم است.");
    profile = Profile{};
    return {};
}

QString TunnelPolicy::executables(const QVariantList &games, const QStringList &ids,
                                  QStringList &paths)
{
    paths.clear();
    if (ids.isEmpty())
        return QStringLiteral("حداقل یک بازی یا برنامه انتخاب کنید.");
    QStringList found;
    for (const QString &id : ids) {
        QString path;
        for (const QVariant &game : games)
            if (game.toMap().value(QStringLiteral("id")).toString() == id)
                path = game.toMap().value(QStringLiteral("path")).toString();
        if (path.isEmpty())
            return QStringLiteral("فایل اجرایی محلی «%1» را انتخاب کنید.").arg(id);
        found.append(path);
    }
    paths = found;
    return {};
}

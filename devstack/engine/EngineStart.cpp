/*
 * Checks the engine's start line in steps, first its shape, then each path, then the profile, and
 * fills the caller's object only when all have passed.
 */
#include "EngineStart.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString badStartLine = QStringLiteral("خط شروع موتور اتصال نامعتبر است.");
} // namespace

QString EngineStart::parse(const QByteArray &line, EngineStart &start)
{
    const QJsonDocument document = QJsonDocument::fromJson(line);
    const QJsonObject object = document.object();
    const QJsonValue paths = object.value(QStringLiteral("paths"));
    const QJsonValue profile = object.value(QStringLiteral("wireguard"));
    // Broken JSON gives a null document, which fails this test like a wrong type does.
    if (!document.isObject() || !paths.isArray() || !profile.isString())
        return badStartLine;

    EngineStart parsed;
    for (const QJsonValue &path : paths.toArray()) {
        if (!path.isString())
            return badStartLine;
        parsed.paths.append(path.toString());
    }
    // Here the policy's own message is passed on.
    if (const QString unusable =
            TunnelPolicy::parseProfile(profile.toString().toUtf8(), parsed.profile);
        !unusable.isEmpty())
        return unusable;
    start = parsed;
    return {};
}

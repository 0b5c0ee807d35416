/*
 * Starts a connection with the games and server selected in the model, provided the model reports
 * app routing; a missing capability counts as false.
 */
#include "provider/Provider.h"

namespace {

const QString appRoutingUnavailable = QStringLiteral(
    "مسیریابی برنامه‌محور روی این نود در دسترس نیست.");

} // namespace

void Provider::connectSession()
{
    // The check and the arguments use one copy of the model, so they agree.
    const QVariantMap current = model();
    const bool appRouting = current.value(QStringLiteral("capabilities"))
                                .toMap()
                                .value(QStringLiteral("appRouting"))
                                .toBool();
    if (!appRouting) {
        emit notice(appRoutingUnavailable);
        return;
    }
    beginConnection(current.value(QStringLiteral("selected")).toStringList(),
                    current.value(QStringLiteral("selectedServer")).toString());
}

#include "provider/Provider.h"

void Provider::connectSession()
{
    const QVariantMap current = model();
    const bool appRouting = current.value(QStringLiteral("capabilities"))
                                .toMap()
                                .value(QStringLiteral("appRouting"))
                                .toBool();
    if (!appRouting) {
        emit notice(QStringLiteral("مسیریابی برنامه‌محور روی این نود در دسترس نیست."));
        return;
    }
    beginConnection(current.value(QStringLiteral("selected")).toStringList(),
                    current.value(QStringLiteral("selectedServer")).toString());
}

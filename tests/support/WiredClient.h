#pragma once

#include "account/AccountSession.h"
#include "provider/ClientProvider.h"

// The provider and the account client wired together as start-up wires them, talking to the
// account service at TOVRIN_API_ORIGIN (read when the client is built).
class WiredClient
{
public:
    WiredClient();

    // Signs in through the password form and waits until `routes` routes are offered.
    bool signIn(int routes, const QString &username = QStringLiteral("player"));
    QVariantMap model() const { return provider.model(); }

    ClientProvider provider;
    AccountSession account;
};

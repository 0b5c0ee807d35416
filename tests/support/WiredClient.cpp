/*
 * Hands provider and account to Startup on construction; signIn() then polls the provider's model
 * for up to five seconds.
 */
#include "support/WiredClient.h"

#include "app/Startup.h"

#include <QTest>

WiredClient::WiredClient()
{
    Startup::connectClient(provider, account);
}

bool WiredClient::signIn(int routes, const QString &username)
{
    account.signIn(username, QStringLiteral("secret"));
    return QTest::qWaitFor(
        [this, routes] {
            return model().value(QStringLiteral("servers")).toList().size() == routes;
        },
        5000);
}

#pragma once

#include "account/AccountSession.h"
#include "support/FakeAccountService.h"

#include <QTest>

#include <memory>

// Helpers shared by the account tests.
namespace AccountFixture {

// The origin is read once, at construction, from TOVRIN_API_ORIGIN.
inline std::unique_ptr<AccountSession> makeSession(const QString &origin,
                                                   const AccountSession::Timeouts &timeouts = {})
{
    qputenv("TOVRIN_API_ORIGIN", origin.toUtf8());
    auto session = std::make_unique<AccountSession>();
    session->setTimeouts(timeouts);
    return session;
}

// Signs in through the fake service's "login" endpoint; false when it did not succeed.
inline bool signIn(AccountSession &session, FakeAccountService &service,
                   const QString &username = QStringLiteral("player"),
                   const QByteArray &token = FakeAccountService::validToken())
{
    service.acceptSignIn(username, token);
    session.signIn(username, QStringLiteral("secret"));
    return QTest::qWaitFor([&] { return !session.busy(); }, 5000) && session.authenticated();
}

// Waits until the service has received `count` requests of the endpoint.
inline bool waitForRequests(const FakeAccountService &service, const QString &endpoint,
                            int count = 1)
{
    return QTest::qWaitFor([&] { return service.count(endpoint) >= count; }, 5000);
}

} // namespace AccountFixture

#include "account/AccountSession.h"

// Browser sign-in through the loopback callback.

void AccountSession::openWebsite()
{
    beginBrowserLogin(QString(), false);
}

void AccountSession::openRegistration()
{
    beginBrowserLogin(QString(), true);
}

void AccountSession::beginBrowserLogin(const QString &, bool) {}

void AccountSession::stopBrowserLogin()
{
    m_browserServer.close();
    m_browserTimer.stop();
    m_verifier.clear();
    m_challenge.clear();
    m_launchId.clear();
}

void AccountSession::acceptBrowserCallback() {}

void AccountSession::expireBrowserLogin() {}

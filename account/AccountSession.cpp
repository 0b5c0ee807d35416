#include "account/AccountSession.h"

AccountSession::AccountSession(QObject *parent) : QObject(parent) {}

void AccountSession::fetchGameServers(quint64) {}

void AccountSession::fetchGameProfile(quint64, const QString &, bool, const QStringList &) {}

void AccountSession::beginBrowserLogin(const QString &, bool) {}

/*
 * Keeps the account texts as inline constants, so that each source including the header shares the
 * same objects and the tests can compare a session's message or error with them by name.
 */
#pragma once

#include <QString>

// The account client's messages, as the user sees them.
namespace AccountMessages {

inline const QString sessionEnded = QStringLiteral("زمان نشست به پایان رسید. دوباره وارد شوید.");
inline const QString noOrigin = QStringLiteral("آدرس سرویس حساب معتبر نیست.");
inline const QString missingFields = QStringLiteral("نام کاربری و رمز عبور را وارد کنید.");
inline const QString loginFailed =
    QStringLiteral("ورود انجام نشد. اتصال به سرویس حساب را بررسی و دوباره تلاش کنید.");
inline const QString browserRefused =
    QStringLiteral("مهلت ورود از سایت پایان یافت. دوباره تلاش کنید.");
inline const QString wrongCredentials =
    QStringLiteral("نام کاربری یا رمز عبور اشتباه است، یا حساب غیرفعال است.");
inline const QString serviceUnreachable =
    QStringLiteral("سرویس حساب در دسترس نیست. اتصال تونل SSH پنل را بررسی کنید.");
// Set when a subscription refresh gets a 401; the same status on a server list or profile request
// gives sessionLost instead.
inline const QString sessionRefused =
    QStringLiteral("نشست حساب پایان یافته است. دوباره وارد شوید.");
inline const QString sessionLost = QStringLiteral("نشست حساب پایان یافت.");
// Accompanies the server list whenever the reply was not a usable 200.
inline const QString serversFailed = QStringLiteral("دریافت فهرست سرورهای بازی از سایت ممکن نشد.");
inline const QString profileFailed = QStringLiteral("دریافت مجوز اتصال از پنل ممکن نشد.");

} // namespace AccountMessages

// The Account page against the fake account service: the subscription as the service reports
// it, a failed refresh, the plans page and sign-out.
#include "QmlHarness.h"
#include "ScrollIntoView.h"
#include "app/PersianFormat.h"
#include "support/TestEnvironment.h"
#include "support/UrlCatcher.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QJsonObject>
#include <QTest>
#include <QtQuickTest/quicktest.h>

namespace {

// Drives the Account page through a QmlHarness whose service gives scripted answers. A test sets
// those answers first, then signs in and switches to the page, which sends its own "me" request,
// and finally reads the items by object name. Because requests and replies arrive through the
// event loop, the results are polled and not read at once. The helpers here hold the shared steps;
// most tests end by checking that the interface logged no warnings.
const qint64 gib = qint64(1) << 30;

// Answers "login" and "me" with this subscription; an undefined value leaves the key out.
void offerSubscription(FakeAccountService &service, const QJsonValue &subscription)
{
    // The ordinary sign-in reply supplies the other fields, so a row varies the subscription and
    // nothing else.
    QJsonObject reply = FakeAccountService::signInReply();
    // JSON null and undefined are different cases: null is sent as "subscription": null and the
    // page says that no plan is registered, while a missing key makes it say that the information
    // is unavailable.
    if (!subscription.isUndefined())
        reply.insert("subscription", subscription);
    else
        reply.remove("subscription");
    // Both requests get the same reply, since the page asks "me" again when it opens and a
    // different answer there would replace the plan received at sign-in.
    service.setAnswer("login", FakeAccountService::Answer::json(reply));
    service.setAnswer("me", FakeAccountService::Answer::json(reply));
}

// Returns false as soon as a step fails or times out, so callers wrap it in QVERIFY. Answers and
// preferences have to be set before the call, because it starts the interface and sends the first
// requests.
bool signInAndOpenAccount(QmlHarness &harness)
{
    if (!harness.start())
        return false;
    // Signing in completes only when the service's reply has come back, hence the wait on
    // authenticated() before the page is changed.
    harness.account->signIn(QStringLiteral("player"), QStringLiteral("secret"));
    if (!QTest::qWaitFor([&] { return harness.account->authenticated(); }))
        return false;
    // Page 7 is the Account page. Its items cannot be read until the page has been built, so the
    // wait ends when its status line can be found.
    harness.window()->setProperty("current", 7);
    return QTest::qWaitFor([&] { return harness.item("accountStatus") != nullptr; });
}

// The item must already exist, since the result of item() is used without a null check;
// signInAndOpenAccount() ensures that for the page's own items.
QString text(QmlHarness &harness, const char *name)
{
    return harness.item(QString::fromLatin1(name))->property("text").toString();
}

// isVisible() is the effective visibility: an item inside a hidden parent counts as not shown even
// when its own flag is set.
bool shown(QmlHarness &harness, const char *name)
{
    return harness.item(QString::fromLatin1(name))->isVisible();
}

// The visible buttons of a dialog's button row, by caption.
QQuickItem *dialogButton(QObject *dialog, const QString &label)
{
    // Walks the footer's item tree breadth first, because the buttons may sit at any depth below
    // it. The caption is compared with "label", and the result is null when no visible button
    // carries it.
    QList<QQuickItem *> pending{dialog->property("footer").value<QQuickItem *>()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->inherits("QQuickAbstractButton") && item->isVisible() &&
            item->property("label").toString() == label)
            return item;
        pending.append(item->childItems());
    }
    return nullptr;
}

// Presses the refresh button until the service has had this many subscription requests. A
// press while a refresh is under way is ignored, and the service may already hold the request
// of the page's opening while its answer has not come back.
bool refreshUntilAsked(QmlHarness &harness, int requests)
{
    // The button may lie below the visible part of the page, where a click would not reach it, so
    // it is scrolled into view once before the polling starts.
    QQuickItem *refresh = scrollIntoView(harness.item("accountRefresh"));
    // The condition is evaluated again and again until it holds or the wait times out, so a press
    // that was ignored is simply repeated. The final test is for equality: a count that has gone
    // past the requested number makes the helper fail.
    return QTest::qWaitFor([&] {
        if (harness.service.count("me") < requests)
            harness.click(refresh);
        return harness.service.count("me") == requests;
    });
}

} // namespace

class AccountPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    // Runs before each test function and each data row, so settings stored by one row cannot reach
    // the next.
    void init() { TestEnvironment::clearSettings(); }

    void thePageAsksForTheSubscriptionWhenItOpens()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        QVERIFY(harness.signIn());
        // Forgets the requests made while signing in, so that the count of 1 below can only come
        // from opening the page.
        harness.service.clearRequests();

        harness.window()->setProperty("current", 7);
        QTRY_COMPARE(harness.service.count("me"), 1);
        // The total of 2 is the opening request plus one more caused by the refresh button.
        QVERIFY(refreshUntilAsked(harness, 2));
        QCOMPARE(harness.warnings(), QStringList());
    }

    // Each row pairs a subscription with the texts expected for it. An empty timeLeft, volume or
    // note means that the item must be hidden, and a negative progress means the same for the bar.
    void showsThePlanAsTheServiceReportsIt_data()
    {
        const PersianFormat persian;
        QTest::addColumn<QJsonValue>("subscription");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("timeLeft");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<double>("progress"); // negative: no progress bar
        QTest::addColumn<QString>("note");

        const QString time =
            QStringLiteral("زمان باقی‌مانده تا پایان دوره   ");
        const QString volume = QStringLiteral("حجم مصرف‌شده   ");
        const QString slash = QStringLiteral("   /   ");
        // 90000 seconds are one day (86400) and one hour (3600). The progress is 1536 / 4096 =
        // 0.375, a fraction that a double holds exactly, so it can be compared without a
        // tolerance.
        QTest::newRow("active, limited")
            << QJsonValue(QJsonObject{{"name", "Pro"},
                                      {"trial", false},
                                      {"status", "active"},
                                      {"remaining_seconds", 90000},
                                      {"used_bytes", 1536},
                                      {"quota_bytes", 4 * 1024}})
            << "Pro" << QStringLiteral("اشتراک · فعال") << time + QStringLiteral("۱ روز و ۱ ساعت")
            << volume + persian.volume(1536) + slash + persian.volume(4 * 1024) << 0.375
            << QString();
        // A started minute counts as a whole one, so 59 seconds read as one minute. A quota of 0
        // means unlimited: the volume line says so, and without a total there is no progress bar.
        QTest::newRow("unlimited trial")
            << QJsonValue(QJsonObject{{"name", "Trial"},
                                      {"trial", true},
                                      {"status", "active"},
                                      {"remaining_seconds", 59},
                                      {"used_bytes", 1023},
                                      {"quota_bytes", 0}})
            << "Trial" << QStringLiteral("اشتراک آزمایشی · فعال")
            << time + QStringLiteral("۱ دقیقه")
            << volume + persian.volume(1023) + slash + QStringLiteral("نامحدود") << -1.0
            << QString();
        // 3 GiB of 2 GiB would be 1.5, but the bar stops at 1.0 while the volume line still gives
        // the real figures. 3600 seconds show that the minutes are written out even when they are
        // zero. The row leaves out "trial", which reads as an ordinary plan.
        QTest::newRow("used above the quota")
            << QJsonValue(QJsonObject{{"name", "Pro"},
                                      {"status", "exhausted"},
                                      {"remaining_seconds", 3600},
                                      {"used_bytes", double(3 * gib)},
                                      {"quota_bytes", double(2 * gib)}})
            << "Pro" << QStringLiteral("اشتراک · اتمام حجم")
            << time + QStringLiteral("۱ ساعت و ۰ دقیقه")
            << volume + persian.volume(3 * gib) + slash + persian.volume(2 * gib) << 1.0
            << QString();
        // Nothing used of a limited plan gives a visible bar at 0.0, unlike the -1.0 of an
        // unlimited one. The "sample_pending" key is what brings up the note.
        QTest::newRow("scheduled, usage pending")
            << QJsonValue(QJsonObject{{"name", "Pro"},
                                      {"status", "scheduled"},
                                      {"remaining_seconds", 600},
                                      {"used_bytes", 0},
                                      {"quota_bytes", double(gib)},
                                      {"sample_pending", true}})
            << "Pro" << QStringLiteral("اشتراک · زمان‌بندی‌شده")
            << time + QStringLiteral("۱۰ دقیقه")
            << volume + persian.volume(0) + slash + persian.volume(gib) << 0.0
            << QStringLiteral("در انتظار گزارش مصرف از سرور بازی");
        // A status the interface has no caption for is shown as received. The missing numbers
        // count as zero, which gives zero minutes left, nothing used and, through the zero quota,
        // an unlimited volume.
        QTest::newRow("a status of its own")
            << QJsonValue(QJsonObject{{"name", "Pro"}, {"status", "paused"}}) << "Pro"
            << QStringLiteral("اشتراک · paused") << time + QStringLiteral("۰ دقیقه")
            << volume + persian.volume(0) + slash + QStringLiteral("نامحدود") << -1.0 << QString();
        // Without a name the subscription is treated as no plan at all, although its status is
        // "active": the title falls back to the general one and the details are hidden.
        QTest::newRow("a plan without a name")
            << QJsonValue(QJsonObject{{"name", QJsonValue::Null}, {"status", "active"}})
            << QStringLiteral("اشتراک من")
            << QStringLiteral("هنوز اشتراکی برای این حساب ثبت نشده است.") << QString() << QString()
            << -1.0 << QString();
        QTest::newRow("no plan") << QJsonValue(QJsonValue::Null) << QStringLiteral("اشتراک من")
                                 << QStringLiteral("هنوز اشتراکی برای این حساب ثبت نشده است.")
                                 << QString() << QString() << -1.0 << QString();
        // Differs from the row above only in the status text: here the service said nothing about
        // a subscription, there it said that none exists.
        QTest::newRow("unknown subscription")
            << QJsonValue(QJsonValue::Undefined) << QStringLiteral("اشتراک من")
            << QStringLiteral("اطلاعات اشتراک در دسترس نیست.") << QString() << QString() << -1.0
            << QString();
    }

    void showsThePlanAsTheServiceReportsIt()
    {
        const PersianFormat persian;
        QFETCH(QJsonValue, subscription);
        QFETCH(QString, title);
        QFETCH(QString, status);
        QFETCH(QString, timeLeft);
        QFETCH(QString, volume);
        QFETCH(double, progress);
        QFETCH(QString, note);
        QmlHarness harness;
        // Set before signing in, so that the very first reply already carries this row's
        // subscription.
        offerSubscription(harness.service, subscription);
        QVERIFY(signInAndOpenAccount(harness));
        QTRY_COMPARE(harness.service.count("me"), 1);
        // Waits for the text because the count rises when the request reaches the service, which
        // can be before the page has its answer. The checks after this one read the page directly.
        QTRY_COMPARE(text(harness, "accountStatus"), status);

        QCOMPARE(harness.item("accountPlanTitle")->property("title").toString(), title);
        // The expected text decides the expected visibility, so hidden lines are checked for being
        // hidden and their text is not compared.
        QCOMPARE(shown(harness, "accountTimeLeft"), !timeLeft.isEmpty());
        QCOMPARE(shown(harness, "accountVolume"), !volume.isEmpty());
        if (!timeLeft.isEmpty()) {
            QCOMPARE(text(harness, "accountTimeLeft"), timeLeft);
            QCOMPARE(text(harness, "accountVolume"), volume);
        }
        QQuickItem *bar = harness.item("accountProgress");
        QCOMPARE(bar->isVisible(), progress >= 0);
        // The bar's position and its accessible texts are only checked for rows that expect a bar.
        if (progress >= 0) {
            QCOMPARE(bar->property("position").toDouble(), progress);
            // A screen reader reads the volume and the filled share.
            QAccessibleInterface *meter = QAccessible::queryAccessibleInterface(bar);
            QCOMPARE(meter->text(QAccessible::Name), volume);
            // The share is read out as a percentage in the interface's number format; 0.375
            // becomes fixed(37.5) followed by the Persian percent sign.
            QCOMPARE(meter->text(QAccessible::Description),
                     persian.fixed(progress * 100) + QStringLiteral("٪"));
            // The fill stays inside the track.
            auto *fill = bar->property("contentItem").value<QQuickItem *>()->childItems().first();
            // Matters for the row that uses 3 GiB of 2: a fill that followed the raw share would
            // be one and a half times as wide as the track.
            QVERIFY(fill->width() <= bar->width());
        }
        QCOMPARE(shown(harness, "accountNote"), !note.isEmpty());
        if (!note.isEmpty())
            QCOMPARE(text(harness, "accountNote"), note);
        QCOMPARE(harness.warnings(), QStringList());
    }

    // The rows combine name length with interface scale, since both decide whether the title fits
    // on one line. "elided" says whether the title must be cut and must therefore offer a tooltip.
    void aLongDisplayNameKeepsTheUserNameInTheBanner_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("elided");
        const QString longName = QStringLiteral(
            "شهریار نیک‌نام بازیکن همیشگی مسابقات"); // 36
                                                                                      // characters
        QTest::newRow("short at 130") << 130 << QStringLiteral("بازیکن") << false;
        QTest::newRow("long at 100") << 100 << longName << true;
        QTest::newRow("long at 130") << 130 << longName << true;
        // Twice the long name makes 72 characters, so the title has to be cut even at the smallest
        // scale used here.
        QTest::newRow("very long at 85") << 85 << longName + longName << true;
    }

    // The banner's title stays on one line, elided, so that the user name below it stays in
    // the banner; the whole name is in the title's tooltip and accessible name.
    void aLongDisplayNameKeepsTheUserNameInTheBanner()
    {
        QFETCH(int, scale);
        QFETCH(QString, name);
        QFETCH(bool, elided);
        QmlHarness harness;
        QJsonObject reply = FakeAccountService::signInReply();
        reply.insert("display_name", name);
        harness.service.setAnswer("login", FakeAccountService::Answer::json(reply));
        harness.service.setAnswer("me", FakeAccountService::Answer::json(reply));
        // The harness starts its interface in the next call, so the page is laid out at this scale
        // from the beginning.
        harness.provider->savePreferences(false, scale);
        QVERIFY(signInAndOpenAccount(harness));
        // Line count, truncation and positions are settled when the items are polished, so they
        // are read only after that has happened.
        QVERIFY(QQuickTest::qWaitForPolish(harness.window()));

        QQuickItem *banner = harness.item("accountBanner");
        QQuickItem *title = harness.item("bannerTitle");
        QQuickItem *subtitle = harness.item("bannerSubtitle");
        QVERIFY(title && subtitle);
        // The whole name as the client keeps it (the account layer cuts a very long one).
        const QString kept = harness.account->displayName();
        // A name cut by the account layer ends in an ellipsis (U+2026). Without that character the
        // rest must be a prefix of the name sent, which holds for an uncut name too.
        QVERIFY(name.startsWith(QString(kept).remove(QChar(0x2026))));
        QCOMPARE(title->property("text").toString(), kept);
        QCOMPARE(title->property("lineCount").toInt(), 1);
        QCOMPARE(title->property("truncated").toBool(), elided);
        QCOMPARE(subtitle->property("text").toString(), QStringLiteral("player"));
        QVERIFY(subtitle->isVisible());
        for (QQuickItem *line : {title, subtitle}) {
            // The position of a line is relative to its own parent, so its box is converted to the
            // banner's coordinates before it is compared with the banner's top and bottom.
            const QRectF box =
                line->mapRectToItem(banner, QRectF(0, 0, line->width(), line->height()));
            QVERIFY2(box.top() >= 0 && box.bottom() <= banner->height(),
                     qPrintable(line->objectName()));
        }
        // A screen reader gets the name the client keeps, not the shortened text that is drawn.
        QCOMPARE(QAccessible::queryAccessibleInterface(title)->text(QAccessible::Name), kept);

        // The pointer goes to the middle of the title, in scene coordinates, because the tooltip
        // depends on hovering.
        QTest::mouseMove(
            harness.window(),
            title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint());
        if (elided) {
            // The tooltip appears some time after the pointer arrives, so its existence is polled;
            // it must carry the part of the name that the title leaves out.
            QTRY_VERIFY(harness.find("bannerTitleTip"));
            QCOMPARE(harness.find("bannerTitleTip")->property("text").toString(), kept);
        } else {
            QVERIFY(!harness.find("bannerTitleTip"));
        }
        QCOMPARE(harness.warnings(), QStringList());
    }

    // The first refresh succeeds and the second is answered with status 500. The page has to keep
    // the plan it already shows, add a note about the failure and leave the user signed in.
    void aFailedRefreshKeepsTheLastPlanAndSaysSo()
    {
        QmlHarness harness;
        offerSubscription(harness.service, QJsonObject{{"name", "Pro"},
                                                       {"status", "active"},
                                                       {"remaining_seconds", 90000},
                                                       {"quota_bytes", 1024}});
        QVERIFY(signInAndOpenAccount(harness));
        QTRY_COMPARE(harness.service.count("me"), 1);
        // No note yet, so the one found later must come from the failed refresh.
        QVERIFY(!shown(harness, "accountNote"));

        // Changed only after the opening request has been counted. Sign-in is finished by then,
        // and its "login" answer is left as it was.
        harness.service.setAnswer("me", FakeAccountService::Answer::raw("{}", 500));
        QVERIFY(refreshUntilAsked(harness, 2));
        QTRY_VERIFY(shown(harness, "accountNote"));
        QCOMPARE(
            text(harness, "accountNote"),
            QStringLiteral(
                "به‌روزرسانی انجام نشد؛ آخرین اطلاعات دریافتی نمایش داده "
                "می‌شود."));
        QCOMPARE(text(harness, "accountStatus"), QStringLiteral("اشتراک · فعال"));
        QCOMPARE(harness.item("accountPlanTitle")->property("title").toString(),
                 QStringLiteral("Pro"));
        // The quota comes from the last good reply, so a visible bar shows that the empty body of
        // the failed one did not replace the plan.
        QVERIFY(shown(harness, "accountProgress"));
        QVERIFY(harness.account->authenticated());
        QCOMPARE(harness.warnings(), QStringList());
    }

    void thePlansButtonOpensThePlansPage()
    {
        QmlHarness harness;
        offerSubscription(harness.service, QJsonValue::Null);
        QVERIFY(signInAndOpenAccount(harness));
        UrlCatcher catcher;
        // Sends http addresses to the catcher in place of the desktop's browser; it has to be in
        // place before the click.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        harness.click(scrollIntoView(harness.item("accountPlans")));
        // The handler refers to an object local to this test, so it is removed before that object
        // goes out of scope.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        // Comparing the whole list also checks that one click opens the page once.
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl(harness.service.origin() + "/plans/")});
    }

    // The button is named by its caption, which is how dialogButton() finds it.
    void signOutWaitsForTheConfirmation_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("confirmed") << QStringLiteral("تأیید") << true;
        QTest::newRow("cancelled") << QStringLiteral("انصراف") << false;
    }

    void signOutWaitsForTheConfirmation()
    {
        QFETCH(QString, button);
        QFETCH(bool, signedOut);
        QmlHarness harness;
        // Without an answer of its own here, the confirmed row would depend on what the service
        // replies to "logout" by default.
        harness.service.setAnswer("logout", FakeAccountService::Answer::json({}));
        offerSubscription(harness.service, QJsonValue::Null);
        QVERIFY(signInAndOpenAccount(harness));
        // The confirmation is made when it is first asked for.
        QVERIFY(!harness.find("signOutDialog"));
        harness.click(scrollIntoView(harness.item("accountSignOut")));
        QObject *dialog = harness.find("signOutDialog");
        QVERIFY(dialog);
        // "opened" becomes true only when the dialog has finished appearing, so the button is
        // looked for and clicked in its final place.
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("خروج از حساب"));
        // Asking for the confirmation must not end the session by itself.
        QVERIFY(harness.account->authenticated());

        QQuickItem *choice = dialogButton(dialog, button);
        QVERIFY(choice);
        harness.click(choice);
        if (signedOut) {
            // The sign-in form takes the place of the page once the session has ended. The logout
            // request may reach the service after that, so its count is polled as well.
            QTRY_VERIFY(harness.item("loginName"));
            QVERIFY(!harness.account->authenticated());
            QTRY_COMPARE(harness.service.count("logout"), 1);
        } else {
            // A dialog stays visible while it is closing, hence the wait. Afterwards both the
            // session and the current page must be unchanged.
            QTRY_VERIFY(!dialog->property("visible").toBool());
            QVERIFY(harness.account->authenticated());
            QCOMPARE(harness.window()->property("current").toInt(), 7);
        }
        QCOMPARE(harness.warnings(), QStringList());
    }
};

// Windows, fonts and pointer events need a GUI application, which the guiless main does not
// provide.
QTEST_MAIN(AccountPageTest)
#include "AccountPageTest.moc"

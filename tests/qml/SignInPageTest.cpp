// The sign-in page driven through its controls against the fake account service.
#include "QmlHarness.h"
#include "support/TestEnvironment.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QtMath>

#include <algorithm>

namespace {

// The tests read and write the setting under this key themselves, so it has to be the one the page
// uses. With another key anUncheckedBoxStoresNothing would still pass, while the tests that expect
// a stored name would fail.
const QString rememberedKey = QStringLiteral("Login/rememberedName");

// Replaces the whole text through the property instead of sending key events, so spaces arrive
// exactly as given and the focus stays where it is. The item is dereferenced unchecked, so the
// name must belong to an item that exists at that moment.
void type(QmlHarness &harness, const char *name, const QString &text)
{
    harness.item(QString::fromLatin1(name))->setProperty("text", text);
}

// A missing key reads as an empty string here, just like a stored empty name. A test that has to
// tell the two apart asks contains() instead.
QString storedName()
{
    return QSettings().value(rememberedKey).toString();
}

} // namespace

class SignInPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    // Qt Test runs this before each test function and again before each data row. Without it a
    // name stored by one test would fill the field and check the box in the next.
    void init() { TestEnvironment::clearSettings(); }

    // The name is trimmed on its way to the service and the password is not: "  player  " is sent
    // as "player", but "  secret " keeps its two leading spaces and the trailing one.
    void submittingSendsThePasswordAsTyped()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        harness.service.acceptSignIn();
        type(harness, "loginName", QStringLiteral("  player  "));
        type(harness, "loginPassword", QStringLiteral("  secret "));
        harness.click(harness.item("loginSubmit"));
        // The request arrives through the event loop, so the test waits for the count before it
        // reads the body of the last request.
        QTRY_COMPARE(harness.service.count("login"), 1);
        const QJsonObject body = harness.service.last("login").json();
        QCOMPARE(body.value("username").toString(), QStringLiteral("player"));
        QCOMPARE(body.value("password").toString(), QStringLiteral("  secret "));
        QTRY_VERIFY(harness.account->authenticated());
        QCOMPARE(harness.warnings(), QStringList());
    }

    // The first field that is empty gets the focus. In the "blank name" row both fields fail,
    // since three spaces count as empty, and the name field wins; only with a name present does
    // the focus go to the password.
    void anEmptyNameStillCallsTheClientAndTakesTheFocus_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("focused");
        QTest::newRow("empty name") << QString() << QStringLiteral("secret") << "loginName";
        QTest::newRow("blank name") << QStringLiteral("   ") << QString() << "loginName";
        QTest::newRow("empty password") << QStringLiteral("player") << QString() << "loginPassword";
    }

    void anEmptyNameStillCallsTheClientAndTakesTheFocus()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, focused);
        QmlHarness harness;
        QVERIFY(harness.start());
        type(harness, "loginName", name);
        type(harness, "loginPassword", password);
        // The name field already has the focus after a start, so the focus is first moved to the
        // button. Otherwise the rows expecting "loginName" would pass even if the page never moved
        // it.
        harness.item("loginSubmit")->forceActiveFocus();
        // The message, the error line and the focus are compared without waiting: the refusal has
        // to be complete when the click returns.
        harness.click(harness.item("loginSubmit"));
        // The account client answers empty fields with its message; the page shows it.
        QCOMPARE(harness.account->message(), QStringLiteral("نام کاربری و رمز عبور را وارد کنید."));
        QQuickItem *error = harness.item("loginError");
        QVERIFY(error->isVisible());
        QCOMPARE(error->property("text").toString(), harness.account->message());
        QVERIFY(harness.item(focused)->hasActiveFocus());
        QCOMPARE(harness.service.count("login"), 0);
    }

    // Covers two ways back to the form: signing out in the running window, and a second start that
    // has only the settings to take the name from.
    void theRememberedNameIsStoredTrimmedAndShownAtTheNextStart()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        QCOMPARE(harness.item("rememberLoginName")->property("checked"), false);
        harness.click(harness.item("rememberLoginName"));
        QCOMPARE(harness.item("rememberLoginName")->property("checked"), true);
        harness.service.acceptSignIn();
        type(harness, "loginName", QStringLiteral("  player  "));
        type(harness, "loginPassword", QStringLiteral("secret"));
        harness.click(harness.item("loginSubmit"));
        // Compared without a retry and before the wait for the sign-in, so the name must already
        // be stored when the click returns.
        QCOMPARE(storedName(), QStringLiteral("player"));
        QTRY_VERIFY(harness.account->authenticated());

        harness.account->signOut();
        // Signing in removes the form, so item() finds no name field until the page is back. The
        // field is looked up anew each time because a pointer from before the sign-in would refer
        // to a deleted item.
        QTRY_VERIFY(harness.item("loginName"));
        QCOMPARE(harness.item("loginName")->property("text").toString(), QStringLiteral("player"));

        QVERIFY(harness.start());
        QCOMPARE(harness.item("loginName")->property("text").toString(), QStringLiteral("player"));
        QCOMPARE(harness.item("rememberLoginName")->property("checked"), true);
        // A filled-in name does not send the focus on to the password field; it starts in the name
        // field either way.
        QVERIFY(harness.item("loginName")->hasActiveFocus());
        QCOMPARE(harness.warnings(), QStringList());
    }

    void anUncheckedBoxStoresNothing()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        type(harness, "loginName", QStringLiteral("player"));
        type(harness, "loginPassword", QStringLiteral("secret"));
        harness.click(harness.item("loginSubmit"));
        // Asks for the key itself, because storedName() could not tell an empty stored name from
        // no entry at all.
        QVERIFY(!QSettings().contains(rememberedKey));
    }

    void uncheckingTheBoxForgetsTheNameAtOnce()
    {
        // Written before the start so that the page finds it while loading. QSettings objects in
        // one process share their changes, so no sync is needed in between.
        QSettings().setValue(rememberedKey, QStringLiteral("player"));
        QmlHarness harness;
        QVERIFY(harness.start());
        QCOMPARE(harness.item("rememberLoginName")->property("checked"), true);
        harness.click(harness.item("rememberLoginName"));
        QCOMPARE(harness.item("rememberLoginName")->property("checked"), false);
        QCOMPARE(storedName(), QString());
        // No sign-in was sent, so it was the click on the box alone that removed the name.
        QCOMPARE(harness.service.count("login"), 0);
    }

    void whileBusyEnterDoesNothingAndTheFieldsAreReadOnly()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        // The delay of 2500 ms holds the account in its busy state while the checks below run.
        // They all have to finish inside that time, so slow steps do not belong between here and
        // the final wait.
        harness.service.setAnswer(
            "login",
            FakeAccountService::Answer::json(FakeAccountService::signInReply()).delayed(2500));
        type(harness, "loginName", QStringLiteral("player"));
        type(harness, "loginPassword", QStringLiteral("secret"));
        // Key events are sent to the window, which passes them to the item with the focus; without
        // this line Return would go to the name field.
        harness.item("loginPassword")->forceActiveFocus();
        QTest::keyClick(harness.window(), Qt::Key_Return);
        // Checked before the request is seen at the service: the account turns busy on the key
        // press itself, which is what shuts out a second Return straight away.
        QVERIFY(harness.account->busy());
        QTRY_COMPARE(harness.service.count("login"), 1);

        QCOMPARE(harness.item("loginName")->property("readOnly"), true);
        QCOMPARE(harness.item("loginPassword")->property("readOnly"), true);
        QCOMPARE(harness.item("loginSubmit")->isEnabled(), false);
        QCOMPARE(harness.item("loginSubmit")->property("text").toString(),
                 QStringLiteral("در حال بررسی…"));
        // The indicator is recognised by its class name at run time, because QQuickBusyIndicator
        // is a private Qt class and naming it in the code would need Qt's private headers.
        const auto spinners = harness.item("loginSubmit")->findChildren<QQuickItem *>();
        QVERIFY(std::any_of(spinners.begin(), spinners.end(), [](QQuickItem *item) {
            return item->inherits("QQuickBusyIndicator") && item->property("running").toBool();
        }));
        // The link's name is passed as the failure message, since the line number alone would not
        // tell which of the four was still enabled.
        for (const char *link :
             {"webLoginSwitch", "registrationLink", "forgotPasswordLink", "supportLink"})
            QVERIFY2(!harness.item(link)->isEnabled(), link);
        // A disabled link keeps its own colour.
        const auto *linkRow =
            qvariant_cast<QQuickItem *>(harness.item("webLoginSwitch")->property("contentItem"));
        // The colour is read from the first child of the link's content item, so that child has to
        // remain the coloured one if the link's layout changes.
        QCOMPARE(linkRow->childItems().first()->property("color").value<QColor>(),
                 QColor("#de80ff"));
        // Tries both ways of disturbing a running sign-in: Return must not submit again, and X
        // must not reach the text, which stays "secret".
        harness.item("loginPassword")->forceActiveFocus();
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QTest::keyClick(harness.window(), Qt::Key_X);
        QCOMPARE(harness.item("loginPassword")->property("text").toString(),
                 QStringLiteral("secret"));

        // QTRY_VERIFY gives up after five seconds by default, and the delayed answer uses up half
        // of that, so the limit is raised to ten. The request count is compared after this wait,
        // when a second request would have had time to arrive.
        QTRY_VERIFY_WITH_TIMEOUT(harness.account->authenticated(), 10000);
        QCOMPARE(harness.service.count("login"), 1);
    }

    void theErrorLineShowsTheClientsMessage()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        QVERIFY(!harness.item("loginError")->isVisible());
        // The 401 answer carries an empty object, so the text expected below comes from the client
        // and not from the service.
        harness.service.setAnswer("login", FakeAccountService::Answer::json({}, 401));
        type(harness, "loginName", QStringLiteral("player"));
        type(harness, "loginPassword", QStringLiteral("wrong"));
        harness.click(harness.item("loginSubmit"));
        // Waits for the message and then for the end of the busy state, so the page is compared
        // once the attempt is over.
        QTRY_VERIFY(!harness.account->message().isEmpty());
        QTRY_VERIFY(!harness.account->busy());
        QCOMPARE(harness.item("loginError")->property("text").toString(),
                 QStringLiteral("نام کاربری یا رمز عبور اشتباه است، یا حساب غیرفعال است."));
        QVERIFY(harness.item("loginError")->isVisible());
        QVERIFY(!harness.account->authenticated());
        QCOMPARE(harness.warnings(), QStringList());
    }

    void aSuccessfulSignInShowsTheMainLayoutOnTheFirstPage()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        // Moves off the first page beforehand; the 0 expected later then shows that signing in
        // resets the page, not merely that 0 is the initial value.
        harness.window()->setProperty("current", 5);
        harness.service.acceptSignIn();
        type(harness, "loginName", QStringLiteral("player"));
        type(harness, "loginPassword", QStringLiteral("secret"));
        harness.click(harness.item("loginSubmit"));
        QTRY_VERIFY(harness.item("mainLayout"));
        // The form has to be gone from the item tree, not just hidden behind the main layout.
        QVERIFY(!harness.item("loginName"));
        QCOMPARE(harness.window()->property("current").toInt(), 0);
        QCOMPARE(harness.item("page")->property("source").toUrl().fileName(),
                 QStringLiteral("Dashboard.qml"));
        QCOMPARE(harness.warnings(), QStringList());
    }

    // The artwork is decoded at the size it covers in the window, not at the file's.
    void theArtworkIsDecodedAtTheSizeItCovers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("figure") << "signInArtwork";
        QTest::newRow("wave") << "signInWave";
    }

    void theArtworkIsDecodedAtTheSizeItCovers()
    {
        QFETCH(QString, name);
        QmlHarness harness;
        QVERIFY(harness.start());
        QQuickItem *art = harness.item(name);
        // An Image takes its implicit size from the loaded picture, so the sizes below mean
        // nothing until it is ready.
        QTRY_COMPARE(art->property("status").toInt(), 1); // Image.Ready
        const QSize decoded(art->property("implicitWidth").toInt(),
                            art->property("implicitHeight").toInt());
        QCOMPARE(decoded.width(), qRound(art->width()));
        // The width must match to the pixel, while the height may exceed the item's by up to a
        // fifth. For an item 500.6 high, decoded heights from 500 to 600 pass: qFloor gives 500,
        // and 500.6 * 1.2 is 600.72.
        QVERIFY2(decoded.height() >= qFloor(art->height()) &&
                     decoded.height() <= art->height() * 1.2,
                 qPrintable(QStringLiteral("%1 x %2 for %3 x %4")
                                .arg(decoded.width())
                                .arg(decoded.height())
                                .arg(art->width())
                                .arg(art->height())));
        QCOMPARE(harness.warnings(), QStringList());
    }

    // The artwork is decoration: it is not decoded before the window's first frame.
    void theArtworkWaitsForTheFirstFrame_data() { theArtworkIsDecodedAtTheSizeItCovers_data(); }

    // Uses load() where the other tests use start(), because the state before the first frame has
    // to be observed.
    void theArtworkWaitsForTheFirstFrame()
    {
        QFETCH(QString, name);
        QmlHarness harness;
        QVERIFY(harness.load());
        QQuickItem *art = harness.item(name);
        QVERIFY(art);
        QCOMPARE(art->property("source").toUrl(), QUrl());
        // The spy is connected before the retry below runs the event loop, so it counts the first
        // frame. Once the source is set, at least one frame must have been recorded.
        QSignalSpy frames(harness.window(), &QQuickWindow::frameSwapped);
        QTRY_VERIFY(!art->property("source").toUrl().isEmpty());
        QVERIFY(!frames.isEmpty());
        QTRY_COMPARE(art->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(harness.warnings(), QStringList());
    }

    // The form pane's gradient runs from its start colour at the left edge through the
    // middle one at 55 % to the end colour at the right, the same at the top and the bottom.
    void theFormPaneGradientRunsAcrossThePane_data()
    {
        QTest::addColumn<qreal>("position");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("start") << 0.0 << QColor(QStringLiteral("#160b20"));
        QTest::newRow("middle") << 0.55 << QColor(QStringLiteral("#10091a"));
        QTest::newRow("end") << 1.0 << QColor(QStringLiteral("#180c22"));
    }

    void theFormPaneGradientRunsAcrossThePane()
    {
        QFETCH(qreal, position);
        QFETCH(QColor, colour);
        QmlHarness harness;
        QVERIFY(harness.start());
        const QQuickItem *fill = harness.item("signInFormGradient");
        QVERIFY(fill);
        const QImage shot = harness.window()->grabWindow();
        const QPointF corner = fill->mapToScene(QPointF(0, 0));
        // Width minus one makes position 1.0 hit the last pixel column instead of the one beyond
        // it. For a pane at x = 100 that is 401 wide, the three rows sample x = 100, 320 and 500.
        const int x = qRound(corner.x() + position * (fill->width() - 1));
        // Samples two rows in from either edge: for a pane 600 high at y = 0 that is rows 2 and
        // 597, where the last row is 599.
        for (const qreal y : {corner.y() + 2, corner.y() + fill->height() - 3}) {
            const QColor shown = shot.pixelColor(x, qRound(y));
            // Each channel may be off by 2 for rounding. The stops remain distinguishable, as
            // their red values are 22, 16 and 24.
            QVERIFY2(qAbs(shown.red() - colour.red()) <= 2 &&
                         qAbs(shown.green() - colour.green()) <= 2 &&
                         qAbs(shown.blue() - colour.blue()) <= 2,
                     qPrintable(QStringLiteral("%1 at (%2, %3), %4 expected")
                                    .arg(shown.name())
                                    .arg(x)
                                    .arg(y)
                                    .arg(colour.name())));
        }
    }

    void theHelpLinksOpenTheirText_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("forgotten password")
            << "forgotPasswordLink" << QStringLiteral("فراموشی رمز عبور")
            << QStringLiteral(
                   "برای دریافت رمز تازه، نام کاربری‌ات را به مدیر توورین بده. مدیر "
                   "می‌تواند رمز را از بخش کاربران پنل تغییر دهد.");
        QTest::newRow("support")
            << "supportLink" << QStringLiteral("پشتیبانی")
            << QStringLiteral(
                   "اگر ورود انجام نمی‌شود، اتصال به سرویس حساب و زبان صفحه‌کلید را بررسی "
                   "کن. برای فعال‌سازی حساب یا تغییر رمز، با مدیر توورین تماس بگیر.");
    }

    // Both links fill the same dialog, so title and body are checked together to show that each
    // link sets both.
    void theHelpLinksOpenTheirText()
    {
        QFETCH(QString, link);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QmlHarness harness;
        QVERIFY(harness.start());
        harness.click(harness.item(link));
        // A Qt Quick Controls dialog is not an Item, so it is fetched as a plain QObject. Its
        // "opened" turns true only after the opening transition, hence the retry.
        QObject *dialog = harness.find("signInHelp");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("title").toString(), title);
        QCOMPARE(harness.find("signInHelpBody")->property("text").toString(), body);
        QCOMPARE(dialog->property("width").toReal(), 380.0);
        QCOMPARE(harness.warnings(), QStringList());
    }

    // The letter is typed with a real key event to show that the field takes input right after the
    // start. Return then moves on without submitting, although a name is present.
    void enterInTheNameFieldMovesToThePassword()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        QVERIFY(harness.item("loginName")->hasActiveFocus());
        QTest::keyClick(harness.window(), Qt::Key_P);
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QVERIFY(harness.item("loginPassword")->hasActiveFocus());
        QCOMPARE(harness.item("loginName")->property("text").toString(), QStringLiteral("p"));
        QCOMPARE(harness.service.count("login"), 0);
    }

    void theRevealButtonTogglesThePasswordAndReturnsTheFocus()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        QQuickItem *password = harness.item("loginPassword");
        QQuickItem *reveal = harness.item("passwordVisibility");
        QCOMPARE(password->property("echoMode").toInt(), 2); // TextInput.Password
        harness.click(reveal);
        QCOMPARE(password->property("echoMode").toInt(), 0); // TextInput.Normal
        // The name field has the focus after a start, so it can only have come to the password
        // field through the click.
        QVERIFY(password->hasActiveFocus());
        harness.click(reveal);
        QCOMPARE(password->property("echoMode").toInt(), 2);
    }

    // Tab from the password field reaches the reveal button, which then shows its focus ring.
    void theRevealButtonShowsAFocusRingFromTheKeyboard()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        QQuickItem *reveal = harness.item("passwordVisibility");
        QQuickItem *ring = harness.item("passwordVisibilityRing");
        QVERIFY(ring);
        QVERIFY(!ring->isVisible());
        // Puts the focus on the password field as if by keyboard, so that the Tab that follows
        // starts from there. The ring depends on how the button got the focus, so a plain
        // forceActiveFocus() on the button would not test the same thing.
        harness.item("loginPassword")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(harness.window(), Qt::Key_Tab);
        QVERIFY(reveal->hasActiveFocus());
        QVERIFY(ring->isVisible());
        // The border is a grouped property and reads as an object of its own, whose colour and
        // width are then read by name.
        QCOMPARE(ring->property("border").value<QObject *>()->property("color").value<QColor>(),
                 QColor(QStringLiteral("#edcdff")));
        QCOMPARE(ring->property("border").value<QObject *>()->property("width").toReal(), 2.0);
        // A click gives the focus back to the field, without a ring.
        harness.click(reveal);
        QVERIFY(!ring->isVisible());
        QCOMPARE(harness.warnings(), QStringList());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included after it for
// the test to link.
QTEST_MAIN(SignInPageTest)
#include "SignInPageTest.moc"

// The main window as the program shows it: the sign-in gate, the eight destinations, the
// toast, the bell and the text size, with no QML warning along the way.
#include "QmlHarness.h"
#include "app/MemoryRelease.h"
#include "support/TestEnvironment.h"

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QJsonObject>
#include <QPointer>
#include <QQmlContext>
#include <QQmlProperty>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QtQuickTest/quicktest.h>

namespace {

// The position in this list is the destination's index and the window's "current" value; the name
// plus ".qml" is the file that the page loader must show. Index 4, for example, is Ping.qml.
const QStringList pages{"Dashboard", "Games",   "Servers",  "Routes",
                        "Ping",      "Reports", "Settings", "Account"};
// Page titles in the same order as the pages list. Both are read with one index, so an entry moved
// in one must move in the other.
const QStringList titles{"داشبورد",  "بازی‌ها", "سرورها",  "مسیرها",
                         "تست پینگ", "گزارش اتصال",     "تنظیمات", "حساب و اشتراک"};

int current(QQuickWindow *window)
{
    return window->property("current").toInt();
}

// Works only after sign-in: the "page" loader belongs to the main layout, and before that the
// lookup finds nothing to read from.
QString loadedPage(QmlHarness &harness)
{
    return harness.item("page")->property("source").toUrl().fileName();
}

// Records, when a loader has loaded, whether the sign-in page was still there.
class LoadWatcher : public QObject
{
    Q_OBJECT

public:
    // A QPointer turns null when its object is destroyed, so loaded() can ask whether the page
    // still exists without touching freed memory.
    QPointer<QObject> signInPage;
    int loads = 0;
    bool signInPageWasGone = false;

public slots:
    void loaded()
    {
        ++loads;
        signInPageWasGone = signInPage.isNull();
    }
};

// Every Behavior below root, following both object and visual children.
void collectBehaviors(QObject *root, QList<QObject *> &found)
{
    // The list holds Behaviors only, so this check keeps one that is reached both as an object
    // child and as a visual child from being counted twice.
    if (!root || found.contains(root))
        return;
    if (root->inherits("QQuickBehavior"))
        found.append(root);
    for (QObject *child : QmlHarness::sceneChildren(root))
        collectBehaviors(child, found);
}

// The Behaviors of the window that would animate a change now.
int enabledBehaviors(QmlHarness &harness, int &all)
{
    QList<QObject *> behaviors;
    collectBehaviors(harness.window(), behaviors);
    // The caller gets two numbers: the total through this reference and the enabled ones as the
    // result. Equal numbers mean that everything may animate; a result of 0 beside a positive
    // total means that all motion is off.
    all = behaviors.size();
    int enabled = 0;
    for (QObject *behavior : behaviors)
        enabled += behavior->property("enabled").toBool() ? 1 : 0;
    return enabled;
}

// The caption text of a button (the Text inside its content).
QQuickItem *captionOf(QQuickItem *button)
{
    // Searches breadth first, taking from the front and adding children at the back, so the Text
    // nearest to the content item is found. A button without one gives null, which the callers do
    // not expect.
    QList<QQuickItem *> pending{button->property("contentItem").value<QQuickItem *>()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->inherits("QQuickText"))
            return item;
        pending.append(item->childItems());
    }
    return nullptr;
}

// The faces that draw this text in the application's font.
QStringList facesDrawing(const QString &text)
{
    // Lays the text out as a single line without drawing it, which is enough for Qt to choose the
    // faces. Each glyph run adds one name, repeats included, so a part that falls back to another
    // face shows up as a further entry.
    QTextLayout layout(text, QGuiApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun &run : layout.glyphRuns())
        faces.append(run.rawFont().familyName());
    return faces;
}

// The file dialog that Qt Quick shows where the desktop offers none, while it is open.
QObject *openFileDialog(QmlHarness &harness)
{
    // Matches by class name, which needs no private Qt header. The visible check matters because a
    // closed dialog object may still exist among the window's children.
    for (QObject *dialog : harness.window()->findChildren<QObject *>())
        if (dialog->inherits("QQuickFileDialogImpl") && dialog->property("visible").toBool())
            return dialog;
    return nullptr;
}

// The captions of a dialog's buttons, accepting button first.
QStringList buttonCaptions(QObject *dialog)
{
    QStringList captions;
    QList<QObject *> pending{QmlHarness::findNamed(dialog, "fileDialogButtons")};
    while (!pending.isEmpty()) {
        QObject *object = pending.takeFirst();
        auto *button = qobject_cast<QQuickItem *>(object);
        // Hidden buttons are left out, and a caption met a second time is not added again, so the
        // list holds what a user can read.
        if (button && button->inherits("QQuickAbstractButton") && button->isVisible() &&
            !captions.contains(button->property("text").toString()))
            captions.append(button->property("text").toString());
        pending.append(QmlHarness::sceneChildren(object));
    }
    // The comparator only moves the cancel caption behind the others: found as cancel, save, the
    // list becomes save, cancel. Two other captions count as equal and have no defined order
    // between them, so the result is definite only for one accepting button.
    std::sort(captions.begin(), captions.end(), [](const QString &a, const QString &b) {
        return a != QStringLiteral("انصراف") && b == QStringLiteral("انصراف");
    });
    return captions;
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    // Qt Test calls this before each test function and each data row, so a text size or motion
    // setting saved by one case cannot change the next.
    void init() { TestEnvironment::clearSettings(); }

    void startsFramelessAndFixedOnTheSignInPage()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        QQuickWindow *window = harness.window();
        // Equal current, minimum and maximum sizes are what make the window fixed: no resize has
        // room to happen.
        QCOMPARE(window->size(), QSize(930, 569));
        QCOMPARE(window->minimumSize(), QSize(930, 569));
        QCOMPARE(window->maximumSize(), QSize(930, 569));
        QVERIFY(window->flags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(window->title(), QStringLiteral("توورین | TOVRIN"));
        QVERIFY(harness.item("loginName"));
        // Start-up builds only what the first screen shows: nothing of the main layout, not
        // even the page host, and neither the toast nor the sign-in help dialog.
        QTRY_VERIFY(!harness.item("mainLayout"));
        QVERIFY(!harness.item("page"));
        QVERIFY(!harness.item("destination0"));
        QVERIFY(!harness.find("toast"));
        QVERIFY(!harness.find("signInHelp"));
        QCOMPARE(harness.warnings(), QStringList());
    }

    void signingInShowsTheMainLayoutAndEveryDestination()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        QVERIFY(harness.signIn());
        QTRY_VERIFY(harness.item("mainLayout"));
        QVERIFY(!harness.item("loginName"));
        QCOMPARE(current(harness.window()), 0);
        QCOMPARE(loadedPage(harness), QStringLiteral("Dashboard.qml"));

        // Visits each index once and ends at 0. That page is already current after sign-in, so
        // only a later visit, here coming from page 4, shows that its button works.
        for (int index : {3, 7, 1, 6, 2, 5, 4, 0}) {
            harness.click(harness.item(QStringLiteral("destination%1").arg(index)));
            QCOMPARE(current(harness.window()), index);
            QCOMPARE(loadedPage(harness), pages[index] + QStringLiteral(".qml"));
            QCOMPARE(harness.item("pageTitle")->property("text").toString(), titles[index]);
            QCOMPARE(harness.item("destination" + QString::number(index))->property("accent"),
                     true);
        }
        // The loop has left page 0 current, so arriving at 7 can only come from this click.
        harness.click(harness.item("accountButton"));
        QCOMPARE(current(harness.window()), 7);
        QCOMPARE(harness.warnings(), QStringList());
    }

    void onlyTheCurrentPageExists()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        QVERIFY(harness.signIn());
        // Held through a QPointer, which becomes null when the page is deleted. The page loader
        // has to destroy the old page, not just hide it, for the wait below to end.
        QPointer<QObject> dashboard = harness.item("page")->property("item").value<QObject *>();
        QVERIFY(dashboard);
        harness.click(harness.item("destination2"));
        QTRY_VERIFY(!dashboard);
    }

    // A page ends with its content: what it holds beside its layout (a dialog made on first
    // use, for instance) adds no empty row at its foot.
    void everyPageEndsWithItsContent()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        QVERIFY(harness.signIn());
        for (int index = 0; index < pages.size(); ++index) {
            // Sets the property directly, so the check covers each page's layout without depending
            // on the sidebar's buttons.
            harness.window()->setProperty("current", index);
            QTRY_COMPARE(loadedPage(harness), pages[index] + QStringLiteral(".qml"));
            QTRY_VERIFY(harness.item("page")->property("item").value<QQuickItem *>());
            const auto *page = harness.item("page")->property("item").value<QQuickItem *>();
            // Items get their final positions when the window polishes them; heights read before
            // that could belong to an unfinished layout.
            QVERIFY(QQuickTest::qWaitForPolish(harness.window()));
            // Finds the lower edge of the lowest visible child. Children at y 0 with height 200
            // and at y 210 with height 300 give 510, so a page 510 high passes and one of 522,
            // with an extra gap at its foot, fails. Hidden and zero-height children do not count.
            qreal contentBottom = 0;
            const QList<QQuickItem *> children = page->childItems();
            for (const QQuickItem *child : children)
                if (child->isVisible() && child->height() > 0)
                    contentBottom = qMax(contentBottom, child->y() + child->height());
            // Fractional positions may leave a difference of less than a pixel; anything more is
            // an empty strip or content that runs over the end.
            QVERIFY2(qAbs(page->height() - contentBottom) < 1,
                     qPrintable(QStringLiteral("%1: %2 high, content to %3")
                                    .arg(pages[index])
                                    .arg(page->height())
                                    .arg(contentBottom)));
        }
    }

    // Once a page has been made, the window gives back what the page before it (or the
    // sign-in page) held.
    void everyPageShownReleasesWhatWentBefore()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        auto *release = qobject_cast<MemoryRelease *>(
            harness.engine->rootContext()->contextProperty("memoryRelease").value<QObject *>());
        QVERIFY(release);
        // The spy has to listen before sign-in, because replacing the sign-in page already brings
        // the first release that is counted below.
        QSignalSpy released(release, &MemoryRelease::released);
        QVERIFY(harness.signIn());
        QTRY_COMPARE(released.count(), 1);
        harness.click(harness.item("destination2"));
        QTRY_COMPARE(released.count(), 2);
    }

    void theDashboardOpensTheGamesAndServersPages()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        QVERIFY(harness.signIn());
        QObject *dashboard = harness.item("page")->property("item").value<QObject *>();
        // Raises the page's own signal by name, standing in for the control that would emit it, so
        // this tests only how the window answers the request.
        QMetaObject::invokeMethod(dashboard, "openServersRequested");
        QCOMPARE(current(harness.window()), 2);
        harness.click(harness.item("destination0"));
        // The dashboard has to be looked up again: leaving it for the servers page destroyed the
        // first one, and the old pointer must not be used.
        dashboard = harness.item("page")->property("item").value<QObject *>();
        QMetaObject::invokeMethod(dashboard, "openGamesRequested");
        QCOMPARE(current(harness.window()), 1);
        QCOMPARE(harness.warnings(), QStringList());
    }

    // The toast stands 16 pixels in from the window's lower left corner.
    void theToastStandsAtTheLowerLeftCorner()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        // Emitting the provider's signal from outside raises a toast without a real event behind
        // it. The toast does not exist before the first notice, so it can be looked up only after
        // this.
        emit harness.provider->notice(QStringLiteral("notice"));
        QObject *toast = harness.find("toast");
        QVERIFY(toast);
        // The position is read only once the popup reports that it has opened.
        QTRY_VERIFY(toast->property("opened").toBool());
        QCOMPARE(toast->property("x").toReal(), 16.0);
        // The lower edge is y plus height. In a window 569 high it must be 569 - 16 = 553,
        // whatever height the message gives the toast.
        QCOMPARE(toast->property("y").toReal() + toast->property("height").toReal(),
                 harness.window()->height() - 16.0);
        QCOMPARE(harness.warnings(), QStringList());
    }

    void aNoticeReplacesTheToastAndRestartsItsTimer()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        QObject *timer = harness.find("toastTimer");
        // Checks the real duration first, since the next line replaces it with a shorter one to
        // keep the test quick.
        QCOMPARE(timer->property("interval").toInt(), 3800);
        timer->setProperty("interval", 600);

        emit harness.provider->notice(QStringLiteral("first"));
        QVERIFY(harness.toastShown());
        QCOMPARE(harness.toastMessage(), QStringLiteral("first"));
        // The second notice comes at about 400 ms, while the first toast, due to close at 600 ms,
        // is still open.
        QTest::qWait(400);
        emit harness.provider->notice(QStringLiteral("second"));
        QCOMPARE(harness.toastMessage(), QStringLiteral("second"));
        // Now about 800 ms have passed since the first notice. A timer that was not restarted
        // would have closed the toast at 600 ms; a restarted one runs until about 1000 ms.
        QTest::qWait(400);
        QVERIFY2(harness.toastShown(), "the second notice restarts the full time");
        QTRY_VERIFY_WITH_TIMEOUT(!harness.toastShown(), 2000);
        QCOMPARE(harness.warnings(), QStringList());
    }

    // Names and messages come from the account service and the tunnel engine: shown as plain
    // text, their markup loads nothing.
    void outsideTextIsShownAsPlainText()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        // The image address points at the fake service itself, so if the tag is ever rendered, the
        // attempt to load it is recorded among the service's requests.
        const QString image =
            QStringLiteral("<img src=\"%1/pixel.png\">").arg(harness.service.origin());
        QJsonObject reply = FakeAccountService::signInReply();
        reply["display_name"] = image + "Player";
        // The answer has to be in place before signIn() asks for it. The display name then carries
        // the markup into the main layout, while the notice below carries it into the toast.
        harness.service.setAnswer("login", FakeAccountService::Answer::json(reply));
        harness.account->signIn(QStringLiteral("player"), QStringLiteral("secret"));
        QTRY_VERIFY(harness.account->authenticated());
        emit harness.provider->notice(image + "engine");
        QVERIFY(harness.toastShown());

        // That no request comes can be shown only by giving one time to arrive; without this pause
        // the loop could run before a load had reached the service.
        QTest::qWait(300);
        for (const FakeAccountService::Request &request : harness.service.requests())
            QVERIFY2(request.path != "/pixel.png", "markup in outside text was rendered");
        // The message has to keep its tag unchanged: the markup is shown as characters, not
        // stripped.
        QCOMPARE(harness.toastMessage(), image + "engine");
    }

    void theBellShowsTheFallbackWhenThereIsNoError()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        QVERIFY(harness.signIn());
        // Pins the premise of the test: the fallback text is expected only while the model holds
        // no error.
        QVERIFY(harness.provider->model().value("error").toString().isEmpty());
        harness.click(harness.item("bellButton"));
        QVERIFY(harness.toastShown());
        QCOMPARE(harness.toastMessage(),
                 QStringLiteral("اعلان تازه‌ای وجود ندارد."));
    }

    void signInAndSignOutReturnToTheFirstPageAndCloseTheToast()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        QVERIFY(harness.signIn());
        // Leaves the first page, so that finding page 0 after signing out is a real change and not
        // the starting state.
        harness.click(harness.item("destination3"));
        emit harness.provider->notice(QStringLiteral("notice"));
        QVERIFY(harness.toastShown());

        harness.account->signOut();
        QTRY_VERIFY(!harness.toastShown());
        QCOMPARE(current(harness.window()), 0);
        QVERIFY(harness.item("loginName"));
        QTRY_VERIFY(!harness.item("mainLayout"));

        // Signing out has already set the index to 0. Moving it to 4 and raising another toast
        // while signed out shows that signing in resets both by itself.
        harness.window()->setProperty("current", 4);
        emit harness.provider->notice(QStringLiteral("notice"));
        QVERIFY(harness.signIn());
        QTRY_VERIFY(!harness.toastShown());
        QCOMPARE(current(harness.window()), 0);
        QCOMPARE(loadedPage(harness), QStringLiteral("Dashboard.qml"));
        QCOMPARE(harness.warnings(), QStringList());
    }

    // The sign-in page is deleted before the main layout is built, so that the two never take
    // memory at the same time.
    void theSignInPageIsGoneBeforeTheMainLayoutIsBuilt()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        LoadWatcher watcher;
        // Taken from the gate's loader while the page is still up. The check below guards against
        // a null pointer, which would make the page look gone from the start.
        watcher.signInPage = harness.item("signInGate")->property("item").value<QObject *>();
        QVERIFY(watcher.signInPage);
        // The string form of connect is used because find() gives a plain QObject, whose static
        // type has no loaded signal to name. The connection is direct, so the watcher looks at the
        // sign-in page at the very moment of loading.
        QVERIFY(connect(harness.find("mainLoader"), SIGNAL(loaded()), &watcher, SLOT(loaded())));
        QVERIFY(harness.signIn());
        // One load proves that the slot ran, and that the main layout was not built twice.
        QCOMPARE(watcher.loads, 1);
        QVERIFY(watcher.signInPageWasGone);
    }

    void theSavedTextSizeScalesEveryTextToken_data()
    {
        QTest::addColumn<int>("scale");
        // The pixel sizes checked for three kinds of text: control for the window and its buttons,
        // body for the toast, section for the page title.
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("body");
        QTest::addColumn<int>("section");
        QTest::newRow("default") << 100 << 15 << 16 << 19;
        // Each size is the default times the scale, rounded to the nearest pixel: 15 x 1.3 = 19.5
        // gives 20, 16 x 1.3 = 20.8 gives 21, and 19 x 1.3 = 24.7 gives 25.
        QTest::newRow("largest") << 130 << 20 << 21 << 25;
        // Here the rounding goes both ways: 15 x 0.85 = 12.75 gives 13, while 19 x 0.85 = 16.15
        // gives 16.
        QTest::newRow("smallest") << 85 << 13 << 14 << 16;
    }

    void theSavedTextSizeScalesEveryTextToken()
    {
        QFETCH(int, scale);
        QFETCH(int, control);
        QFETCH(int, body);
        QFETCH(int, section);
        QmlHarness harness;
        QVERIFY(harness.start());
        QVERIFY(harness.signIn());
        // Saved after the main layout has been built, so the items already on screen have to
        // follow the new scale without being made again.
        harness.provider->savePreferences(false, scale);

        QCOMPARE(harness.window()->property("font").value<QFont>().pixelSize(), control);
        QCOMPARE(harness.item("accountButton")->property("font").value<QFont>().pixelSize(),
                 control);
        QCOMPARE(harness.item("pageTitle")->property("font").value<QFont>().pixelSize(), section);
        emit harness.provider->notice(QStringLiteral("size"));
        // The text is the popup's content item, and the popup is made by the notice just emitted,
        // so it gets its size after the change of scale.
        QQuickItem *toastCopy =
            qvariant_cast<QQuickItem *>(harness.find("toast")->property("contentItem"));
        QCOMPARE(toastCopy->property("font").value<QFont>().pixelSize(), body);
        // Larger text must fit into the same window; the scale never changes the window's size.
        QCOMPARE(harness.window()->size(), QSize(930, 569));
        QCOMPARE(harness.warnings(), QStringList());
    }

    void reducedMotionSwitchesEveryBehaviorOff_data()
    {
        QTest::addColumn<bool>("signedIn");
        // The sign-in page and the main layout do not exist together, so one walk through the
        // window cannot reach the Behaviors of both; each needs its own row.
        QTest::newRow("sign-in page") << false;
        QTest::newRow("main layout") << true;
    }

    void reducedMotionSwitchesEveryBehaviorOff()
    {
        QFETCH(bool, signedIn);
        QmlHarness harness;
        QVERIFY(harness.start());
        if (signedIn)
            QVERIFY(harness.signIn());
        int all = 0;
        const int moving = enabledBehaviors(harness, all);
        // Without this check a search that finds nothing would pass, since 0 enabled out of 0
        // satisfies both comparisons.
        QVERIFY(all > 0);
        // Everything is enabled beforehand, so the 0 after saving is the work of the preference. A
        // Behavior that is not bound to the preference stays enabled and fails the last check.
        QCOMPARE(moving, all);
        harness.provider->savePreferences(true, 100);
        QCOMPARE(enabledBehaviors(harness, all), 0);
    }

    void reducedMotionShowsTheToastWithoutAFade_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced") << true;
    }

    void reducedMotionShowsTheToastWithoutAFade()
    {
        QFETCH(bool, reduced);
        QmlHarness harness;
        QVERIFY(harness.start());
        harness.provider->savePreferences(reduced, 100);
        emit harness.provider->notice(QStringLiteral("motion"));
        // Read straight after the notice, with no event processing in between, so a fade has not
        // had time to finish. Waiting here would make both rows read 1.
        const qreal opacity = harness.find("toast")->property("opacity").toReal();
        // With motion the opacity is still below 1, so the comparison is false and equals reduced;
        // with reduced motion the toast is opaque from the start and both are true.
        QCOMPARE(opacity == 1.0, reduced);
        // Either way the toast ends fully opaque.
        QTRY_COMPARE(harness.find("toast")->property("opacity").toReal(), 1.0);
    }

    // Every caption of the sidebar stays whole, current or not, at every text size, and the
    // destinations stand one below the other inside the sidebar.
    void sidebarCaptionsAreNeverCutShort()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        QVERIFY(harness.signIn());
        // The sidebar is reached as the grandparent of a destination button. An item added or
        // removed between the two would make this another item, and the bounds below would be
        // measured against the wrong box.
        const QQuickItem *sidebar = harness.item("destination7")->parentItem()->parentItem();
        // From 85 to 130 in steps of 5 makes ten sizes. With three current pages and eight buttons
        // each, that is 240 captions.
        for (int scale = 85; scale <= 130; scale += 5) {
            harness.provider->savePreferences(false, scale);
            // The loop variable hides the helper function current() inside this loop.
            for (int current : {0, 5, 7}) {
                harness.window()->setProperty("current", current);
                QVERIFY(QQuickTest::qWaitForPolish(harness.window()));
                // The lower edge of the button before, starting at the sidebar's top. If one
                // button ends at 50, the next has to begin at 50 or lower, which rules out both an
                // overlap and a changed order.
                qreal above = 0;
                for (int index = 0; index < 8; ++index) {
                    const QString where = QStringLiteral("%1 at %2%").arg(titles[index]).arg(scale);
                    QQuickItem *button = harness.item("destination" + QString::number(index));
                    QVERIFY2(!captionOf(button)->property("truncated").toBool(), qPrintable(where));
                    // A button's own y counts from its direct parent; mapped into the sidebar, its
                    // edges can be compared with the sidebar's height.
                    const QRectF box = button->mapRectToItem(
                        sidebar, QRectF(0, 0, button->width(), button->height()));
                    QVERIFY2(box.top() >= above && box.bottom() <= sidebar->height(),
                             qPrintable(where));
                    // A layout short of space may squeeze an item below the height its content
                    // asks for, and the text would then spill over even though it is not marked as
                    // truncated.
                    QVERIFY2(button->height() >= button->implicitHeight(), qPrintable(where));
                    above = box.bottom();
                }
            }
        }
        QCOMPARE(harness.warnings(), QStringList());
    }

    // Selecting a destination makes its caption bold; the caption keeps its number of lines
    // and the button its height, at every text size.
    void aDestinationKeepsItsSizeWhenSelected()
    {
        QmlHarness harness;
        QVERIFY(harness.start());
        QVERIFY(harness.signIn());
        for (int scale = 85; scale <= 130; scale += 5) {
            harness.provider->savePreferences(false, scale);
            for (int index = 0; index < 8; ++index) {
                const QString where = QStringLiteral("%1 at %2%").arg(titles[index]).arg(scale);
                QQuickItem *button = harness.item("destination" + QString::number(index));
                // Makes another destination current, so that this button is first measured
                // unselected: 1 stands in when button 0 is measured, and 0 for the others.
                harness.window()->setProperty("current", index == 0 ? 1 : 0);
                QVERIFY(QQuickTest::qWaitForPolish(harness.window()));
                // Height and line count are taken after the polish and before the selection; taken
                // later, they would be compared with themselves.
                const qreal height = button->height();
                const int lines = captionOf(button)->property("lineCount").toInt();
                harness.window()->setProperty("current", index);
                QVERIFY(QQuickTest::qWaitForPolish(harness.window()));
                // Proves that the selection has reached the caption. Without it, the equal sizes
                // below could come from a button that never changed.
                QVERIFY2(captionOf(button)->property("font").value<QFont>().bold(),
                         qPrintable(where));
                // Compared exactly, since even a fraction of a pixel would shift the destinations
                // below it.
                QVERIFY2(button->height() == height, qPrintable(where));
                QVERIFY2(captionOf(button)->property("lineCount").toInt() == lines,
                         qPrintable(where));
                QVERIFY2(!captionOf(button)->property("truncated").toBool(), qPrintable(where));
            }
        }
        QCOMPARE(harness.warnings(), QStringList());
    }

    void aLongDisplayNameLeavesThePageTitleWhole_data()
    {
        QTest::addColumn<int>("scale");
        QTest::newRow("85") << 85;
        QTest::newRow("100") << 100;
        QTest::newRow("130") << 130;
    }

    // The account button elides a long display name on one line; the page title beside it
    // shows whole on every page.
    void aLongDisplayNameLeavesThePageTitleWhole()
    {
        QFETCH(int, scale);
        // The length adds up as 4 + 3 x 15 + 4 x 7, counting the space that leads each repeated
        // part.
        const QString name = QStringLiteral("ا").repeated(4) +
                             QStringLiteral(" نام بسیار بلند").repeated(3) +
                             QStringLiteral(" بازیکن").repeated(4); // 77 characters
        QmlHarness harness;
        QVERIFY(harness.start());
        QJsonObject reply = FakeAccountService::signInReply();
        reply["display_name"] = name;
        harness.service.setAnswer("login", FakeAccountService::Answer::json(reply));
        // Saved before signing in, so the header is built at this scale from the start.
        harness.provider->savePreferences(false, scale);
        harness.account->signIn(QStringLiteral("player"), QStringLiteral("secret"));
        QTRY_VERIFY(harness.item("mainLayout"));
        // These three stand outside the page loader, so the pointers stay valid while the loop
        // below changes pages.
        QQuickItem *account = harness.item("accountButton");
        QQuickItem *title = harness.item("pageTitle");
        QQuickItem *header = title->parentItem();
        for (int index = 0; index < 8; ++index) {
            harness.window()->setProperty("current", index);
            QVERIFY(QQuickTest::qWaitForPolish(harness.window()));
            QCOMPARE(title->property("text").toString(), titles[index]);
            // An item narrower than its implicit width would have to cut or wrap its text.
            QVERIFY2(title->width() >= title->implicitWidth(), qPrintable(titles[index]));
            // Both boxes are mapped into the header, so that their edges can be compared whatever
            // items lie in between.
            const QRectF titleBox =
                title->mapRectToItem(header, QRectF(0, 0, title->width(), title->height()));
            const QRectF accountBox =
                account->mapRectToItem(header, QRectF(0, 0, account->width(), account->height()));
            QVERIFY2(titleBox.right() <= header->width(), qPrintable(titles[index]));
            // The layout runs from right to left: the title stands at the right and the account
            // button at its left. The strict comparison demands a gap, so a button ending exactly
            // where the title begins fails.
            QVERIFY2(accountBox.left() >= 0 && accountBox.right() < titleBox.left(),
                     qPrintable(titles[index]));
            QCOMPARE(captionOf(account)->property("lineCount").toInt(), 1);
            // Confirms that the name is too long for the button at this scale; otherwise the title
            // would never have been under pressure.
            QVERIFY(captionOf(account)->property("truncated").toBool());
        }
        // The whole name as the client keeps it (the account layer cuts what the service sends).
        QCOMPARE(QAccessible::queryAccessibleInterface(account)->text(QAccessible::Name),
                 harness.account->displayName());
        // The kept name may end in an ellipsis (U+2026). With that removed, what is left has to be
        // the beginning of the name that was sent.
        QVERIFY(name.startsWith(harness.account->displayName().remove(QChar(0x2026))));
        QCOMPARE(harness.warnings(), QStringList());
    }

    void fileDialogsAreThemedAndCloseWithTheSession_data()
    {
        QTest::addColumn<int>("destination");
        // The controls to click, in order. Most often one is enough, but the added entry's file
        // needs two, since the first click brings up the second control.
        QTest::addColumn<QStringList>("openers");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("accept");
        QTest::addColumn<QString>("filter");
        QTest::newRow("launch file") << 1 << QStringList{"gameTile_valorant"} << "launchFileDialog"
                                     << QStringLiteral("انتخاب فایل اجرایی")
                                     << QStringLiteral("انتخاب") << "Executable (*.exe)";
        QTest::newRow("added entry's file")
            << 1 << QStringList{"gamesAdd", "addGameChooseFile"} << "addGameFileDialog"
            << QStringLiteral("انتخاب فایل اجرایی") << QStringLiteral("انتخاب")
            << "Executable (*.exe)";
        QTest::newRow("report") << 5 << QStringList{"reportsExport"} << "csvSaveDialog"
                                << QStringLiteral("ذخیرهٔ گزارش CSV") << QStringLiteral("ذخیره")
                                << "CSV (*.csv)";
    }

    // Without a desktop's own dialog (as here, offscreen) the client's fallback dialog shows,
    // in Persian and the window's colours; when the session ends it closes with the pages.
    // Each opens through the controls that ask for it, since a page makes it on first use.
    void fileDialogsAreThemedAndCloseWithTheSession()
    {
        QFETCH(int, destination);
        QFETCH(QStringList, openers);
        QFETCH(QString, dialog);
        QFETCH(QString, title);
        QFETCH(QString, accept);
        QFETCH(QString, filter);
        QmlHarness harness;
        QVERIFY(harness.start());
        QVERIFY(harness.signIn());
        harness.window()->setProperty("current", destination);
        for (const QString &opener : openers) {
            // A later opener may appear only through the click before it, so each is awaited, and
            // visible, before it is used.
            QTRY_VERIFY(harness.item(opener) && harness.item(opener)->isVisible());
            // The click needs the control's final place; before the polish, the control could
            // still move away from under it.
            QVERIFY(QQuickTest::qWaitForPolish(harness.window()));
            harness.click(harness.item(opener));
        }
        QTRY_VERIFY(harness.find(dialog) && harness.find(dialog)->property("visible").toBool());
        // Nothing keeps the desktop's own dialog from showing where the session has one.
        const int dontUseNativeDialog = 0x10; // QFileDialogOptions::DontUseNativeDialog
        QCOMPARE(harness.find(dialog)->property("options").toInt() & dontUseNativeDialog, 0);

        // The assignment inside the condition keeps the very object that passed the check, so the
        // lines below do not search again. The inner parentheses mark it as intended.
        QObject *shown = nullptr;
        QTRY_VERIFY((shown = openFileDialog(harness)));
        QCOMPARE(QmlHarness::findNamed(shown, "fileDialogTitle")->property("text").toString(),
                 title);
        // The order is fixed by buttonCaptions(), which puts cancel last, so the platform's own
        // button order does not matter here.
        QCOMPARE(buttonCaptions(shown), (QStringList{accept, QStringLiteral("انصراف")}));
        QCOMPARE(QmlHarness::findNamed(shown, "fileDialogFilter")->property("displayText"), filter);
        QCOMPARE(
            shown->property("background").value<QObject *>()->property("color").value<QColor>(),
            QColor(QStringLiteral("#211729")));

        // Signs out while the dialog is still open, the case in which it could be left standing
        // over the sign-in page.
        harness.account->signOut();
        QTRY_VERIFY(harness.item("loginName"));
        QTRY_VERIFY(!openFileDialog(harness));
        QCOMPARE(harness.warnings(), QStringList());
    }

    // The tests run with the repository's font configuration, which draws Persian in the
    // Noto interface face where it is installed.
    void persianIsDrawnInThePersianFace()
    {
        const QString face = QStringLiteral("Noto Sans Arabic UI");
        // Where the face is missing, Qt would draw with another one and the comparison would fail
        // because of the machine, not the client.
        if (!QFontDatabase::families().contains(face))
            QSKIP("Noto Sans Arabic UI (fonts-noto-ui-core) is not installed");
        // A list of exactly one name means that one run drew the whole title, its spaces included,
        // with no fallback for a single letter.
        QCOMPARE(facesDrawing(titles[7]), QStringList{face});
    }
};

// The classes with Q_OBJECT are defined in this source file, so the .moc file included after this
// line has to supply their meta-object code.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"

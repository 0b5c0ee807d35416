// The whole client through its real window against the development stack: a tovrin-devstack
// child (account API, web pages and WireGuard nodes behind relays with known delays), the real
// route probe and the development tunnel engine beside the test (both make real WireGuard
// handshakes with the stack's nodes). The window is driven only through its controls, as a
// user would: password sign-in, a game and its launch file, the region test and its
// recommendation, a connection from the dial, a recorded ping, the session report and its CSV;
// and the browser sign-in with the test playing the browser over HTTP.
#include "app/PersianFormat.h"
#include "qml/QmlHarness.h"
#include "qml/ScrollIntoView.h"
#include "support/DevStackProcess.h"
#include "support/TestEnvironment.h"

#include <QDesktopServices>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QtQuickTest/quicktest.h>

#include <memory>

namespace {

// One region of four nodes at known one-way delays, one of which never answers; listed so
// that the nearest live node is neither the first (selected after sign-in) nor the last.
const QByteArray stackConfig = DevStackProcess::config({
    R"({"id":"n30","name":"n30","delayMs":30})",
    R"({"id":"dead","name":"dead","delayMs":5,"silent":true})",
    R"({"id":"n5","name":"n5","delayMs":5})",
    R"({"id":"n15","name":"n15","delayMs":15})",
});

const QString noReply = QStringLiteral("بدون پاسخ");
const QString rankingNote = QStringLiteral(
    "اولویت پیشنهاد با تعداد پاسخ‌های موفق و سپس پینگ "
    "کمتر است.");
const QString connectedStatus = QStringLiteral("متصل · WireGuard");
const QString reportSaved = QStringLiteral("گزارش CSV ذخیره شد.");
const QString callbackPage = QStringLiteral("درخواست ورود به توورین رسید");

// Receives the pages the client asks the desktop to open in the browser.
class BrowserStandIn : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

QNetworkReply *finished(QNetworkReply *reply)
{
    if (!reply->isFinished())
        QSignalSpy(reply, &QNetworkReply::finished).wait(10000);
    return reply;
}

int statusOf(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The "method path status" of each request-log line, without its time.
QStringList requests(const DevStackProcess &stack)
{
    QStringList lines;
    for (const QString &line : stack.requestLog())
        lines.append(line.section(QLatin1Char(' '), 1));
    return lines;
}

// Whether `expected` occurs in `log` in this order, other lines between them allowed.
bool inOrder(const QStringList &log, const QStringList &expected)
{
    qsizetype next = 0;
    for (const QString &line : log)
        if (next < expected.size() && line == expected.at(next))
            ++next;
    return next == expected.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The form fields of a page's one form, as a browser would submit them (hidden ones as they
// are, the user's own as filled in), and the form's action.
struct Form
{
    QString action;
    QUrlQuery fields;
};

Form formOf(const QByteArray &html, const QMap<QString, QString> &filledIn)
{
    const QString page = QString::fromUtf8(html);
    Form form;
    form.action =
        QRegularExpression(QStringLiteral("<form[^>]*action=\"([^\"]*)\"")).match(page).captured(1);
    const QRegularExpression input(QStringLiteral("<input([^>]*)>"));
    const QRegularExpression name(QStringLiteral("name=\"([^\"]*)\""));
    const QRegularExpression value(QStringLiteral("value=\"([^\"]*)\""));
    for (const QRegularExpressionMatch &match : input.globalMatch(page)) {
        const QString attributes = match.captured(1);
        const QString field = name.match(attributes).captured(1);
        form.fields.addQueryItem(field, filledIn.value(field, value.match(attributes).captured(1)));
    }
    return form;
}

} // namespace

class WholeFlowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signInConnectMeasureAndReport();
    void aServiceOutageOfOneRenewalIntervalKeepsTheTunnel();
    void browserSignInComesBackThroughTheLoopbackCallback();

private:
    QVariantMap model() const { return ui->provider->model(); }
    int state() const { return model().value(QStringLiteral("state")).toInt(); }
    QString text(const QString &name) const
    {
        QQuickItem *item = ui->item(name);
        return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
    }
    // Scrolls the control into view, as a user would, and clicks it.
    void click(const QString &name);
    // Opens a destination from the sidebar and waits until its page is laid out.
    bool open(int destination, const QString &control);
    // The window's sign-in page with the account and password typed in and submitted.
    void signInWithPassword();
    // On the Games page: CS2, selected at first but without a launch file, gives way to
    // Valorant, whose tile asks for its launch file and is selected once it has one.
    void chooseValorant();
    void signOut();

    QTemporaryDir folder;
    std::unique_ptr<DevStackProcess> stack;
    std::unique_ptr<QmlHarness> ui;
    QNetworkAccessManager browser;
};

void WholeFlowTest::initTestCase()
{
    TestEnvironment::isolateSettings();
    QVERIFY(folder.isValid());
}

void WholeFlowTest::init()
{
    TestEnvironment::clearSettings();
    stack = std::make_unique<DevStackProcess>();
    QVERIFY2(stack->start(stackConfig), qPrintable(stack->errors()));
    // The provider runs tovrin-tunnel and tovrin-hopmeter from the program's folder, where
    // the development engine and the real probe are built beside this test.
    ui = std::make_unique<QmlHarness>(stack->origin());
    QVERIFY(ui->start());
}

void WholeFlowTest::cleanup()
{
    ui.reset();
    stack.reset();
    qunsetenv("TOVRIN_API_ORIGIN");
}

void WholeFlowTest::click(const QString &name)
{
    QQuickItem *item = ui->item(name);
    QVERIFY2(item, qPrintable(name));
    scrollIntoView(item);
    QVERIFY(QQuickTest::qWaitForPolish(ui->window()));
    QVERIFY2(item->isVisible() && item->isEnabled(), qPrintable(name));
    ui->click(item);
}

bool WholeFlowTest::open(int destination, const QString &control)
{
    click(QStringLiteral("destination%1").arg(destination));
    return QTest::qWaitFor([&] { return ui->item(control) != nullptr; }, 5000) &&
           QQuickTest::qWaitForPolish(ui->window());
}

void WholeFlowTest::signInWithPassword()
{
    QTRY_VERIFY(ui->item(QStringLiteral("loginName")));
    ui->item(QStringLiteral("loginName"))->setProperty("text", QStringLiteral("player"));
    ui->item(QStringLiteral("loginPassword"))->setProperty("text", QStringLiteral("secret"));
    click(QStringLiteral("loginSubmit"));
    QTRY_VERIFY_WITH_TIMEOUT(ui->item(QStringLiteral("mainLayout")), 10000);
    QVERIFY(!ui->item(QStringLiteral("loginName")));
}

void WholeFlowTest::chooseValorant()
{
    QVERIFY(open(1, QStringLiteral("gamesGrid")));
    click(QStringLiteral("unselect_cs2"));
    QTRY_VERIFY(model().value(QStringLiteral("selected")).toStringList().isEmpty());
    QFile launchFile(folder.filePath(QStringLiteral("VALORANT.exe")));
    QVERIFY(launchFile.open(QIODevice::WriteOnly));
    launchFile.write("MZ");
    launchFile.close();
    const QUrl launchUrl = QUrl::fromLocalFile(launchFile.fileName());
    QObject *picker = ui->openFileDialog(QStringLiteral("gameTile_valorant"),
                                         QStringLiteral("launchFileDialog"), launchUrl);
    QVERIFY(picker);
    QTRY_COMPARE(picker->property("currentFile").toUrl(), launchUrl);
    QMetaObject::invokeMethod(picker, "accept");
    QTRY_COMPARE(model().value(QStringLiteral("selected")).toStringList(),
                 QStringList{QStringLiteral("valorant")});
}

void WholeFlowTest::signOut()
{
    QVERIFY(open(7, QStringLiteral("accountSignOut")));
    click(QStringLiteral("accountSignOut"));
    QObject *dialog = ui->find(QStringLiteral("signOutDialog"));
    QTRY_VERIFY(dialog->property("opened").toBool());
    QMetaObject::invokeMethod(dialog, "accept");
    QTRY_VERIFY(ui->item(QStringLiteral("loginName")));
    QTRY_VERIFY(!ui->item(QStringLiteral("mainLayout")));
}

void WholeFlowTest::signInConnectMeasureAndReport()
{
    const PersianFormat persian;
    signInWithPassword();
    QTRY_COMPARE_WITH_TIMEOUT(model().value(QStringLiteral("servers")).toList().size(), 4, 10000);
    QCOMPARE(model().value(QStringLiteral("selectedServer")).toString(), QStringLiteral("n30"));

    chooseValorant();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(text(QStringLiteral("gamesSelectedTitle")),
             QStringLiteral("انتخاب‌شده‌ها (%1)").arg(persian.figure(1)));

    // Servers: the region test starts by itself and measures every node with the real probe;
    // the silent node costs it three full attempts.
    QVERIFY(open(2, QStringLiteral("serversStatus")));
    QTRY_VERIFY_WITH_TIMEOUT(model().value(QStringLiteral("regionPings")).toMap().size() == 4 &&
                                 model().value(QStringLiteral("probeRoute")).toString().isEmpty(),
                             90000);
    const QVariantMap pings = model().value(QStringLiteral("regionPings")).toMap();
    const auto ms = [&](const char *node) {
        return pings.value(QString::fromLatin1(node)).toMap().value(QStringLiteral("ms")).toInt();
    };
    for (const char *node : {"n5", "n15", "n30"}) {
        const QString id = QString::fromLatin1(node);
        QCOMPARE(text(QStringLiteral("serverResult_") + id),
                 QStringLiteral("%1 ms  ·  3/3").arg(ms(node)));
    }
    QVERIFY2(
        ms("n5") >= 10 && ms("n5") < ms("n15") && ms("n15") < ms("n30"),
        qPrintable(QStringLiteral("%1, %2, %3 ms").arg(ms("n5")).arg(ms("n15")).arg(ms("n30"))));
    QCOMPARE(text(QStringLiteral("serverResult_dead")), noReply);
    QCOMPARE(model().value(QStringLiteral("recommendedRoute")).toString(), QStringLiteral("n5"));
    QVERIFY(ui->item(QStringLiteral("serverBest_n5"))->isVisible());
    QCOMPARE(text(QStringLiteral("serversStatus")), rankingNote);
    click(QStringLiteral("serverSelect_n5"));
    QTRY_COMPARE(model().value(QStringLiteral("selectedServer")).toString(), QStringLiteral("n5"));

    // Dashboard: the dial connects; the engine's handshake with the node gives the RTT shown.
    QVERIFY(open(0, QStringLiteral("connectDial")));
    QCOMPARE(text(QStringLiteral("dashboardRtt")), QStringLiteral("—"));
    click(QStringLiteral("connectDial"));
    QTRY_COMPARE_WITH_TIMEOUT(state(), int(Provider::Connected), 20000);
    const int rtt =
        model().value(QStringLiteral("gateway")).toMap().value(QStringLiteral("rtt")).toInt();
    QVERIFY2(rtt >= 10, qPrintable(QString::number(rtt)));
    QCOMPARE(
        text(QStringLiteral("dashboardRtt")),
        model().value(QStringLiteral("gateway")).toMap().value(QStringLiteral("rtt")).toString() +
            QStringLiteral(" ms"));
    QCOMPARE(text(QStringLiteral("statusText")), connectedStatus);

    // Ping: one recorded handshake time of the running session.
    QVERIFY(open(4, QStringLiteral("pingRecord")));
    QCOMPARE(text(QStringLiteral("pingGaugeReading")), QStringLiteral("—"));
    click(QStringLiteral("pingRecord"));
    QTRY_COMPARE(model().value(QStringLiteral("tests")).toList().size(), 1);
    const QVariantMap recorded = model().value(QStringLiteral("tests")).toList().first().toMap();
    QCOMPARE(recorded.value(QStringLiteral("server")).toString(), QStringLiteral("n5"));
    QVERIFY(recorded.value(QStringLiteral("rtt")).toInt() >= 10);
    QCOMPARE(text(QStringLiteral("pingGaugeReading")),
             QString::number(recorded.value(QStringLiteral("rtt")).toInt()) +
                 QStringLiteral(" ms"));
    QCOMPARE(text(QStringLiteral("pingLastServer")), QStringLiteral("آخرین تست  n5"));

    // Disconnecting from the dial ends the session cleanly.
    QVERIFY(open(0, QStringLiteral("connectDial")));
    click(QStringLiteral("connectDial"));
    QTRY_COMPARE_WITH_TIMEOUT(state(), int(Provider::Disconnected), 15000);
    QCOMPARE(model().value(QStringLiteral("error")).toString(), QString());
    QCOMPARE(text(QStringLiteral("dashboardRtt")), QStringLiteral("—"));

    // Reports: the session is listed and saved through the save dialog, byte for byte what
    // the provider writes for the same filter.
    QVERIFY(open(5, QStringLiteral("reportsExport")));
    const QVariantList sessions = model().value(QStringLiteral("sessions")).toList();
    QCOMPARE(sessions.size(), 1);
    const QVariantMap session = sessions.first().toMap();
    QCOMPARE(session.value(QStringLiteral("server")).toString(), QStringLiteral("n5"));
    QCOMPARE(session.value(QStringLiteral("gameIds")).toStringList(),
             QStringList{QStringLiteral("valorant")});
    QVERIFY(session.value(QStringLiteral("rtt")).toInt() >= 10);
    QVERIFY(!ui->item(QStringLiteral("reportsNoSessions"))->isVisible());
    QStringList lines;
    for (QQuickItem *line : ui->item(QStringLiteral("reportsSessions"))->childItems())
        if (line->property("text").isValid())
            lines.append(line->property("text").toString());
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("Valorant  ·  n5  ·  ") +
                                      session.value(QStringLiteral("start")).toString()),
             qPrintable(lines.first()));

    const QString saved = folder.filePath(QStringLiteral("report.csv"));
    QObject *saveDialog =
        ui->openFileDialog(QStringLiteral("reportsExport"), QStringLiteral("csvSaveDialog"),
                           QUrl::fromLocalFile(saved));
    QVERIFY(saveDialog);
    QTRY_COMPARE(saveDialog->property("currentFile").toUrl(), QUrl::fromLocalFile(saved));
    QMetaObject::invokeMethod(saveDialog, "accept");
    QTRY_COMPARE(ui->toastMessage(), reportSaved);
    const QString reference = folder.filePath(QStringLiteral("reference.csv"));
    ui->provider->exportCsv(QUrl::fromLocalFile(reference), QString(), 0);
    const QByteArray csv = readFile(saved);
    QCOMPARE(csv, readFile(reference));
    QVERIFY2(csv.contains("\r\n\"Valorant\",\"n5\",\"" +
                          session.value(QStringLiteral("start")).toString().toLatin1() + "\","),
             csv.constData());

    signOut();

    // What the flow sent, as the stack saw it: every request answered 200. The window does not
    // wait for the service to end the session, so neither does the sign-out; the log does.
    const QString logout = QStringLiteral("POST /api/desktop/logout/ 200");
    QTRY_VERIFY(requests(*stack).contains(logout));
    const QStringList log = requests(*stack);
    const QString joined = log.join(QLatin1Char('\n'));
    QVERIFY2(log.filter(QRegularExpression(QStringLiteral(" 200$"))).size() == log.size(),
             qPrintable(joined));
    const QString grant = QStringLiteral("POST /api/desktop/game-profile/ 200");
    QVERIFY2(inOrder(log, {QStringLiteral("POST /api/desktop/login/ 200"),
                           QStringLiteral("GET /api/desktop/servers/ 200"), grant, grant, grant,
                           grant, // one per node of the region test
                           grant, // the connection
                           logout}),
             qPrintable(joined));
    QCOMPARE(ui->warnings(), QStringList());
}

// The account service goes down for one renewal interval while the tunnel runs: the renewal
// that falls into the outage is tried again until the service answers, the tunnel never
// drops, and the session is filed once when the user disconnects.
void WholeFlowTest::aServiceOutageOfOneRenewalIntervalKeepsTheTunnel()
{
    constexpr int renewMs = 2000;
    ClientProvider::Timeouts timeouts;
    timeouts.renewMs = renewMs;
    timeouts.renewRetryMs = 100;
    timeouts.renewRetryMaxMs = 400;
    ui->provider->setTimeouts(timeouts);
    signInWithPassword();
    QTRY_COMPARE_WITH_TIMEOUT(model().value(QStringLiteral("servers")).toList().size(), 4, 10000);
    chooseValorant();
    QVERIFY(open(0, QStringLiteral("connectDial")));
    click(QStringLiteral("connectDial"));
    QTRY_COMPARE_WITH_TIMEOUT(state(), int(Provider::Connected), 20000);
    QQuickItem *note = ui->item(QStringLiteral("renewalNote"));
    QVERIFY(note && !note->isVisible());

    QList<int> states;
    QObject watch; // ends the connection below before `states` goes
    QObject::connect(ui->provider.get(), &Provider::changed, &watch, [&] {
        if (states.isEmpty() || states.last() != state())
            states.append(state());
    });
    // Just after a granted renewal the service goes down for one interval, and a quarter more
    // so that the next renewal falls into the outage however its timer is rounded.
    const QString granted = QStringLiteral("POST /api/desktop/game-profile/ 200");
    const qsizetype grants = requests(*stack).count(granted);
    QTRY_VERIFY_WITH_TIMEOUT(requests(*stack).count(granted) > grants, 10000);
    QCOMPARE(stack->command(QStringLiteral("outage %1").arg(renewMs + renewMs / 4)),
             QStringLiteral("ok"));

    QTRY_VERIFY_WITH_TIMEOUT(note->isVisible(), 10000);
    QCOMPARE(state(), int(Provider::Connected));
    QCOMPARE(text(QStringLiteral("statusText")), connectedStatus);
    QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), 10000);
    // The renewals go on at their interval once the service is back.
    const qsizetype afterOutage = requests(*stack).count(granted);
    QTRY_VERIFY_WITH_TIMEOUT(requests(*stack).count(granted) > afterOutage, 10000);
    QCOMPARE(states, QList<int>{Provider::Connected});
    QVERIFY(!ui->toastShown());

    click(QStringLiteral("connectDial"));
    QTRY_COMPARE_WITH_TIMEOUT(state(), int(Provider::Disconnected), 15000);
    QCOMPARE(model().value(QStringLiteral("error")).toString(), QString());
    const QVariantList sessions = model().value(QStringLiteral("sessions")).toList();
    QCOMPARE(sessions.size(), 1);
    QCOMPARE(sessions.first().toMap().value(QStringLiteral("server")).toString(),
             QStringLiteral("n30"));
    QVERIFY(requests(*stack).contains(QStringLiteral("POST /api/desktop/game-profile/ 503")));
    QCOMPARE(ui->warnings(), QStringList());
}

void WholeFlowTest::browserSignInComesBackThroughTheLoopbackCallback()
{
    QTRY_VERIFY(ui->item(QStringLiteral("webLoginSwitch")));
    BrowserStandIn desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &desktop, "open");
    click(QStringLiteral("webLoginSwitch"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(desktop.opened.size(), 1);
    QTRY_VERIFY(ui->account->waitingForBrowser());
    QCOMPARE(text(QStringLiteral("webLoginSwitch")),
             QStringLiteral("در انتظار مرورگر · تلاش دوباره"));
    const QUrl authorize = desktop.opened.first();
    QVERIFY2(
        authorize.toString().startsWith(stack->origin() + QStringLiteral("/connect/authorize/?")),
        qPrintable(authorize.toString()));

    // The browser shows the stack's sign-in form and submits it with the account filled in;
    // the stack sends it on to the client's loopback callback, which the browser follows.
    std::unique_ptr<QNetworkReply> page(finished(browser.get(QNetworkRequest(authorize))));
    QCOMPARE(statusOf(page.get()), 200);
    const Form form =
        formOf(page->readAll(), {{QStringLiteral("username"), QStringLiteral("player")},
                                 {QStringLiteral("password"), QStringLiteral("secret")}});
    QNetworkRequest submit(authorize.resolved(QUrl(form.action)));
    submit.setHeader(QNetworkRequest::ContentTypeHeader,
                     QByteArrayLiteral("application/x-www-form-urlencoded"));
    std::unique_ptr<QNetworkReply> back(
        finished(browser.post(submit, form.fields.query(QUrl::FullyEncoded).toLatin1())));
    QCOMPARE(back->url().host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(back->url().path(), QStringLiteral("/tovrin/return"));
    QCOMPARE(statusOf(back.get()), 200);
    QVERIFY(QString::fromUtf8(back->readAll()).contains(callbackPage));

    QTRY_VERIFY_WITH_TIMEOUT(ui->item(QStringLiteral("mainLayout")), 10000);
    QVERIFY(!ui->item(QStringLiteral("loginName")));
    QVERIFY(!ui->account->waitingForBrowser());
    QCOMPARE(ui->account->username(), QStringLiteral("player"));
    QTRY_COMPARE_WITH_TIMEOUT(model().value(QStringLiteral("servers")).toList().size(), 4, 10000);

    const QStringList log = requests(*stack);
    QVERIFY2(inOrder(log, {QStringLiteral("GET /connect/authorize/ 200"),
                           QStringLiteral("POST /connect/authorize/ 303"),
                           QStringLiteral("POST /api/desktop/browser/ 200"),
                           QStringLiteral("GET /api/desktop/servers/ 200")}),
             qPrintable(log.join(QLatin1Char('\n'))));
    QCOMPARE(ui->warnings(), QStringList());
}

QTEST_MAIN(WholeFlowTest)
#include "WholeFlowTest.moc"

// The Settings page driven through its controls: a preference is the page's own until it is
// saved, and a saved one reaches every text size and the next start of the client.
#include "QmlHarness.h"
#include "ScrollIntoView.h"
#include "support/TestEnvironment.h"

#include <QAccessible>
#include <QFont>
#include <QQmlContext>
#include <QQmlExpression>
#include <QTest>

namespace {

const QString unsaved = QStringLiteral("تغییر ذخیره‌نشده");
const QString saved = QStringLiteral("تنظیمات ذخیره شده");

bool openSettings(QmlHarness &harness)
{
    if (!harness.start() || !harness.signIn())
        return false;
    harness.window()->setProperty("current", 6);
    return QTest::qWaitFor([&] { return harness.item("settingsScale") != nullptr; });
}

// One press of an arrow key on the spin box, the way a user steps it.
void step(QmlHarness &harness, Qt::Key key, int times = 1)
{
    harness.item("settingsScale")->forceActiveFocus();
    for (int i = 0; i < times; ++i)
        QTest::keyClick(harness.window(), key);
}

int spinValue(QmlHarness &harness)
{
    return harness.item("settingsScale")->property("value").toInt();
}

QString dirtyText(QmlHarness &harness)
{
    return harness.item("settingsDirty")->property("text").toString();
}

bool saveEnabled(QmlHarness &harness)
{
    return harness.item("settingsSave")->isEnabled();
}

// The theme's text size tokens, read in the scope of the loaded page.
QList<int> textSizes(QmlHarness &harness)
{
    QObject *page = harness.item("page")->property("item").value<QObject *>();
    QList<int> sizes;
    for (const char *token :
         {"captionSize", "controlSize", "bodySize", "sectionSize", "titleSize", "displaySize"}) {
        QQmlExpression expression(qmlContext(page), page,
                                  QStringLiteral("Theme.") + QLatin1String(token));
        sizes.append(expression.evaluate().toInt());
    }
    return sizes;
}

QList<int> textSizesAt(int scale)
{
    QList<int> sizes;
    for (int base : {13, 15, 16, 19, 24, 32})
        sizes.append(qRound(base * scale / 100.0));
    return sizes;
}

// The visible buttons of a dialog's button row.
QList<QQuickItem *> dialogButtons(QObject *dialog)
{
    QList<QQuickItem *> buttons;
    QList<QObject *> pending{dialog->property("footer").value<QObject *>()};
    while (!pending.isEmpty()) {
        QObject *object = pending.takeFirst();
        auto *item = qobject_cast<QQuickItem *>(object);
        if (item && item->inherits("QQuickAbstractButton") && item->isVisible())
            buttons.append(item);
        for (QQuickItem *child : item ? item->childItems() : QList<QQuickItem *>())
            pending.append(child);
    }
    return buttons;
}

// The control as screen readers see it. The offscreen platform never turns accessibility on,
// so the controls are told it is, as a screen reader's arrival tells them.
QAccessibleInterface *accessible(QmlHarness &harness, const QString &name)
{
    QAccessible::setActive(true);
    return QAccessible::queryAccessibleInterface(harness.item(name));
}

// Runs a named action of the control, the way a screen reader or UI automation does.
void act(QmlHarness &harness, const QString &name, const QString &action)
{
    QAccessibleActionInterface *actions = accessible(harness, name)->actionInterface();
    QVERIFY2(actions && actions->actionNames().contains(action), qPrintable(name));
    actions->doAction(action);
}

} // namespace

class SettingsPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    void init() { TestEnvironment::clearSettings(); }

    void theSpinBoxMarksThePageDirtyUntilItIsBackAtTheSavedSize()
    {
        QmlHarness harness;
        QVERIFY(openSettings(harness));
        QCOMPARE(spinValue(harness), 100);
        QCOMPARE(harness.item("settingsScale")->property("displayText").toString(),
                 QStringLiteral("۱۰۰"));
        QCOMPARE(dirtyText(harness), saved);
        QVERIFY(!saveEnabled(harness));

        step(harness, Qt::Key_Up);
        QCOMPARE(spinValue(harness), 105);
        QCOMPARE(harness.item("settingsScale")->property("displayText").toString(),
                 QStringLiteral("۱۰۵"));
        QCOMPARE(dirtyText(harness), unsaved);
        QVERIFY(saveEnabled(harness));
        // Not applied before it is saved.
        QCOMPARE(harness.provider->model().value("scale").toInt(), 100);
        QCOMPARE(textSizes(harness), textSizesAt(100));

        step(harness, Qt::Key_Down);
        QCOMPARE(dirtyText(harness), saved);
        QVERIFY(!saveEnabled(harness));

        // The switch counts as much as the size.
        harness.click(scrollIntoView(harness.item("settingsReduced")));
        QCOMPARE(harness.item("settingsReduced")->property("checked"), true);
        QCOMPARE(dirtyText(harness), unsaved);
        harness.click(scrollIntoView(harness.item("settingsReduced")));
        QCOMPARE(dirtyText(harness), saved);

        // The range ends at 85 and 130.
        step(harness, Qt::Key_Down, 10);
        QCOMPARE(spinValue(harness), 85);
        step(harness, Qt::Key_Up, 20);
        QCOMPARE(spinValue(harness), 130);
        QCOMPARE(harness.warnings(), QStringList());
    }

    void aSavedSizeReachesEveryTextSizeAndTheNextStart()
    {
        {
            QmlHarness harness;
            QVERIFY(openSettings(harness));
            step(harness, Qt::Key_Up, 4);
            harness.click(scrollIntoView(harness.item("settingsReduced")));
            harness.click(scrollIntoView(harness.item("settingsSave")));
            QCOMPARE(harness.provider->model().value("scale").toInt(), 120);
            QCOMPARE(harness.provider->model().value("reduced").toBool(), true);
            QCOMPARE(textSizes(harness), textSizesAt(120));
            QCOMPARE(harness.window()->property("font").value<QFont>().pixelSize(), 18);
            QCOMPARE(dirtyText(harness), saved);
            QVERIFY(!saveEnabled(harness));
            QCOMPARE(harness.warnings(), QStringList());
        }
        // A new client reads the same settings store.
        QmlHarness harness;
        QVERIFY(openSettings(harness));
        QCOMPARE(spinValue(harness), 120);
        QCOMPARE(harness.item("settingsReduced")->property("checked"), true);
        QCOMPARE(dirtyText(harness), saved);
        QCOMPARE(textSizes(harness), textSizesAt(120));
        QCOMPARE(harness.warnings(), QStringList());
    }

    void theDefaultsAreThePagesOwnUntilSaved()
    {
        QmlHarness harness;
        harness.provider->savePreferences(true, 120);
        QVERIFY(openSettings(harness));
        QCOMPARE(spinValue(harness), 120);

        harness.click(scrollIntoView(harness.item("settingsReset")));
        QCOMPARE(spinValue(harness), 100);
        QCOMPARE(harness.item("settingsReduced")->property("checked"), false);
        QCOMPARE(dirtyText(harness), unsaved);
        QCOMPARE(harness.provider->model().value("scale").toInt(), 120);
        QCOMPARE(textSizes(harness), textSizesAt(120));

        harness.click(scrollIntoView(harness.item("settingsSave")));
        QCOMPARE(harness.provider->model().value("scale").toInt(), 100);
        QCOMPARE(harness.provider->model().value("reduced").toBool(), false);
        QCOMPARE(dirtyText(harness), saved);
        QCOMPARE(textSizes(harness), textSizesAt(100));
        QCOMPARE(harness.warnings(), QStringList());
    }

    // The defaults reach the controls too after the user has moved them, not only the
    // page's values behind them.
    void theDefaultsReturnTheMovedControls()
    {
        QmlHarness harness;
        QVERIFY(openSettings(harness));
        step(harness, Qt::Key_Up, 2);
        harness.click(scrollIntoView(harness.item("settingsReduced")));
        QCOMPARE(spinValue(harness), 110);
        QCOMPARE(harness.item("settingsReduced")->property("checked"), true);

        harness.click(scrollIntoView(harness.item("settingsReset")));
        QCOMPARE(spinValue(harness), 100);
        QCOMPARE(harness.item("settingsReduced")->property("checked"), false);
        QCOMPARE(dirtyText(harness), saved);
        QVERIFY(!saveEnabled(harness));

        // And stepping on from there starts at the default.
        step(harness, Qt::Key_Up);
        QCOMPARE(spinValue(harness), 105);
        QCOMPARE(dirtyText(harness), unsaved);
        QCOMPARE(harness.warnings(), QStringList());
    }

    // Screen readers and UI automation change the preferences through the controls' actions
    // and value; the page counts those changes as it counts clicks and keys.
    void theControlsWorkThroughAccessibility()
    {
        QmlHarness harness;
        QVERIFY(openSettings(harness));
        QAccessibleInterface *size = accessible(harness, "settingsScale");
        QCOMPARE(size->text(QAccessible::Name), QStringLiteral("اندازهٔ متن"));
        QAccessibleValueInterface *value = size->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), 100);
        QCOMPARE(value->minimumValue().toInt(), 85);
        QCOMPARE(value->maximumValue().toInt(), 130);

        act(harness, "settingsScale", QAccessibleActionInterface::increaseAction());
        QCOMPARE(spinValue(harness), 105);
        QCOMPARE(dirtyText(harness), unsaved);
        act(harness, "settingsScale", QAccessibleActionInterface::decreaseAction());
        QCOMPARE(dirtyText(harness), saved);
        value->setCurrentValue(120);
        QCOMPARE(dirtyText(harness), unsaved);

        QAccessibleInterface *reduced = accessible(harness, "settingsReduced");
        act(harness, "settingsReduced", QAccessibleActionInterface::toggleAction());
        QVERIFY(reduced->state().checked);

        harness.click(scrollIntoView(harness.item("settingsSave")));
        QCOMPARE(harness.provider->model().value("scale").toInt(), 120);
        QCOMPARE(harness.provider->model().value("reduced").toBool(), true);
        QCOMPARE(dirtyText(harness), saved);
        QCOMPARE(harness.warnings(), QStringList());
    }

    // The switches of features the client does not offer stay off and out of the focus
    // chain whatever asks them to change, and tell why they are off.
    void theUnavailableSwitchesStayOff_data()
    {
        const QString adapter = QStringLiteral("این امکانات به آداپتور ویندوز نیاز دارند. بستن "
                                               "پنجره برنامه را می‌بندد.");
        const QString service =
            QStringLiteral("این سیاست‌ها به سرویس دارای پشتیبانی "
                           "مسیریابی مخصوص برنامه‌ها نیاز دارند.");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("start with windows") << "settingsStartWithWindows" << adapter;
        QTest::newRow("tray") << "settingsTray" << adapter;
        QTest::newRow("notifications") << "settingsNotifications" << adapter;
        QTest::newRow("auto connect") << "settingsAutoConnect" << service;
        QTest::newRow("kill switch") << "settingsKillSwitch" << service;
    }

    void theUnavailableSwitchesStayOff()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QmlHarness harness;
        QVERIFY(openSettings(harness));
        QQuickItem *control = harness.item(name);
        QAccessibleInterface *switchControl = accessible(harness, name);
        QVERIFY(!control->isEnabled());
        QVERIFY(!switchControl->state().focusable);
        QCOMPARE(switchControl->text(QAccessible::Description), reason);

        for (const QString &action : {QAccessibleActionInterface::toggleAction(),
                                      QAccessibleActionInterface::pressAction()}) {
            act(harness, name, action);
            QCOMPARE(control->property("checked").toBool(), false);
        }
        harness.click(scrollIntoView(control));
        QCOMPARE(control->property("checked").toBool(), false);
        QCOMPARE(harness.warnings(), QStringList());
    }

    void theHelpDialogClosesWithItsOnlyButton()
    {
        QmlHarness harness;
        QVERIFY(openSettings(harness));
        // The dialog is made when it is first asked for.
        QVERIFY(!harness.find("helpDialog"));
        harness.click(scrollIntoView(harness.item("settingsHelp")));
        QObject *dialog = harness.find("helpDialog");
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("راهنمای توورین"));

        const QList<QQuickItem *> buttons = dialogButtons(dialog);
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->property("label").toString(), QStringLiteral("بستن"));
        harness.click(buttons.first());
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(harness.warnings(), QStringList());
    }
};

QTEST_MAIN(SettingsPageTest)
#include "SettingsPageTest.moc"

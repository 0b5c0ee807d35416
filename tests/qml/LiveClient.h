#pragma once

#include "QmlHarness.h"
#include "provider/EngineFixture.h"

#include <QStringList>

// The interface over a client that really connects: the fake service offers the given nodes
// and grants every profile, CS2 is selected and bound to a launch file, and each connection
// runs the stand-in tunnel engine as a child process. The provider's clock can be set
// through `clock` (the local time until then).
class LiveClient
{
public:
    explicit LiveClient(const QStringList &nodes = {QStringLiteral("n1")});

    // Shows the window, signs in and waits for the offered nodes.
    bool start();
    // Connects to the selected node with an engine that prints `upLine` at once, and waits
    // for the connection.
    bool connect(const QString &upLine);
    // Disconnects and waits until the session has ended.
    bool disconnect();
    // connect() at `start`, disconnect() `seconds` later, dated by the clock.
    bool runSession(const QDateTime &start, int seconds, const QString &upLine);

    int state() const;
    QVariantMap model() const { return harness.provider->model(); }

    // Shows the destination with this index and returns its page.
    QQuickItem *open(int destination);

    QDateTime clock;
    // Declared first: the settings it writes must be in place when the harness builds the
    // provider.
    EngineFixture launch;
    QmlHarness harness;
};

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One status line of the tunnel engine's standard output, a JSON object:
// {"connected":true,"rtt":…,"lossPercent":…} and/or {"error":"…"}. Anything else reads as a
// line that says nothing.
struct EngineStatus
{
    // The error text is shown to the user: longer texts are cut to this many characters.
    static constexpr qsizetype messageLimit = 300;

    std::optional<QString> error;
    bool connected = false;
    qint32 rtt = -1;           // whole milliseconds, else -1
    double lossPercent = -1.0; // any number, else -1

    static EngineStatus parse(const QByteArray &line);
};

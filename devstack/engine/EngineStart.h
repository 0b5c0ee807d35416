#pragma once

#include "policy/TunnelPolicy.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The engine's start line: one compact JSON object with "paths" (the launch files whose
// traffic the tunnel carries) and "wireguard" (the profile text as the service granted it).
// The profile is checked by the client's own rules before anything is sent to the node.
struct EngineStart
{
    QStringList paths;
    TunnelPolicy::Profile profile;

    // Empty on success, else the message for the user.
    static QString parse(const QByteArray &line, EngineStart &start);
};

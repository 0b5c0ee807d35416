#pragma once

#include <QByteArray>
#include <QList>

// The tunnel engine's standard output cut into status lines, with a cap on what is kept: a
// status line is a small JSON object, so a line longer than lineLimit is dropped, and an
// unfinished line that has already grown past it marks the output as overflowed. From then
// on nothing more is kept, whatever the engine writes.
class StatusLines
{
public:
    static constexpr qsizetype lineLimit = 64 * 1024;

    // Adds what was read and returns the lines it completed, without their line feeds.
    QList<QByteArray> take(const QByteArray &output);
    bool overflowed() const { return m_overflowed; }
    // Forgets everything, for the next engine.
    void clear();

private:
    QByteArray m_pending;
    bool m_overflowed = false;
};

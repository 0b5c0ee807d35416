#pragma once

#include <QObject>

class QQuickWindow;

// Gives the memory of an interface part that was deleted back to the system once the window
// has synchronised its next frame, which deletes the part's scene-graph nodes and pictures,
// the last of what it held. The window asks for it after each page it shows.
class MemoryRelease : public QObject
{
    Q_OBJECT

public:
    explicit MemoryRelease(QObject *parent = nullptr);

    // Several calls before the frame come to one release.
    Q_INVOKABLE void afterNextFrame(QQuickWindow *window);

signals:
    void released();

private:
    void release(QQuickWindow *window);

    bool m_pending = false;
};

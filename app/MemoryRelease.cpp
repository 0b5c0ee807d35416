#include "app/MemoryRelease.h"

#include "platform/HeapMemory.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>

MemoryRelease::MemoryRelease(QObject *parent) : QObject(parent) {}

void MemoryRelease::afterNextFrame(QQuickWindow *window)
{
    if (!window || m_pending)
        return;
    m_pending = true;
    const auto releaseFor = [this, shown = QPointer<QQuickWindow>(window)] {
        release(shown);
    };
    // A window that is not shown draws no frame; what was deleted is gone at once.
    if (!window->isExposed()) {
        QMetaObject::invokeMethod(this, releaseFor, Qt::QueuedConnection);
        return;
    }
    // The synchronisation of the next frame deletes the scene-graph nodes of the items that
    // went. Queued: where rendering has a thread of its own, the signal comes from there.
    connect(window, &QQuickWindow::afterSynchronizing, this, releaseFor,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    window->update();
}

void MemoryRelease::release(QQuickWindow *window)
{
    m_pending = false;
    if (window) {
        // Drops the pictures no item shows any more from the image cache.
        window->releaseResources();
        // And the compiled types no object uses any more.
        if (QQmlEngine *engine = qmlEngine(window))
            engine->trimComponentCache();
    }
    platform::releaseFreeHeapMemory();
    emit released();
}

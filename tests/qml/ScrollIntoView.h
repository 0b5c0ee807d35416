#pragma once

#include <QQuickItem>

// Scrolls the page area (the nearest enclosing Flickable) so that the whole item is visible,
// as a user would before clicking it. Returns the item.
inline QQuickItem *scrollIntoView(QQuickItem *item)
{
    QQuickItem *view = item ? item->parentItem() : nullptr;
    while (view && !view->inherits("QQuickFlickable"))
        view = view->parentItem();
    if (!view)
        return item;
    QQuickItem *content = view->property("contentItem").value<QQuickItem *>();
    const QRectF box = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
    const qreal top = view->property("contentY").toReal();
    if (box.top() < top)
        view->setProperty("contentY", box.top());
    else if (box.bottom() > top + view->height())
        view->setProperty("contentY", box.bottom() - view->height());
    return item;
}

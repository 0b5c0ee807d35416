/*
 * Installs an accessibility factory that gives an accessible Qt Quick item the toolkit's own
 * interface, with a state that adds the disabled flag.
 */
#include "app/AccessibleItems.h"

#include <QQuickItem>
#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qquickitem_p.h>

namespace {

class ItemInterface : public QAccessibleQuickItem
{
public:
    explicit ItemInterface(QQuickItem *item) : QAccessibleQuickItem(item) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        // Only sets the flag, so whatever else the toolkit reported stays as it was.
        if (!item()->isEnabled())
            state.disabled = true;
        return state;
    }
};

QAccessibleInterface *itemInterface(const QString &, QObject *object)
{
    QQuickItem *item = qobject_cast<QQuickItem *>(object);
    // Items without accessible properties stay out of the tree, as the toolkit keeps them.
    if (!item || !QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    // Qt's accessibility cache owns the interface and deletes it when the item goes.
    return new ItemInterface(item);
}

} // namespace

namespace AccessibleItems {

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(itemInterface);
}

} // namespace AccessibleItems

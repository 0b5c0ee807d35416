#include "app/DesktopLink.h"

bool DesktopLink::start(const QStringList &)
{
    return true;
}

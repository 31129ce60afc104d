/*
 * Ties a notifier's lifetime to its event dispatcher entry: construction registers it, destruction
 * unregisters it, and real changes of the enabled state are passed on.
 */
#include "vsocketnotifier.h"

#include "veventdispatcher.h"

VSocketNotifier::VSocketNotifier(int fd, Type type, VObject *parent)
    : VObject(parent), m_fd(fd), m_type(type), m_dispatcher(VEventDispatcher::instance())
{
    m_id = m_dispatcher->registerNotifier(this);
}

VSocketNotifier::~VSocketNotifier()
{
    m_dispatcher->unregisterNotifier(m_id);
}

void VSocketNotifier::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    m_dispatcher->updateNotifier(m_id);
}

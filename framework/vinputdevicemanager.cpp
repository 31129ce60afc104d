#include "vinputdevicemanager.h"

#include "vframeworkqueue.h"
#include "vguiapplication_p.h"
#include "vlogging.h"

VInputDeviceManager::VInputDeviceManager(VObject *parent)
    : VObject(parent), d(std::make_unique<VInputDeviceManagerPrivate>())
{
}

VInputDeviceManager::~VInputDeviceManager() = default;

int VInputDeviceManager::deviceCount(DeviceType type) const
{
    return type >= 0 && type < DeviceTypeCount ? d->m_counts[type] : 0;
}

uint32_t VInputDeviceManager::keyboardModifiers() const
{
    return d->m_modifiers;
}

void VInputDeviceManagerPrivate::setDeviceCount(VInputDeviceManager::DeviceType type, int count)
{
    // m_counts has slots 0 to 4; a type of 5 would write past it, so it changes neither the array
    // nor the queue.
    if (type < 0 || type >= VInputDeviceManager::DeviceTypeCount) {
        vWarning("Ignoring a device count for the unknown device type %d", int(type));
        return;
    }
    m_counts[type] = count;
    VFrameworkQueue::appendDeviceCount(type, count);
}

VInputDeviceManager *VGuiApplicationPrivate::inputDeviceManager()
{
    // Never destroyed: plugins may report to it while the process exits.
    static VInputDeviceManager *manager = new VInputDeviceManager;
    return manager;
}

#pragma once
// VInputDeviceManager: the framework's record of input devices and keyboard modifiers.

#include <cstdint>
#include <memory>

#include "vframeworkqueue.h"
#include "vobject.h"

class VInputDeviceManagerPrivate;

class VInputDeviceManager : public VObject {
    V_OBJECT(VInputDeviceManager, VObject)
public:
    enum DeviceType { DeviceTypeUnknown = 0, DeviceTypePointer = 1, DeviceTypeKeyboard = 2, DeviceTypeTouch = 3,
                      DeviceTypeTablet = 4, DeviceTypeCount = 5 };

    explicit VInputDeviceManager(VObject *parent = nullptr);
    ~VInputDeviceManager() override;

    int deviceCount(DeviceType type) const;
    uint32_t keyboardModifiers() const;
    // Records the modifiers and queues the change for the framework's
    // receivers. Inline (below): the translator calls it for nearly every key event.
    void setKeyboardModifiers(uint32_t modifiers);

private:
    friend class VInputDeviceManagerPrivate;
    std::unique_ptr<VInputDeviceManagerPrivate> d;
};

class VInputDeviceManagerPrivate {
public:
    static VInputDeviceManagerPrivate *get(VInputDeviceManager *manager) { return manager->d.get(); }
    // Records the count and queues it for the framework's receivers.
    void setDeviceCount(VInputDeviceManager::DeviceType type, int count);

private:
    friend class VInputDeviceManager;
    int m_counts[VInputDeviceManager::DeviceTypeCount] = {};
    uint32_t m_modifiers = 0;
};

inline void VInputDeviceManager::setKeyboardModifiers(uint32_t modifiers)
{
    d->m_modifiers = modifiers;
    VFrameworkQueue::appendKeyboardModifiers(modifiers);
}

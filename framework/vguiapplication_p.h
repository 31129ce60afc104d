#pragma once
// Private access to the GUI application's services.

class VInputDeviceManager;

class VGuiApplicationPrivate {
public:
    // The process's one input device manager, created on first use.
    static VInputDeviceManager *inputDeviceManager();
};

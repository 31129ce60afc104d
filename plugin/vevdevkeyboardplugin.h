#pragma once
// VEvdevKeyboardPlugin: the module's plugin object, the factory of keyboard managers.

#include "vgenericplugin.h"

class VEvdevKeyboardPlugin : public VGenericPlugin {
    V_OBJECT(VEvdevKeyboardPlugin, VGenericPlugin)
public:
    VEvdevKeyboardPlugin();
    ~VEvdevKeyboardPlugin() override;

    // A new VEvdevKeyboardManager, owned by the caller, for the key
    // "EvdevKeyboard" in any letter case; null for any other key.
    VObject *create(const VString &key, const VString &specification) override;
};

/*
 * Hands the framework's parameter string unparsed to a new parentless manager, whose constructor
 * already attaches the keyboards or starts discovery.
 */
#include "vevdevkeyboardplugin.h"

#include "vevdevkeyboardmanager.h"

VEvdevKeyboardPlugin::VEvdevKeyboardPlugin() : VGenericPlugin(nullptr) {}

VEvdevKeyboardPlugin::~VEvdevKeyboardPlugin() = default;

VObject *VEvdevKeyboardPlugin::create(const VString &key, const VString &specification)
{
    if (!key.equalsIgnoreCase(VString("EvdevKeyboard")))
        return nullptr;
    return new VEvdevKeyboardManager(specification);
}

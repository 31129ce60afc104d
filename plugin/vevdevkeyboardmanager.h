#pragma once
// VEvdevKeyboardManager: owns every attached keyboard of one plugin instance.
//
// The keyboards are the device paths named in the parameter string or, when
// it names none, those a device discovery finds at construction; with the
// element "hotplug" (and no device paths) the discovery also watches for
// keyboards plugged in and out while the manager lives. Each has one
// handler in a table keyed by its path exactly as given (no normalising: two
// spellings of one node are two entries). The number of entries is the
// keyboard count told to the framework. The rest of the parameter string holds
// the manager's own elements (VKeyboardManagerOptions) and the handler options
// (VKeyboardOptions) that every keyboard opens with; the grammar of both is
// VKeyboardParameters.
//
// With "vt" or "vt=PATH" it also holds the VT the application runs on
// (VVtConsole), one for all its keyboards, those attached later included:
// their console switch combinations switch it, and while another VT is on
// screen they post nothing.

#include <memory>
#include <unordered_map>

#include "vkeytranslator.h"
#include "vobject.h"
#include "vstring.h"

class VDeviceDiscovery;
class VDeviceDiscoveryHotplug;
class VEvdevKeyboardHandler;
class VVtConsole;

class VEvdevKeyboardManager : public VObject {
    V_OBJECT(VEvdevKeyboardManager, VObject)
public:
    // specification: the framework's parameter string, replaced as a whole by
    // VESK_NYX_EVDEV_KEYBOARD_PARAMETERS when that is set and not empty.
    explicit VEvdevKeyboardManager(const VString &specification, VObject *parent = nullptr);
    ~VEvdevKeyboardManager() override;

    void attachKeyboard(const VString &deviceNode);
    void detachKeyboard(const VString &deviceNode);
    // A non-empty file is loaded by every handler and becomes the default
    // keymap of later keyboards; an empty one goes back to the keymap of the
    // parameter string, or to the built-in keymap.
    void reloadKeymap(const VString &file);
    void toggleLanguageLock();

    // The handler attached under exactly this path, or null.
    VEvdevKeyboardHandler *keyboard(const VString &deviceNode) const;
    // The VT taken with "vt", or null.
    VVtConsole *console() const { return m_console.get(); }

private:
    // deviceRemoved of a watching discovery: the handler reads what its device
    // still has queued and releases every key it holds, then it is detached.
    void detachUnpluggedKeyboard(const VString &deviceNode);
    // attributesChanged of a watching discovery: a keyboard read without its
    // LEDs may have become writable.
    void keyboardNodeChanged(const VString &deviceNode);
    void reportKeyboardCount() const;
    // The VT's side of a new keyboard: its switch combinations, and away if the VT is.
    void joinConsole(VEvdevKeyboardHandler &handler);
    void switchConsole(VKeyTranslator::KeyAction action);
    void consoleReleased();
    void consoleAcquired();

    VString m_specification;  // the parameter string without its device paths
    // Made before the keyboards and given back after them.
    std::unique_ptr<VVtConsole> m_console;
    std::unordered_map<VString, std::unique_ptr<VEvdevKeyboardHandler>> m_keyboards;
    VDeviceDiscovery *m_discovery = nullptr;  // a child; null with named devices
    VDeviceDiscoveryHotplug *m_watching = nullptr;  // the discovery, when it watches
    VString m_defaultKeymapFile;
};

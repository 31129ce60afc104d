#include "vevdevkeyboardmanager.h"

#include <optional>
#include <string>

#include "vdevicediscovery.h"
#include "vdevicediscoveryhotplug.h"
#include "vdevicepaths.h"
#include "vevdevkeyboardhandler.h"
#include "vguiapplication_p.h"
#include "vinputdevicemanager.h"
#include "vinputlogging.h"
#include "vkeyboardmanagerlines.h"
#include "vkeyboardmanageroptions.h"
#include "vkeyboardoptions.h"
#include "vkeyboardparameters.h"
#include "vlogging.h"
#include "vsystemkeyboard.h"
#include "vvtconsole.h"

namespace {

// The variable's text when it is set and not empty, else the framework's string.
VString chooseParameters(const VString &specification)
{
    if (const std::optional<std::string> replacement = VKeyboardParameters::replacingParameters())
        return VString::fromLocal8Bit(*replacement);
    return specification;
}

} // namespace

VEvdevKeyboardManager::VEvdevKeyboardManager(const VString &specification, VObject *parent) : VObject(parent)
{
    VDevicePaths parameters = takeDevicePaths(chooseParameters(specification));
    m_specification = std::move(parameters.options);
    const VKeyboardManagerOptions options = parseKeyboardManagerOptions(m_specification);

    if (options.vt) {
        // keymap=system may need the console's keymap, which a muted console
        // no longer gives whole.
        if (parseKeyboardOptions(m_specification).keymapFile == SystemKeymapName)
            rememberConsoleKeymap();
        m_console = VVtConsole::take(*options.vt);
        if (m_console) {
            m_console->released.connect(this, &VEvdevKeyboardManager::consoleReleased);
            m_console->acquired.connect(this, &VEvdevKeyboardManager::consoleAcquired);
        }
    }

    for (const VString &devicePath : parameters.devicePaths)
        attachKeyboard(devicePath);
    if (!parameters.devicePaths.empty())
        return;

    vCDebug(inputCategory()) << "evdevkeyboard: Using device discovery";
    const bool hotplug = options.hotplug;
    if (hotplug)
        m_discovery = m_watching = new VDeviceDiscoveryHotplug(VDeviceDiscovery::Device_Keyboard, this);
    else
        m_discovery = VDeviceDiscovery::create(VDeviceDiscovery::Device_Keyboard, this);
    if (!m_discovery)
        return;
    for (const VString &devicePath : m_discovery->scanDevices())
        attachKeyboard(devicePath);
    // After the scan, so that every scanned device is attached once.
    m_discovery->deviceDetected.connect(this, &VEvdevKeyboardManager::attachKeyboard);
    if (m_watching) {
        m_watching->deviceRemoved.connect(this, &VEvdevKeyboardManager::detachUnpluggedKeyboard);
        m_watching->attributesChanged.connect(this, &VEvdevKeyboardManager::keyboardNodeChanged);
    } else {
        m_discovery->deviceRemoved.connect(this, &VEvdevKeyboardManager::detachKeyboard);
    }
}

VEvdevKeyboardManager::~VEvdevKeyboardManager()
{
    // Handlers go first, each restoring the built-in keymap and closing its
    // device, then the VT is given back; the discovery goes with the children
    // afterwards. No count is told.
    m_keyboards.clear();
    m_console.reset();
}

void VEvdevKeyboardManager::attachKeyboard(const VString &node)
{
    // A copy: the caller's text may be the key of the entry replaced below.
    const VString deviceNode = node;
    vCDebug(inputCategory()) << VKeyboardManagerLines::Adding << deviceNode;

    // A path attached again: its earlier handler goes before the device is
    // opened anew, so that it neither reads beside the new one unseen nor
    // holds a grab that the new one asks for.
    bool replaced = false;
    if (auto earlier = m_keyboards.find(deviceNode); earlier != m_keyboards.end()) {
        std::unique_ptr<VEvdevKeyboardHandler> handler = std::move(earlier->second);
        m_keyboards.erase(earlier);
        handler.reset();
        replaced = true;
    }

    int openError = 0;
    std::unique_ptr<VEvdevKeyboardHandler> handler =
        VEvdevKeyboardHandler::openKeyboard(deviceNode, m_specification, m_defaultKeymapFile, &openError);
    if (!handler) {
        const std::string path = deviceNode.toLocal8Bit();
        vWarning(VKeyboardManagerLines::AttachFailedFormat, path.c_str());
        if (replaced)
            reportKeyboardCount();
        // A watching discovery tries the node again when it may open.
        if (m_watching)
            m_watching->deviceNotTaken(deviceNode, openError);
        return;
    }
    if (m_console)
        joinConsole(*handler);
    m_keyboards.emplace(deviceNode, std::move(handler));
    reportKeyboardCount();
}

void VEvdevKeyboardManager::detachKeyboard(const VString &deviceNode)
{
    auto entry = m_keyboards.find(deviceNode);
    if (entry == m_keyboards.end())
        return;
    vCDebug(inputCategory()) << VKeyboardManagerLines::Removing << deviceNode;
    std::unique_ptr<VEvdevKeyboardHandler> handler = std::move(entry->second);
    m_keyboards.erase(entry);
    reportKeyboardCount();
    // The count is told before the handler goes.
    handler.reset();
}

void VEvdevKeyboardManager::detachUnpluggedKeyboard(const VString &deviceNode)
{
    // What the device still holds is read, and the keys still held are
    // released, while the keyboard still counts: a reader that fell behind at
    // the unplug has lost the kernel's releases, and no key may stay down.
    if (VEvdevKeyboardHandler *handler = keyboard(deviceNode))
        handler->finishDevice();
    detachKeyboard(deviceNode);
}

void VEvdevKeyboardManager::keyboardNodeChanged(const VString &deviceNode)
{
    if (VEvdevKeyboardHandler *handler = keyboard(deviceNode); handler && !handler->setsLeds())
        handler->openForLedWrites();
}

void VEvdevKeyboardManager::reloadKeymap(const VString &file)
{
    m_defaultKeymapFile = file;
    if (!file.isEmpty()) {
        for (auto &[path, handler] : m_keyboards)
            handler->loadKeymapFile(file);
        return;
    }
    const VString keymap = parseKeyboardOptions(m_specification).keymapFile;
    for (auto &[path, handler] : m_keyboards) {
        if (keymap.isEmpty())
            handler->restoreBuiltinKeymap();
        else
            handler->loadKeymapFile(keymap);
    }
}

void VEvdevKeyboardManager::toggleLanguageLock()
{
    for (auto &[path, handler] : m_keyboards)
        handler->toggleLanguageLock();
}

VEvdevKeyboardHandler *VEvdevKeyboardManager::keyboard(const VString &deviceNode) const
{
    const auto entry = m_keyboards.find(deviceNode);
    return entry == m_keyboards.end() ? nullptr : entry->second.get();
}

void VEvdevKeyboardManager::joinConsole(VEvdevKeyboardHandler &handler)
{
    handler.consoleSwitchRequested.connect(this, &VEvdevKeyboardManager::switchConsole);
    if (!m_console->isActive())
        handler.leaveConsole();
}

void VEvdevKeyboardManager::switchConsole(VKeyTranslator::KeyAction action)
{
    if (action == VKeyTranslator::ConsolePrevious)
        m_console->activatePrevious();
    else if (action == VKeyTranslator::ConsoleNext)
        m_console->activateNext();
    else
        m_console->activate(int(action - VKeyTranslator::ConsoleSwitch) + 1);  // ConsoleSwitch + 0 is VT 1
}

void VEvdevKeyboardManager::consoleReleased()
{
    for (auto &[path, handler] : m_keyboards)
        handler->leaveConsole();
}

void VEvdevKeyboardManager::consoleAcquired()
{
    for (auto &[path, handler] : m_keyboards)
        handler->returnToConsole();
}

void VEvdevKeyboardManager::reportKeyboardCount() const
{
    VInputDeviceManagerPrivate::get(VGuiApplicationPrivate::inputDeviceManager())
        ->setDeviceCount(VInputDeviceManager::DeviceTypeKeyboard, static_cast<int>(m_keyboards.size()));
}

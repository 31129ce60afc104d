#include "vevdevkeyboardhandler.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "vfd.h"
#include "vinputlogging.h"
#include "vkeyboardhandlerlines.h"
#include "vkeymapfile.h"
#include "vkeymapname.h"
#include "vlogging.h"
#include "vsocketnotifier.h"

static_assert(sizeof(input_event) == 24, "the handler reads 24-byte event records");

namespace {

using Lock = VKeyState::Lock;

struct LedSwitch {
    int led;
    bool on;
};

// The type, code and value of an event record, as they lie in it.
struct RecordFields {
    uint16_t type;
    uint16_t code;
    int32_t value;
};
static_assert(offsetof(input_event, code) == offsetof(input_event, type) + 2
              && offsetof(input_event, value) == offsetof(input_event, type) + 4
              && sizeof(input_event) == offsetof(input_event, type) + sizeof(RecordFields));

// The LED that a lock change switches; led -1 for actions that are not lock changes.
constexpr LedSwitch ledSwitchFor(VKeyTranslator::KeyAction action)
{
    switch (action) {
    case VKeyTranslator::CapsOff: return {LED_CAPSL, false};
    case VKeyTranslator::CapsOn: return {LED_CAPSL, true};
    case VKeyTranslator::NumOff: return {LED_NUML, false};
    case VKeyTranslator::NumOn: return {LED_NUML, true};
    case VKeyTranslator::ScrollOff: return {LED_SCROLLL, false};
    case VKeyTranslator::ScrollOn: return {LED_SCROLLL, true};
    default: return {-1, false};
    }
}

constexpr bool isConsoleSwitch(VKeyTranslator::KeyAction action)
{
    return action == VKeyTranslator::ConsolePrevious || action == VKeyTranslator::ConsoleNext
        || (action & 0xff000000u) == VKeyTranslator::ConsoleSwitch;
}

} // namespace

VEvdevKeyboardHandler::VEvdevKeyboardHandler(const VString &devicePath, int &fd, bool disableZap,
                                             bool enableCompose, const VString &keymapFile,
                                             std::optional<bool> numLock)
    : VObject(nullptr),
      VKeyTranslator({.noZap = disableZap, .composeEnabled = enableCompose}),
      m_devicePath(devicePath),
      m_fd(fd),
      m_numLock(numLock)
{
    fd = -1;
    const int flags = ::fcntl(m_fd.get(), F_GETFL);
    m_fdWritable = flags < 0 || (flags & O_ACCMODE) != O_RDONLY;

    vCDebug(inputCategory()) << "Create keyboard handler with for device" << m_devicePath;
    setObjectName("LinuxInput Keyboard Handler");

    if (keymapFile.isEmpty() || !loadKeymapFile(keymapFile))
        restoreBuiltinKeymap();

    m_notifier = new VSocketNotifier(m_fd.get(), VSocketNotifier::Read, this);
    m_notifier->activated.connect(this, &VEvdevKeyboardHandler::readEvents);
}

VEvdevKeyboardHandler::~VEvdevKeyboardHandler()
{
    // Going away leaves Num Lock as the user left it.
    m_numLock.reset();
    restoreBuiltinKeymap();
    // The notifier must not watch a closed (and perhaps reused) descriptor.
    delete m_notifier;
    m_notifier = nullptr;
    closeDevice();
}

void VEvdevKeyboardHandler::closeDevice()
{
    m_fd.reset();
    m_ledFd.reset();
}

int VEvdevKeyboardHandler::ledDescriptor() const
{
    if (!m_fd.isValid())
        return -1;
    return m_fdWritable ? m_fd.get() : m_ledFd.get();
}

bool VEvdevKeyboardHandler::openForLedWrites()
{
    if (!m_fd.isValid() || setsLeds())
        return setsLeds();
    const std::string localPath = m_devicePath.toLocal8Bit();
    VFd writer = VFd::open(localPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (!writer.isValid()) {
        vCDebug(inputCategory()) << "Keyboard device" << m_devicePath
                                 << "still cannot be written:" << std::strerror(errno);
        return false;
    }
    m_ledFd = std::move(writer);
    vCDebug(inputCategory()) << "Keyboard device" << m_devicePath << "can be written now: setting its LEDs";
    showStateOnLeds();
    return true;
}

void VEvdevKeyboardHandler::showStateOnLeds()
{
    const VKeyState::Locks &locks = keyState.locks;
    const std::pair<int, Lock> ledLocks[] = {
        {LED_NUML, Lock::Num}, {LED_CAPSL, Lock::Caps}, {LED_SCROLLL, Lock::Scroll}};
    for (const auto &[led, lock] : ledLocks)
        switchLed(led, led == m_groupLed ? activeGroup() != 0 : locks[lock]);
}

void VEvdevKeyboardHandler::restoreBuiltinKeymap()
{
    vCDebug(inputCategory()) << "Unload current keymap and restore built-in";

    // Point the translator at the built-in tables before the loaded ones go.
    // An LED that showed a group other than the first shows no lock.
    const int litGroupLed = activeGroup() != 0 ? m_groupLed : -1;
    useBuiltinTables();
    m_loadedKeymap.reset();
    m_loadedCompose.reset();
    m_groupNames.clear();
    m_groupLed = -1;

    // The tables start from an idle key state (in the first group) with the
    // two options kept and the locks as the LEDs show them.
    setKeyState({.noZap = keyState.noZap, .composeEnabled = keyState.composeEnabled});
    // A device that has gone is asked nothing: its locks stay off.
    if (!m_fd.isValid())
        return;
    VKeyState::Locks &locks = keyState.locks;
    uint8_t ledBits[2] = {0, 0};
    if (::ioctl(m_fd.get(), EVIOCGLED(sizeof ledBits), ledBits) >= 0) {
        const auto lit = [&](int led) -> bool { return (ledBits[led / 8] >> (led % 8)) & 1; };
        const auto lockOfLed = [&](int led) -> bool & {
            return locks[led == LED_CAPSL ? Lock::Caps : led == LED_NUML ? Lock::Num : Lock::Scroll];
        };
        locks[Lock::Caps] = lit(LED_CAPSL);
        locks[Lock::Num] = lit(LED_NUML);
        locks[Lock::Scroll] = lit(LED_SCROLLL);
        if (litGroupLed >= 0 && lit(litGroupLed)) {
            lockOfLed(litGroupLed) = false;
            switchLed(litGroupLed, false);
        }
        vCDebugF(inputCategory(), "numlock=%d , capslock=%d, scrolllock=%d", int(locks[Lock::Num]),
                 int(locks[Lock::Caps]), int(locks[Lock::Scroll]));
    } else {
        vWarning("evdevkeyboard: Failed to query led states");
        showStateOnLeds();  // the locks are off
    }
    // numlock= decides instead of the LED, and the LED shows it.
    if (m_numLock) {
        locks[Lock::Num] = *m_numLock;
        switchLed(LED_NUML, *m_numLock);
    }
}

bool VEvdevKeyboardHandler::loadKeymapFile(const VString &path)
{
    vCDebug(inputCategory()) << "Loading keymap" << path;

    std::optional<VKeymapFileContents> contents = readKeymap(path);
    if (!contents)
        return false;

    restoreBuiltinKeymap();
    // The tables stay where the reader put them: the handler owns them from here
    // on. Without memory for their index the keyboard stays on the built-in
    // tables, and the load fails (the translator has said why).
    if (!setTables(*contents))
        return false;
    keyState.composeEnabled = true;
    m_loadedKeymap = std::move(contents->keymap);
    m_loadedCompose = std::move(contents->composeTable);
    if (contents->groups.empty())
        return true;
    // The first group is active, and the group LED shows it: dark, whatever lock it showed before.
    for (const VKeymapFileGroup &group : contents->groups)
        m_groupNames.push_back(group.name);
    m_groupLed = contents->groupLed;
    if (m_groupLed >= 0)
        switchLed(m_groupLed, false);
    return true;
}

// Out of line and cold: it runs on lock changes only, and processRecords(),
// which is flattened, would otherwise take it inline.
[[gnu::noinline, gnu::cold]] void VEvdevKeyboardHandler::switchLed(int led, bool on)
{
    vCDebug(inputCategory()) << "switchLed" << led << on;

    input_event event{};
    timeval now{};
    ::gettimeofday(&now, nullptr);
    event.input_event_sec = now.tv_sec;
    event.input_event_usec = now.tv_usec;
    event.type = EV_LED;
    event.code = uint16_t(led);
    event.value = on ? 1 : 0;

    // The result is of no use to anyone: a keyboard without that LED simply stays dark.
    const int fd = ledDescriptor();
    while (fd >= 0 && ::write(fd, &event, sizeof event) < 0 && errno == EINTR) {
    }
}

void VEvdevKeyboardHandler::toggleLanguageLock()
{
    keyState.languageLock = !keyState.languageLock;
}

void VEvdevKeyboardHandler::readEvents()
{
    readOnce();
}

VEvdevKeyboardHandler::ReadOutcome VEvdevKeyboardHandler::readOnce()
{
    // An unfinished record from the last readiness report stays at the start of
    // the buffer; event devices deliver whole records, so this only happens on
    // descriptors that are not quite event devices.
    ReadOutcome outcome = ReadOutcome::Records;
    for (;;) {
        const ssize_t n = ::read(m_fd.get(), m_readBuffer.data() + m_heldBytes, m_readBuffer.size() - m_heldBytes);
        if (n > 0) {
            m_heldBytes += size_t(n);
            if (m_heldBytes % RecordSize == 0)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            outcome = ReadOutcome::Empty;  // nothing more now; the notifier reports the rest
            break;
        }
        m_heldBytes = 0;
        if (n == 0) {
            vWarning("evdevkeyboard: Got EOF from the input device");
            // A descriptor at end of file stays readable; watching it would spin the loop.
            if (m_notifier)
                m_notifier->setEnabled(false);
            return ReadOutcome::Closed;
        }
        const int error = errno;
        vErrnoWarning(error, "evdevkeyboard: Could not read from input device");
        if (error != ENODEV)
            return ReadOutcome::Empty;
        // The device has gone: stop watching it (inside this very activation)
        // and let it go. The kernel sends the releases of held keys before it
        // reports the loss, but a reader that fell behind loses them with the
        // queue, so the keys still held are released here.
        delete m_notifier;
        m_notifier = nullptr;
        closeDevice();
        releaseHeldKeys();
        return ReadOutcome::Closed;
    }

    const size_t whole = m_heldBytes - m_heldBytes % RecordSize;
    if (!m_away) [[likely]]
        processRecords(m_readBuffer.data(), whole / RecordSize);
    if (m_heldBytes != whole) [[unlikely]]  // the unfinished record goes to the start
        std::memmove(m_readBuffer.data(), m_readBuffer.data() + whole, m_heldBytes - whole);
    m_heldBytes -= whole;
    return outcome;
}

// Flattened: handleKeyRecord() is taken inline for every key record; what
// it may call besides translateKey() (switchLed) stays out of line.
[[gnu::flatten]] void VEvdevKeyboardHandler::processRecords(const uint8_t *bytes, size_t count)
{
    // Key records passed over: the rest of a frame whose start the kernel
    // dropped, and, once the key state has been read, the rest of this batch.
    // Reading the state makes the kernel discard the key records still queued;
    // those of this batch after it were read before it and are older than the
    // state, which holds what they did.
    bool passOver = m_skippingDroppedFrame;
    for (size_t i = 0; i < count; ++i) {
        // The time of a record is of no use here: only type, code and value are read.
        RecordFields event;
        std::memcpy(&event, bytes + i * RecordSize + offsetof(input_event, type), sizeof event);
        if (event.type == EV_KEY) {
            if (passOver || (m_hiddenKeysLeft && hiddenUntilPressed(event.code, event.value)))
                continue;
            handleKeyRecord(event.code, event.value);
        } else if (event.type == EV_SYN) {
            // The kernel dropped records for this reader: what follows up to the
            // next SYN_REPORT is the rest of a frame whose start is lost.
            if (event.code == SYN_DROPPED) {
                m_skippingDroppedFrame = passOver = true;
            } else if (event.code == SYN_REPORT && m_skippingDroppedFrame) {
                m_skippingDroppedFrame = false;
                passOver = resynchronise();
            }
        }
    }
}

void VEvdevKeyboardHandler::handleKeyRecord(uint16_t code, int32_t value)
{
    if (value != 0)
        m_keysDown.insert(code);
    else
        m_keysDown.erase(code);
    // One test, as nearly every key asks for nothing.
    const KeyAction action = translateKey(code, value != 0, value == 2);
    if (action != NoAction) [[unlikely]]
        actOn(action);
}

// Out of line and cold, as switchLed(): nearly every key event asks nothing.
[[gnu::noinline, gnu::cold]] void VEvdevKeyboardHandler::actOn(KeyAction action)
{
    if (const LedSwitch change = ledSwitchFor(action); change.led >= 0) {
        // An LED that shows the group shows no lock.
        if (change.led != m_groupLed)
            switchLed(change.led, change.on);
        return;
    }
    if (isConsoleSwitch(action)) {
        consoleSwitchRequested.emit(action);
        return;
    }
    if ((uint32_t(action) & 0xff000000) != GroupChanged)
        return;  // the reboot request is for nobody here
    const uint8_t group = uint8_t(action - GroupChanged);
    if (group < m_groupNames.size())
        vCDebug(inputCategory()) << VKeyboardHandlerLines::LayoutGroupNow << int(group) << m_groupNames[group];
    if (m_groupLed >= 0)
        switchLed(m_groupLed, group != 0);
}

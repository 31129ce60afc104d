#include "vevdevkeyboardhandler.h"

#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "vfd.h"
#include "vinputlogging.h"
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

// Whether an action may be a lock change (the range of Caps, Num and Scroll
// Lock on and off): one test, as nearly every key is none of them.
constexpr bool isLockChange(VKeyTranslator::KeyAction action)
{
    return uint32_t(action) - VKeyTranslator::CapsOff <= VKeyTranslator::ScrollOn - VKeyTranslator::CapsOff;
}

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

} // namespace

VEvdevKeyboardHandler::VEvdevKeyboardHandler(const VString &devicePath, int &fd, bool disableZap,
                                             bool enableCompose, const VString &keymapFile)
    : VObject(nullptr),
      VKeyTranslator({.noZap = disableZap, .composeEnabled = enableCompose}),
      m_devicePath(devicePath),
      m_fd(fd)
{
    fd = -1;

    vCDebug(inputCategory()) << "Create keyboard handler with for device" << m_devicePath;
    setObjectName("LinuxInput Keyboard Handler");

    if (keymapFile.isEmpty() || !loadKeymapFile(keymapFile))
        restoreBuiltinKeymap();

    m_notifier = new VSocketNotifier(m_fd.get(), VSocketNotifier::Read, this);
    m_notifier->activated.connect(this, &VEvdevKeyboardHandler::readEvents);
}

VEvdevKeyboardHandler::~VEvdevKeyboardHandler()
{
    restoreBuiltinKeymap();
    // The notifier must not watch a closed (and perhaps reused) descriptor.
    delete m_notifier;
    m_notifier = nullptr;
    closeDevice();
}

void VEvdevKeyboardHandler::closeDevice()
{
    m_fd.reset();
}

void VEvdevKeyboardHandler::restoreBuiltinKeymap()
{
    vCDebug(inputCategory()) << "Unload current keymap and restore built-in";

    // Point the translator at the built-in tables before the loaded ones go.
    useBuiltinTables();
    m_loadedKeymap.reset();
    m_loadedCompose.reset();

    // The tables start from an idle key state with the two options kept and
    // the locks as the LEDs show them.
    keyState = {.noZap = keyState.noZap, .composeEnabled = keyState.composeEnabled};
    VKeyState::Locks &locks = keyState.locks;
    uint8_t ledBits[2] = {0, 0};
    if (::ioctl(m_fd.get(), EVIOCGLED(sizeof ledBits), ledBits) >= 0) {
        const auto lit = [&](int led) -> bool { return (ledBits[led / 8] >> (led % 8)) & 1; };
        locks[Lock::Caps] = lit(LED_CAPSL);
        locks[Lock::Num] = lit(LED_NUML);
        locks[Lock::Scroll] = lit(LED_SCROLLL);
        vCDebugF(inputCategory(), "numlock=%d , capslock=%d, scrolllock=%d", int(locks[Lock::Num]),
                 int(locks[Lock::Caps]), int(locks[Lock::Scroll]));
    } else {
        vWarning("evdevkeyboard: Failed to query led states");
        switchLed(LED_NUML, false);
        switchLed(LED_CAPSL, false);
        switchLed(LED_SCROLLL, false);
    }
}

bool VEvdevKeyboardHandler::loadKeymapFile(const VString &path)
{
    vCDebug(inputCategory()) << "Loading keymap" << path;

    std::optional<VKeymapFileContents> contents = readKeymapFile(keymapFileFor(path));
    if (!contents)
        return false;

    restoreBuiltinKeymap();
    m_loadedKeymap = std::move(contents->keymap);
    m_loadedCompose = std::move(contents->composeTable);
    keyState.composeEnabled = true;
    setTables(m_loadedKeymap.get(), int32_t(contents->keymapCount), m_loadedCompose.get(),
              m_loadedCompose ? int32_t(contents->composeCount) : 0);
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
    while (::write(m_fd.get(), &event, sizeof event) < 0 && errno == EINTR) {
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
    for (size_t i = 0; i < count; ++i) {
        // The time of a record is of no use here: only type, code and value are read.
        RecordFields event;
        std::memcpy(&event, bytes + i * RecordSize + offsetof(input_event, type), sizeof event);
        if (event.type == EV_KEY) {
            if (m_skippingDroppedFrame || (m_resyncMarksLeft && alreadyPostedByResync(event.code, event.value)))
                continue;
            handleKeyRecord(event.code, event.value);
        } else if (event.type == EV_SYN) {
            // The kernel dropped records for this reader: what follows up to the
            // next SYN_REPORT is the rest of a frame whose start is lost.
            if (event.code == SYN_DROPPED) {
                m_skippingDroppedFrame = true;
            } else if (event.code == SYN_REPORT && m_skippingDroppedFrame) {
                m_skippingDroppedFrame = false;
                resynchronise();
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
    const KeyAction action = translateKey(code, value != 0, value == 2);
    if (isLockChange(action)) [[unlikely]] {
        if (const LedSwitch change = ledSwitchFor(action); change.led >= 0)
            switchLed(change.led, change.on);
    }
}

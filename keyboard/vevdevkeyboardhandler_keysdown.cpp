// The keys a handler has seen down: released when the device goes, and
// brought back in step with the device after the kernel dropped events.

#include "vevdevkeyboardhandler.h"

#include <linux/input.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "vinputlogging.h"
#include "vlogging.h"

namespace {

// Records one drain may take: far more than the kernel queues for one reader
// (64 records for a keyboard), and a bound for a descriptor whose writer never stops.
constexpr int MaxDrainReads = 64;

} // namespace

void VEvdevKeyboardHandler::releaseHeldKeys()
{
    m_hiddenUntilPressed.clear();
    m_hiddenKeysLeft = false;
    m_keysDown.forEach([this](uint16_t code) { handleKeyRecord(code, 0); });
}

void VEvdevKeyboardHandler::finishDevice()
{
    for (int reads = 0; m_fd.isValid() && reads < MaxDrainReads; ++reads)
        if (readOnce() != ReadOutcome::Records)
            break;
    releaseHeldKeys();
}

bool VEvdevKeyboardHandler::resynchronise()
{
    // The kernel answers with the state now and discards the key records still
    // queued for this descriptor: every key record read after this is newer.
    VKeySet::KernelBitmap bits{};
    if (::ioctl(m_fd.get(), EVIOCGKEY(sizeof bits), bits.data()) < 0) {
        // A device that has gone says so at the next read, where it is handled.
        vCDebug(inputCategory()) << "evdevkeyboard: Events were dropped and the key state cannot be read:"
                                 << std::strerror(errno);
        return false;
    }
    const VKeySet down = VKeySet::fromKernelBitmap(bits);

    // Keys released while the records were lost are released now.
    const VKeySet released = m_keysDown.without(down);
    released.forEach([this](uint16_t code) { handleKeyRecord(code, 0); });

    // Keys pressed while the records were lost. Modifiers are pressed, so the
    // keys typed next get them. Character keys are not: typing a character
    // now, after others that were lost, would put it out of order; they stay
    // unposted, with their repeats and release, until pressed again. Keys
    // hidden so before and up now need hiding no more.
    int pressedCount = 0;
    m_hiddenUntilPressed.clear();
    down.without(m_keysDown).forEach([&](uint16_t code) {
        if (isModifierKey(code)) {
            handleKeyRecord(code, 1);
            ++pressedCount;
        } else {
            m_hiddenUntilPressed.insert(code);
        }
    });
    m_hiddenKeysLeft = !m_hiddenUntilPressed.isEmpty();

    vCDebug(inputCategory()) << "evdevkeyboard: Resynchronised after dropped events:"
                             << int(released.count()) + pressedCount << "keys changed";
    return true;
}

bool VEvdevKeyboardHandler::hiddenUntilPressed(uint16_t code, int32_t value)
{
    if (!m_hiddenUntilPressed.contains(code))
        return false;
    // A new press is the user's and goes through; until then the key stays hidden.
    if (value != 2) {
        m_hiddenUntilPressed.erase(code);
        m_hiddenKeysLeft = !m_hiddenUntilPressed.isEmpty();
    }
    return value != 1;
}

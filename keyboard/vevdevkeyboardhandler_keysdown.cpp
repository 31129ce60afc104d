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
    m_pressedByResync.clear();
    m_hiddenUntilPressed.clear();
    noteResyncMarks();
    m_keysDown.forEach([this](uint16_t code) { handleKeyRecord(code, 0); });
}

void VEvdevKeyboardHandler::finishDevice()
{
    for (int reads = 0; m_fd.isValid() && reads < MaxDrainReads; ++reads)
        if (readOnce() != ReadOutcome::Records)
            break;
    releaseHeldKeys();
}

void VEvdevKeyboardHandler::resynchronise()
{
    VKeySet::KernelBitmap bits{};
    if (::ioctl(m_fd.get(), EVIOCGKEY(sizeof bits), bits.data()) < 0) {
        // A device that has gone says so at the next read, where it is handled.
        vCDebug(inputCategory()) << "evdevkeyboard: Events were dropped and the key state cannot be read:"
                                 << std::strerror(errno);
        return;
    }
    const VKeySet down = VKeySet::fromKernelBitmap(bits);

    // Keys released while the records were lost: released now, and what the
    // kernel may still have queued of them (repeats, the release) is not posted.
    // A press an earlier resynchronisation posted is not waiting in the queue
    // any more: the key's next press is the user's.
    const VKeySet released = m_keysDown.without(down);
    released.forEach([this](uint16_t code) {
        handleKeyRecord(code, 0);
        m_pressedByResync.erase(code);
        m_hiddenUntilPressed.insert(code);
    });

    // Keys pressed while the records were lost. Modifiers are pressed, so the
    // keys typed next get them. Character keys are not: typing a character
    // now, after others that were lost, would put it out of order; they stay
    // unposted, with their repeats and release, until pressed again.
    int pressedCount = 0;
    const VKeySet pressed = down.without(m_keysDown).without(m_hiddenUntilPressed);
    pressed.forEach([&](uint16_t code) {
        if (isModifierKey(code)) {
            handleKeyRecord(code, 1);
            m_pressedByResync.insert(code);
            ++pressedCount;
        } else {
            m_hiddenUntilPressed.insert(code);
        }
    });

    noteResyncMarks();
    vCDebug(inputCategory()) << "evdevkeyboard: Resynchronised after dropped events:"
                             << int(released.count()) + pressedCount << "keys changed";
}

bool VEvdevKeyboardHandler::alreadyPostedByResync(uint16_t code, int32_t value)
{
    bool skip = false;
    if (m_pressedByResync.contains(code)) {
        m_pressedByResync.erase(code);
        skip = value == 1;
    } else if (m_hiddenUntilPressed.contains(code)) {
        // A new press is the user's and goes through; until then the key stays hidden.
        skip = value != 1;
        if (value != 2)
            m_hiddenUntilPressed.erase(code);
    }
    noteResyncMarks();
    return skip;
}

void VEvdevKeyboardHandler::noteResyncMarks()
{
    m_resyncMarksLeft = !(m_pressedByResync.isEmpty() && m_hiddenUntilPressed.isEmpty());
}

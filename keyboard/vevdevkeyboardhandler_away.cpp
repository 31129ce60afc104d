// A keyboard whose VT is switched away from: it lets go of everything while
// away and starts from the device's own key state when the VT is back.

#include "vevdevkeyboardhandler.h"

#include <linux/input.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "vinputlogging.h"
#include "vlogging.h"

void VEvdevKeyboardHandler::leaveConsole()
{
    if (m_away)
        return;
    releaseHeldKeys();
    // A dead key pressed before the switch must not compose with a key typed after it.
    keyState.composeState = VKeyState::ComposeState::Idle;
    keyState.deadUnicode = VKeymap::NoCharacter;
    m_skippingDroppedFrame = false;
    m_away = true;
    // Held, the grab would keep every key from the console of the VT on screen.
    if (m_grab != 0 && m_fd.isValid())
        (void)::ioctl(m_fd.get(), EVIOCGRAB, 0L);
}

void VEvdevKeyboardHandler::returnToConsole()
{
    if (!m_away)
        return;
    m_away = false;
    if (!m_fd.isValid())
        return;
    if (m_grab != 0)
        (void)::ioctl(m_fd.get(), EVIOCGRAB, static_cast<long>(m_grab));

    // The keys held now were pressed on the other VT (the switch back among
    // them). Asking for them also drops the key records still queued, the
    // presses of that switch included, so none of them is posted late.
    m_hiddenUntilPressed.clear();
    VKeySet::KernelBitmap bits{};
    if (::ioctl(m_fd.get(), EVIOCGKEY(sizeof bits), bits.data()) >= 0)
        m_hiddenUntilPressed = VKeySet::fromKernelBitmap(bits);
    else
        vCDebug(inputCategory()) << "evdevkeyboard: The key state cannot be read on the return to the VT:"
                                 << std::strerror(errno);
    m_hiddenKeysLeft = !m_hiddenUntilPressed.isEmpty();

    // The other VT's console drove the LEDs meanwhile.
    showStateOnLeds();
}

#pragma once
// VEvdevKeyboardHandler: one open keyboard event device.
//
// Owns the device's descriptor, the read notifier on it and the tables of a
// loaded keymap file; translates what it reads through VKeyTranslator, whose
// key state (keyState) it sets up and resets whenever it installs tables, and
// keeps the lock LEDs in step with the locks. openKeyboard() reads the options
// of a parameter string (VKeyboardOptions) and opens the device.
//
// It also knows which keys it has seen pressed and not released, so that no
// key stays down in the framework when the device goes or when the kernel
// drops events for a reader that fell behind (EV_SYN/SYN_DROPPED): then the
// handler asks the device for its real key state and posts what changed.
//
// While its VT is on another VT's screen (leaveConsole() to returnToConsole())
// it reads on, so that the kernel's queue does not overflow, and posts nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vfd.h"
#include "vkeymap.h"
#include "vkeyset.h"
#include "vkeytranslator.h"
#include "vobject.h"
#include "vsignal.h"
#include "vstring.h"

class VSocketNotifier;

class VEvdevKeyboardHandler : public VObject, public VKeyTranslator {
    V_OBJECT(VEvdevKeyboardHandler, VObject)
public:
    // Takes over the descriptor in fd and sets fd to -1. numLock, when
    // given, sets Num Lock at every installation instead of the LED.
    VEvdevKeyboardHandler(const VString &devicePath, int &fd, bool disableZap, bool enableCompose,
                          const VString &keymapFile, std::optional<bool> numLock = std::nullopt);
    ~VEvdevKeyboardHandler() override;

    // Opens the device with the options of specification; null when it cannot
    // be opened, with the errno of the failure in *openError when given. A
    // device that may be read but not written is opened for reading alone,
    // with one warning: it works as a keyboard, its LEDs are not set.
    static std::unique_ptr<VEvdevKeyboardHandler> openKeyboard(const VString &devicePath, const VString &specification,
                                                               const VString &defaultKeymapFile,
                                                               int *openError = nullptr);

    // Each installs tables and starts from an idle key state with the locks
    // read from the LEDs; the two options stay, and a loaded file turns compose on.
    void restoreBuiltinKeymap();
    // path is a keymap file or the name of one in the keymap directories (vkeymapname.h).
    bool loadKeymapFile(const VString &path);
    void switchLed(int led, bool on);
    void toggleLanguageLock();

    // Whether LED records reach the device: not while it is open for reading
    // alone (until openForLedWrites), nor once it has gone.
    bool setsLeds() const { return ledDescriptor() >= 0; }
    // For a device open for reading alone: opens it for writing too, and sets
    // its LEDs as the locks stand; true when the LEDs can be set now.
    bool openForLedWrites();

    // The slot of the read notifier.
    void readEvents();

    // Posts the release of every key seen pressed and not released, through
    // the ordinary translation path, so modifiers, compose and locks end as
    // for real releases; none is held afterwards.
    void releaseHeldKeys();
    // Reads and translates what the device still has queued (until nothing is
    // left, or the device has gone), then releases the keys still held: the
    // last thing done with a device that is going away.
    void finishDevice();
    // The keys seen pressed and not released.
    const VKeySet &keysDown() const { return m_keysDown; }

    // The VT the keyboard types into is switched away from: every key held
    // is released (as when the device goes), a pending dead key or compose
    // key is dropped, the grab (grab=) let go so the other VT's console
    // gets the keys, and from then on records are read and posted not.
    void leaveConsole();
    // The VT is back: keys held now (say the Ctrl and Alt of the switch
    // back) stay unposted, with their repeats and release, until pressed
    // again; the grab is taken again and the LEDs show the locks.
    void returnToConsole();
    bool isAway() const { return m_away; }
    // A console switch combination was pressed (ConsoleSwitch plus n,
    // ConsolePrevious, ConsoleNext): for whoever owns the VT to act on.
    VSignal<KeyAction> consoleSwitchRequested;

    const VString &devicePath() const { return m_devicePath; }
    int fd() const { return m_fd.get(); }
    VSocketNotifier *notifier() const { return m_notifier; }

private:
    // One read takes at most this many 24-byte records.
    static constexpr size_t ReadBufferRecords = 32;
    static constexpr size_t RecordSize = 24;

    // What one read did: records taken (perhaps more queued), nothing there, or the device is done.
    enum class ReadOutcome { Records, Empty, Closed };
    ReadOutcome readOnce();
    void processRecords(const uint8_t *bytes, size_t count);
    // One EV_KEY record through translation, keeping keysDown and the LEDs.
    void handleKeyRecord(uint16_t code, int32_t value);
    // What translation asks of the handler: an LED for a lock or a group
    // switch, a console switch passed on.
    void actOn(KeyAction action);
    // After dropped events: posts what changed between the keys seen down and
    // the device's; false when the device's key state could not be read.
    bool resynchronise();
    // Whether a record is of a key hidden until it is pressed again.
    bool hiddenUntilPressed(uint16_t code, int32_t value);
    void closeDevice();
    // Where LED records go: the device's descriptor when it is open for
    // writing, else the one openForLedWrites() opened; -1 for none.
    int ledDescriptor() const;
    // Writes every LED as the key state stands: Num, Caps and Scroll Lock,
    // but the LED of the layout groups shows whether a group other than the
    // first is active.
    void showStateOnLeds();

    VString m_devicePath;
    VFd m_fd;
    bool m_fdWritable = true;  // m_fd was not opened for reading alone
    VFd m_ledFd;               // for LED records, beside a device open for reading alone
    VSocketNotifier *m_notifier = nullptr;
    std::optional<bool> m_numLock;  // the numlock= option
    std::unique_ptr<VKeymap::KeymapEntry[]> m_loadedKeymap;
    std::unique_ptr<VKeymap::ComposeEntry[]> m_loadedCompose;
    // A loaded keymap's layout groups by name, and the LED lit while a group
    // other than the first is active (-1 for none); none for one group.
    std::vector<std::string> m_groupNames;
    int m_groupLed = -1;
    // The read buffer, and the bytes of an unfinished record kept in it between
    // readiness reports (fewer than RecordSize; always at its start between calls).
    std::array<uint8_t, ReadBufferRecords * RecordSize> m_readBuffer{};
    size_t m_heldBytes = 0;

    VKeySet m_keysDown;  // pressed and not released, as posted
    // Between a SYN_DROPPED record and the SYN_REPORT that ends its frame.
    bool m_skippingDroppedFrame = false;
    // Character keys down when the key state was read, not posted then: their
    // repeats and release stay unposted until they are pressed again.
    VKeySet m_hiddenUntilPressed;
    bool m_hiddenKeysLeft = false;  // m_hiddenUntilPressed is not empty

    int32_t m_grab = 0;   // the grab= value the device was opened with
    bool m_away = false;  // between leaveConsole() and returnToConsole()
};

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

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vfd.h"
#include "vkeymap.h"
#include "vkeyset.h"
#include "vkeytranslator.h"
#include "vobject.h"
#include "vstring.h"

class VSocketNotifier;

class VEvdevKeyboardHandler : public VObject, public VKeyTranslator {
    V_OBJECT(VEvdevKeyboardHandler, VObject)
public:
    // Takes over the descriptor in fd and sets fd to -1.
    VEvdevKeyboardHandler(const VString &devicePath, int &fd, bool disableZap, bool enableCompose,
                          const VString &keymapFile);
    ~VEvdevKeyboardHandler() override;

    // Opens the device with the options of specification; null when it cannot be opened.
    static std::unique_ptr<VEvdevKeyboardHandler> openKeyboard(const VString &devicePath, const VString &specification,
                                                               const VString &defaultKeymapFile);

    // Each installs tables and starts from an idle key state with the locks
    // read from the LEDs; the two options stay, and a loaded file turns compose on.
    void restoreBuiltinKeymap();
    // path is a keymap file or the name of one in the keymap directories (vkeymapname.h).
    bool loadKeymapFile(const VString &path);
    void switchLed(int led, bool on);
    void toggleLanguageLock();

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
    // What a key's action asks of the device: an LED for a lock or a group switch.
    void actOn(KeyAction action);
    // After dropped events: posts what changed between the keys seen down and the device's.
    void resynchronise();
    // Whether a record repeats what the last resynchronisation already posted.
    bool alreadyPostedByResync(uint16_t code, int32_t value);
    // Sets m_resyncMarksLeft from the two sets of marks.
    void noteResyncMarks();
    void closeDevice();

    VString m_devicePath;
    VFd m_fd;
    VSocketNotifier *m_notifier = nullptr;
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
    // The kernel's records queued after a resynchronisation may repeat what it
    // posted: the next press of a modifier it pressed is not posted again, and
    // keys it released, or saw down without posting them (character keys),
    // are hidden with their repeats and release until they are pressed again.
    VKeySet m_pressedByResync;
    VKeySet m_hiddenUntilPressed;
    bool m_resyncMarksLeft = false;  // either set above is not empty
};

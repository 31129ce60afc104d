#pragma once
// VEvdevKeyboardHandler: one open keyboard event device.
//
// Owns the device's descriptor, the read notifier on it and the tables of a
// loaded keymap file; translates what it reads through VKeyTranslator, whose
// key state (keyState) it sets up and resets whenever it installs tables, and
// keeps the lock LEDs in step with the locks. openKeyboard() reads the options
// of a parameter string (VKeyboardOptions) and opens the device.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "vkeymap.h"
#include "vfd.h"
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

    const VString &devicePath() const { return m_devicePath; }
    int fd() const { return m_fd.get(); }
    VSocketNotifier *notifier() const { return m_notifier; }

private:
    // One read takes at most this many 24-byte records.
    static constexpr size_t ReadBufferRecords = 32;
    static constexpr size_t RecordSize = 24;

    void processRecords(const uint8_t *bytes, size_t count);
    void closeDevice();

    VString m_devicePath;
    VFd m_fd;
    VSocketNotifier *m_notifier = nullptr;
    std::unique_ptr<VKeymap::KeymapEntry[]> m_loadedKeymap;
    std::unique_ptr<VKeymap::ComposeEntry[]> m_loadedCompose;
    // The read buffer, and the bytes of an unfinished record kept in it between
    // readiness reports (fewer than RecordSize; always at its start between calls).
    std::array<uint8_t, ReadBufferRecords * RecordSize> m_readBuffer{};
    size_t m_heldBytes = 0;
};

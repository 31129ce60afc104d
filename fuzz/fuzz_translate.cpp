// libFuzzer target: a keymap file and a stream of key events for the translator.
//
// Input layout:
//   the keymap file   as long as its header says (16, the groups' header of
//                     version 2, 12 per keymap record, 6 per compose record),
//                     or the whole input when shorter
//   one state byte    bit 0 compose, 1 no zap, 2 language lock, 3 Caps Lock,
//                     4 Num Lock, 5 Scroll Lock, 6 and 7 the locked layout group
//   key events        3 bytes each: key code (16 bits, little-endian) and the
//                     event value (0 release, 1 press, 2 auto-repeat, others press)
// When the file is refused the translator keeps the built-in tables, as the
// keyboard handler does. The file goes through readKeymapFile() on an
// anonymous in-memory file, as in fuzz_keymapfile.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_framework_queue.h"
#include "fuzz_input_file.h"
#include "fuzz_keymap_prefix.h"
#include "vcoreapplication.h"
#include "vframeworkqueue.h"
#include "vkeymapfile.h"
#include "vkeytranslator.h"
#include "vlogging.h"

namespace {

constexpr size_t EventSize = 3;
// Key events between two hand-overs of the framework queue.
constexpr size_t EventsPerFlush = 32;

// Reads every key event handed to the framework, so that a bad text shows;
// handed over in batches, told one by one.
class ReadingReceiver : public VFrameworkReceiver {
public:
    ReadingReceiver() : VFrameworkReceiver(Delivery::Batches) {}
    void keyEvent(const VKeyEventRecord &event) override
    {
        sum += uint32_t(event.key) + event.modifiers + event.nativeScanCode + uint32_t(event.text.size());
        for (const char16_t unit : event.text.utf16())
            sum += unit;
    }
    uint32_t sum = 0;
};

// Where the sum goes, so that reading the events is not optimised away.
volatile uint32_t eventSum;

bool isKnownAction(VKeyTranslator::KeyAction action)
{
    switch (action) {
    case VKeyTranslator::NoAction:
    case VKeyTranslator::CapsOff:
    case VKeyTranslator::CapsOn:
    case VKeyTranslator::NumOff:
    case VKeyTranslator::NumOn:
    case VKeyTranslator::ScrollOff:
    case VKeyTranslator::ScrollOn:
    case VKeyTranslator::RebootRequest:
    case VKeyTranslator::ConsolePrevious:
    case VKeyTranslator::ConsoleNext:
        return true;
    default:
        return (action >= VKeyTranslator::ConsoleSwitch && action <= VKeyTranslator::ConsoleSwitch + 127)
            || (action >= VKeyTranslator::GroupChanged && action < VKeyTranslator::GroupChanged + VKeymap::MaxGroups);
    }
}

bool isKnownComposeState(VKeyState::ComposeState state)
{
    switch (state) {
    case VKeyState::ComposeState::Idle:
    case VKeyState::ComposeState::DeadKeyPending:
    case VKeyState::ComposeState::ComposeKeyPressed:
        return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const FuzzInputFile input;
    static ReadingReceiver receiver;
    static const VFrameworkQueue::Registration registration(&receiver);

    const size_t fileSize = keymapFileSize(data, size);
    if (!input.fill(data, fileSize))
        std::abort();
    const auto contents = readKeymapFile(input.path);

    VKeyTranslator translator;
    if (contents)
        translator.setTables(*contents);

    size_t pos = fileSize;
    if (pos < size) {
        const uint8_t bits = data[pos++];
        const auto bit = [bits](int n) { return ((bits >> n) & 1) != 0; };
        VKeyState::Locks locks;
        for (const VKeyState::Lock lock : {VKeyState::Lock::Caps, VKeyState::Lock::Num, VKeyState::Lock::Scroll})
            locks[lock] = bit(3 + int(lock));
        translator.setKeyState({
            .locks = locks,
            .languageLock = bit(2),
            .noZap = bit(1),
            .composeEnabled = bit(0),
            .lockedGroup = uint8_t(bits >> 6),
        });
    }

    for (size_t events = 0; pos + EventSize <= size; pos += EventSize) {
        const uint16_t keycode = uint16_t(data[pos] | data[pos + 1] << 8);
        const uint8_t value = data[pos + 2];
        const VKeyTranslator::KeyAction action = translator.translateKey(keycode, value != 0, value == 2);
        if (!isKnownAction(action) || !isKnownComposeState(translator.keyState.composeState)
            || translator.activeGroup() >= translator.groupCount()
            || translator.keyState.heldSwitchCount > VKeyState::MaxHeldSwitches)
            __builtin_trap();
        if (VCoreApplication::quitPending() || ++events % EventsPerFlush == 0)
            consumeQueue();
    }
    consumeQueue();
    eventSum = receiver.sum;
    return 0;
}

// libFuzzer target: a keyboard handler reading an event stream from a pipe
// that stands in for its device (fuzz_event_device.h), with a keymap file.
//
// Input layout:
//   one option byte   bit 0 disable-zap, 1 enable-compose, 2 a keymap file follows,
//                     3-5 Caps, Num and Scroll Lock lit, 6 the LED query fails
//   the keymap file   when bit 2 is set: as long as its header says, as in fuzz_translate
//   the stream        items, each led by a tag byte:
//     1nnnnnnn        n + 1 raw bytes written into the pipe (partial records, any field)
//     0L111111        the handler reads what is waiting
//     0Ltttttt        a record of type t (below 63): code (16 bits, little-endian) and
//                     value (8 bits, signed) follow; L: lost, as when the kernel drops
//                     a reader's queue (the device's key state has it, the reader never)
// Every record written passes the device too.
//
// Checked, besides what the sanitizers catch:
//   - a stream without SYN_DROPPED is posted exactly as a translator alone
//     posts its key records, however the bytes were cut, and the keys the
//     handler holds down are those whose last record pressed them;
//   - then every key goes up while the reader is behind (SYN_DROPPED, then a
//     SYN_REPORT, the device holding nothing): no key is held afterwards and,
//     with the built-in tables, none is held in the framework's view and no
//     modifier either (with compose off: a dead key pressed twice is posted
//     without its release by design);
//   - a press of every key the stream named gets through after that (no
//     mark a resynchronisation left behind swallows it), and their releases too.

#include <linux/input.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "fuzz_event_device.h"
#include "fuzz_framework_queue.h"
#include "fuzz_input_file.h"
#include "fuzz_keymap_prefix.h"
#include "vcoreapplication.h"
#include "vevdevkeyboardhandler.h"
#include "vframeworkqueue.h"
#include "vguiapplication_p.h"
#include "vinputdevicemanager.h"
#include "vkeymapfile.h"
#include "vkeyset.h"
#include "vnamespace.h"

namespace {

constexpr size_t RecordSize = sizeof(input_event);
constexpr uint8_t DeliverType = 0x3f;
// Keys pressed together by the last check, at most.
constexpr size_t ProbeKeys = 64;

struct PostedKey {
    int type;
    int key;
    uint32_t modifiers;
    uint32_t scanCode;
    VString text;
    bool autorepeat;
    friend bool operator==(const PostedKey &, const PostedKey &) = default;
};

// What the framework is told, kept; handed over in batches, told one by one.
class Recorder : public VFrameworkReceiver {
public:
    Recorder() : VFrameworkReceiver(Delivery::Batches) {}
    void keyEvent(const VKeyEventRecord &event) override
    {
        keys.push_back({event.type, event.key, event.modifiers, event.nativeScanCode, event.text, event.autorepeat});
    }
    std::vector<PostedKey> keys;
};

input_event record(uint16_t type, uint16_t code, int32_t value)
{
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

// The keyboard handler on the device, and everything that reached either.
class Session {
public:
    Session(FuzzEventDevice &device, VEvdevKeyboardHandler &handler) : m_device(device), m_handler(handler) {}

    // Writes bytes into the pipe; the device sees each record once it is whole.
    void write(const void *bytes, size_t size)
    {
        const auto *at = static_cast<const uint8_t *>(bytes);
        if (m_unread + size > FuzzEventDevice::WriteLimit)
            deliver();
        m_device.write(at, size);
        m_unread += size;
        m_written.insert(m_written.end(), at, at + size);
        while (m_passed + RecordSize <= m_written.size()) {
            const input_event whole = recordAt(m_passed);
            m_device.pass(whole);
            m_droppedSeen = m_droppedSeen || (whole.type == EV_SYN && whole.code == SYN_DROPPED);
            if (whole.type == EV_KEY)
                noteKey(whole.code);
            m_passed += RecordSize;
        }
    }
    void write(const input_event &event) { write(&event, sizeof event); }
    // A record the device saw and the reader never gets.
    void lose(const input_event &event)
    {
        m_device.pass(event);
        if (event.type == EV_KEY)
            noteKey(event.code);
    }

    // The handler reads everything waiting, as its notifier would have it do.
    void deliver()
    {
        while (m_device.readable())
            m_handler.readEvents();
        m_unread = 0;
        consumeQueue();
    }

    // Completes a record cut short, so that what follows is read record by record.
    void completeRecord()
    {
        const size_t cut = m_written.size() % RecordSize;
        if (cut != 0) {
            const std::vector<uint8_t> zeros(RecordSize - cut, 0);
            write(zeros.data(), zeros.size());
        }
    }

    std::vector<input_event> writtenRecords() const
    {
        std::vector<input_event> records;
        for (size_t at = 0; at + RecordSize <= m_written.size(); at += RecordSize)
            records.push_back(recordAt(at));
        return records;
    }
    bool droppedSeen() const { return m_droppedSeen; }
    // The key codes the stream named, the first ProbeKeys of them.
    const VKeySet &namedKeys() const { return m_named; }

private:
    input_event recordAt(size_t at) const
    {
        input_event event;
        std::memcpy(&event, m_written.data() + at, sizeof event);
        return event;
    }
    void noteKey(uint16_t code)
    {
        if (code < VKeySet::CodeCount && !m_named.contains(code) && m_named.count() < ProbeKeys)
            m_named.insert(code);
    }

    FuzzEventDevice &m_device;
    VEvdevKeyboardHandler &m_handler;
    std::vector<uint8_t> m_written;
    size_t m_passed = 0;  // bytes of whole records the device has seen
    size_t m_unread = 0;  // written since the handler last read everything
    bool m_droppedSeen = false;
    VKeySet m_named;
};

// The keys whose last record pressed them (an auto-repeat counts as pressed).
VKeySet lastPressed(const std::vector<input_event> &records)
{
    VKeySet down;
    for (const input_event &event : records) {
        if (event.type != EV_KEY)
            continue;
        if (event.value != 0)
            down.insert(event.code);
        else
            down.erase(event.code);
    }
    return down;
}

// What a translator alone posts for the key records, starting from state,
// with the tables of the keymap file the handler loaded (its groups too), or
// with the handler's own when it loaded none.
std::vector<PostedKey> translatedAlone(const VEvdevKeyboardHandler &handler, const VString &keymapPath,
                                       const VKeyState &state, const std::vector<input_event> &records,
                                       Recorder &recorder)
{
    VKeyTranslator translator;
    const std::optional<VKeymapFileContents> loaded =
        handler.keymap() != &VKeymap::builtinKeymap[0] ? readKeymapFile(keymapPath) : std::nullopt;
    if (loaded)
        translator.setTables(*loaded);
    else
        translator.setTables(handler.keymap(), handler.keymapSize(), handler.composeTable(),
                             handler.composeTableSize());
    translator.setKeyState(state);
    recorder.keys.clear();
    for (const input_event &event : records) {
        if (event.type == EV_KEY)
            translator.translateKey(event.code, event.value != 0, event.value == 2);
        if (VCoreApplication::quitPending())
            consumeQueue();
    }
    consumeQueue();
    return recorder.keys;
}

// Whether some scan code's last event in the framework's view is a press.
bool frameworkHoldsAKey(const std::vector<PostedKey> &keys)
{
    std::map<uint32_t, bool> held;
    for (const PostedKey &key : keys)
        held[key.scanCode] = key.type == VEventType::KeyPress;
    for (const auto &[scanCode, down] : held)
        if (down)
            return true;
    return false;
}

void check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const FuzzInputFile keymapFile;
    static Recorder recorder;
    static const VFrameworkQueue::Registration registration(&recorder);
    if (size == 0)
        return 0;

    const uint8_t options = data[0];
    size_t pos = 1;
    VString keymapPath;
    if (options & 4) {
        const size_t fileSize = keymapFileSize(data + pos, size - pos);
        if (!keymapFile.fill(data + pos, fileSize))
            std::abort();
        keymapPath = keymapFile.path;
        pos += fileSize;
    }
    const std::optional<uint8_t> leds =
        options & 64 ? std::nullopt
                     : std::optional<uint8_t>(uint8_t((options >> 3 & 1) << LED_CAPSL | (options >> 4 & 1) << LED_NUML |
                                                      (options >> 5 & 1) << LED_SCROLLL));

    FuzzEventDevice device(leds);
    int readEnd = device.takeReadEnd();
    auto handler = std::make_unique<VEvdevKeyboardHandler>("/dev/input/event0", readEnd, options & 1, options & 2,
                                                          keymapPath);
    const VKeyState startState = handler->keyState;
    const bool builtinTables = handler->keymap() == &VKeymap::builtinKeymap[0];
    // The framework's view starts empty for every input, whatever the last one left.
    VInputDeviceManager *framework = VGuiApplicationPrivate::inputDeviceManager();
    framework->setKeyboardModifiers(0);
    consumeQueue();
    recorder.keys.clear();

    Session session(device, *handler);
    while (pos < size) {
        const uint8_t tag = data[pos++];
        if (tag & 0x80) {
            const size_t count = std::min<size_t>((tag & 0x7f) + 1, size - pos);
            session.write(data + pos, count);
            pos += count;
            continue;
        }
        const uint8_t type = tag & 0x3f;
        if (type == DeliverType) {
            session.deliver();
            continue;
        }
        if (pos + 3 > size)
            break;
        const input_event event = record(type, uint16_t(data[pos] | data[pos + 1] << 8), int8_t(data[pos + 2]));
        pos += 3;
        if (tag & 0x40)
            session.lose(event);
        else
            session.write(event);
    }
    session.deliver();

    if (!session.droppedSeen()) {
        const std::vector<input_event> records = session.writtenRecords();
        check(handler->keysDown() == lastPressed(records));
        const std::vector<PostedKey> posted = recorder.keys;
        const uint32_t toldModifiers = framework->keyboardModifiers();
        check(translatedAlone(*handler, keymapPath, startState, records, recorder) == posted);
        // The framework's view goes on from what the handler told it.
        recorder.keys = posted;
        framework->setKeyboardModifiers(toldModifiers);
        consumeQueue();
    }

    // Every key goes up while the reader is behind.
    session.completeRecord();
    device.releaseAll();
    session.write(record(EV_SYN, SYN_DROPPED, 0));
    session.write(record(EV_SYN, SYN_REPORT, 0));
    session.deliver();
    check(handler->keysDown().isEmpty());
    const bool frameworkChecked = builtinTables && !handler->keyState.composeEnabled;
    if (builtinTables)
        check(handler->keyState.modifierState == 0);
    if (frameworkChecked)
        check(!frameworkHoldsAKey(recorder.keys) && framework->keyboardModifiers() == 0);

    // Every key the stream named, and two that take part in most typing, pressed together.
    VKeySet probe = session.namedKeys();
    probe.insert(KEY_A);
    probe.insert(KEY_LEFTSHIFT);
    for (const int32_t value : {1, 0}) {
        probe.forEach([&](uint16_t code) { session.write(record(EV_KEY, code, value)); });
        session.write(record(EV_SYN, SYN_REPORT, 0));
        session.deliver();
        check(handler->keysDown() == (value ? probe : VKeySet{}));
    }
    if (frameworkChecked)
        check(!frameworkHoldsAKey(recorder.keys) && framework->keyboardModifiers() == 0);

    handler.reset();
    consumeQueue();
    return 0;
}

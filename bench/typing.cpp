/*
 * Turns sample sentences into key records and times their way through the two translators.
 * TypingStream appends the records, and typingRecords() builds the stream once and keeps it for
 * every later caller. Each driver runs one untimed pass before its timed loop. On our side a
 * receiver is registered before that pass, because translatePassVesk() flushes the framework's
 * queue as it goes.
 */
#include "typing.h"

#include <linux/input-event-codes.h>

#include <optional>
#include <string_view>
#include <utility>

#include "allocation_counter.h"
#include "us_layout.h"
#include "vkeytranslator.h"

namespace {

// Collects key records in the order a keyboard would send them. Each method releases every key it
// presses, and those that tap a lock key tap it again at the end, so calls can follow one another
// in any order.
class TypingStream {
public:
    void tap(uint16_t code)
    {
        m_records.push_back({code, 1});
        m_records.push_back({code, 0});
    }
    void hold(uint16_t code, int repeats)
    {
        // The press acts once by itself, so a key held with 4 repeats acts five times.
        m_records.push_back({code, 1});
        for (int i = 0; i < repeats; ++i)
            m_records.push_back({code, 2});
        m_records.push_back({code, 0});
    }
    void type(char c)
    {
        const std::optional<KeyForCharacter> key = usKeyFor(c);
        // A character without a key on the US layout adds no records and does not advance
        // m_shifts.
        if (!key)
            return;
        // Typists alternate the two Shift keys.
        const uint16_t shift = (m_shifts++ % 2) ? KEY_RIGHTSHIFT : KEY_LEFTSHIFT;
        if (key->shift)
            m_records.push_back({shift, 1});
        tap(uint16_t(key->code));
        if (key->shift)
            m_records.push_back({shift, 0});
    }
    void type(std::string_view text)
    {
        for (char c : text)
            type(c);
    }
    void withControl(std::string_view letters)
    {
        m_records.push_back({KEY_LEFTCTRL, 1});
        // Each letter must have a key, since the result is used unchecked; whether it needs Shift
        // is ignored.
        for (char c : letters)
            tap(uint16_t(usKeyFor(c)->code));
        m_records.push_back({KEY_LEFTCTRL, 0});
    }
    void capsLockWord(std::string_view word)
    {
        tap(KEY_CAPSLOCK);
        type(word);
        tap(KEY_CAPSLOCK);
    }
    void keypadNumber(std::string_view digits)
    {
        static constexpr uint16_t keypad[] = {KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
                                              KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};
        tap(KEY_NUMLOCK);
        // Takes only digits and the point: any other character would index outside the table.
        for (char d : digits)
            tap(d == '.' ? KEY_KPDOT : keypad[d - '0']);
        tap(KEY_KPENTER);
        tap(KEY_NUMLOCK);
    }
    size_t size() const { return m_records.size(); }
    // Leaves the stream without its records, so it is the last call made on it.
    std::vector<KeyRecord> take() { return std::move(m_records); }

private:
    std::vector<KeyRecord> m_records;
    // Counts every typed character that has a key, shifted or not; an even count picks the left
    // Shift, an odd one the right.
    unsigned m_shifts = 0;
};

} // namespace

const std::vector<KeyRecord> &typingRecords()
{
    static const std::vector<KeyRecord> records = [] {
        static constexpr std::string_view sentences[] = {
            "The quick brown fox jumps over the lazy dog.",
            "Pack my box with five dozen liquor jugs!",
            "In 1969, Apollo 11 landed on the Moon; it was July 20.",
            "Email me at alice@example.com (or call 555-0199).",
            "Is it 3:45 PM? Yes, and the total is $27.50 & rising.",
            "Use \"quotes\", [brackets], {braces} and a_b = c + d / e * f.",
            "Hello, World! About 42% of #tags aren't useful ~ really.",
            "She said: 'Meet me at 8, near the old Mill Road bridge.'",
            "Version 2.3.1 fixes bug #4711 | see the notes <here>.",
            "We shipped 1,024 units to Oslo, Lima and Cape Town in May.",
        };
        TypingStream stream;
        // The size is checked only between sentences, so the stream ends on a whole sentence,
        // somewhat past 12,000 records.
        for (int n = 0; stream.size() < 12000; ++n) {
            const std::string_view sentence = sentences[n % std::size(sentences)];
            int words = 0;
            for (char c : sentence) {
                stream.type(c);
                // Only spaces advance words, so the typo comes after the 3rd space, the 10th and
                // so on: in the first sentence, right after "brown ".
                if (c == ' ' && ++words % 7 == 3) {
                    stream.type('x');  // a typo, taken back
                    stream.tap(KEY_BACKSPACE);
                }
            }
            // The differing periods mix the extras over the sentences. Round 9, for example, gets
            // the shortcuts (9 % 3 is 0), the Caps Lock word (9 % 4 is 1) and the held Backspace
            // (9 % 6 is 3).
            if (n % 3 == 0)
                stream.withControl("as");
            if (n % 4 == 1)
                stream.capsLockWord(" nasa ");
            if (n % 5 == 2)
                stream.keypadNumber("1234.5");
            if (n % 6 == 3) {
                stream.type(" ooops");
                stream.hold(KEY_BACKSPACE, 4);  // five characters gone
                stream.hold(KEY_KP4, 3);        // the cursor walks left on the keypad
            }
            if (n % 8 == 5)
                stream.hold(KEY_E, 6);
            stream.tap(KEY_ENTER);
        }
        return stream.take();
    }();
    return records;
}

constexpr size_t FlushInterval = 64;

__attribute__((noinline)) void translatePassVesk(VKeyTranslator &translator, const std::vector<KeyRecord> &records)
{
    for (size_t i = 0; i < records.size(); ++i) {
        const KeyRecord &record = records[i];
        // An auto-repeat (value 2) is passed as pressed and repeating, a press (1) as pressed
        // only.
        benchmark::DoNotOptimize(translator.translateKey(record.code, record.value != 0, record.value == 2));
        if (i % FlushInterval == FlushInterval - 1)
            VFrameworkQueue::flush();
    }
    // Delivers the events after the last full 64, so that none wait in the queue for the next
    // pass.
    VFrameworkQueue::flush();
}

__attribute__((noinline)) uint64_t translatePassXkb(xkb_state *state, const std::vector<KeyRecord> &records)
{
    uint64_t sink = 0;
    for (const KeyRecord &record : records)
        sink += xkbKeyEvent(state, record.code, record.value);
    return sink;
}

void reportPerEvent(benchmark::State &state, size_t events)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(events));
    // The invariant rate is events times iterations over the time, and kInvert makes it seconds
    // per event: 12,000 events over 1,000 iterations in 0.6 s are 20 million per second, shown as
    // 50 ns.
    state.counters["per_event"] =
        benchmark::Counter(double(events), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["events_per_pass"] = double(events);
}

void translateWithVesk(benchmark::State &state, VKeyTranslator &translator)
{
    const std::vector<KeyRecord> &records = typingRecords();
    CountingReceiver receiver;
    // Declared after the receiver, so it is destroyed first and never outlives what it points to.
    const VFrameworkQueue::Registration registration(&receiver);
    translatePassVesk(translator, records);  // the queue grows to its steady size here

    const AllocationCounter allocations;
    for (auto _ : state)
        translatePassVesk(translator, records);
    // Read before the counters are filled in, because adding entries to their map allocates too.
    const uint64_t allocated = allocations.count();

    reportPerEvent(state, records.size());
    state.counters["allocs_per_event"] = double(allocated) / (double(state.iterations()) * double(records.size()));
    benchmark::DoNotOptimize(receiver.textUnits);
}

XkbClient::XkbClient(const char *layout)
{
    context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {"evdev", "pc105", layout, "", ""};
    // A failed step leaves null for the next one, so checking state alone covers all three.
    keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    state = keymap ? xkb_state_new(keymap) : nullptr;
}

XkbClient::~XkbClient()
{
    // The unref functions accept null, so a client whose set-up stopped half way is released the
    // same way.
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
}

void translateWithXkbLayout(benchmark::State &state, const char *layout)
{
    const std::vector<KeyRecord> &records = typingRecords();
    const XkbClient xkb(layout);
    if (!xkb.state) {
        state.SkipWithError("could not compile the layout with libxkbcommon");
        return;
    }
    translatePassXkb(xkb.state, records);
    for (auto _ : state)
        benchmark::DoNotOptimize(translatePassXkb(xkb.state, records));
    reportPerEvent(state, records.size());
}

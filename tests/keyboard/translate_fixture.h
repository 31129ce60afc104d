#pragma once
// Key sequences for the translator, written as table rows {code, value, expected}.
//
// Each row feeds one key record (value 1 press, 0 release, 2 auto-repeat) to a
// translator and checks the action that comes back and the one key event (or
// none) that reaches the framework.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "recording_receiver.h"
#include "vframeworkqueue.h"
#include "vkeytranslator.h"
#include "vnamespace.h"

namespace translate_test {

using ComposeState = VKeyState::ComposeState;
using Lock = VKeyState::Lock;

inline constexpr char16_t NoText = 0xffff;
// A code that names no key, so the built-in keymap has no record for it.
inline constexpr uint16_t UnmappedKey = 84;
inline constexpr uint32_t Shift = Vt::ShiftModifier;
inline constexpr uint32_t Control = Vt::ControlModifier;
inline constexpr uint32_t Alt = Vt::AltModifier;
inline constexpr uint32_t Keypad = Vt::KeypadModifier;

// The key event a row expects, or none.
struct Posted {
    uint32_t key = 0;
    uint32_t modifiers = 0;
    char16_t text = NoText;
};

struct Row {
    uint16_t code;
    int value;  // 1 press, 0 release, 2 auto-repeat
    std::optional<Posted> posted;
    VKeyTranslator::KeyAction action = VKeyTranslator::NoAction;
};

inline std::optional<Posted> nothing() { return std::nullopt; }
inline std::optional<Posted> posts(uint32_t key, uint32_t modifiers = 0, char16_t text = NoText)
{
    return Posted{key, modifiers, text};
}

inline std::string describeText(const VString &text)
{
    if (text.isEmpty())
        return "none";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", unsigned(text.at(0)));
    return text.size() == 1 ? buffer : std::string(buffer) + "...";
}

inline std::string describeText(char16_t text)
{
    return text == NoText ? "none" : describeText(VString::fromChar(text));
}

class TranslatorTest : public ::testing::Test {
protected:
    TranslatorTest() { VFrameworkQueue::discard(); }
    ~TranslatorTest() override { VFrameworkQueue::discard(); }

    // Feeds the rows in order and checks each one; the message names the row.
    void run(const std::vector<Row> &rows)
    {
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row &row = rows[i];
            SCOPED_TRACE("row " + std::to_string(i) + ": code " + std::to_string(row.code) + " value " +
                         std::to_string(row.value));
            receiver.clear();
            const auto action = translator.translateKey(row.code, row.value != 0, row.value == 2);
            RecordingReceiver::flush();
            EXPECT_EQ(uint32_t(action), uint32_t(row.action)) << std::hex << "action 0x" << uint32_t(action);
            const std::vector<VKeyEventRecord> events = receiver.keyEvents();
            if (!row.posted) {
                EXPECT_TRUE(events.empty()) << "posted key 0x" << std::hex << events.front().key;
                continue;
            }
            ASSERT_EQ(events.size(), 1u);
            const VKeyEventRecord &event = events.front();
            EXPECT_EQ(event.type, row.value != 0 ? VEventType::KeyPress : VEventType::KeyRelease);
            EXPECT_EQ(uint32_t(event.key), row.posted->key) << std::hex << "key 0x" << uint32_t(event.key);
            EXPECT_EQ(event.modifiers, row.posted->modifiers) << std::hex << "modifiers 0x" << event.modifiers;
            EXPECT_EQ(describeText(event.text), describeText(row.posted->text));
            EXPECT_EQ(event.autorepeat, row.value == 2);
            EXPECT_EQ(event.window, nullptr);
            EXPECT_EQ(event.nativeScanCode, uint32_t(row.code) + 8);
            EXPECT_EQ(event.nativeVirtualKey, 0u);
            EXPECT_EQ(event.nativeModifiers, event.modifiers);
            EXPECT_EQ(event.count, 1);
            EXPECT_TRUE(event.tryShortcut);
        }
    }

    VKeyTranslator translator;
    RecordingReceiver receiver;
};

} // namespace translate_test

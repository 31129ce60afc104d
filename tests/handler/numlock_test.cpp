// numlock=: Num Lock and its LED set at every installation, instead of being
// read from the LED; without the option the LED decides, as always.

#include <linux/input.h>

#include <optional>
#include <ostream>

#include "handler_fixture.h"

namespace {

using Lock = VKeyState::Lock;

struct NumLockCase {
    const char *name;
    // These LEDs are what the handler would take its lock state from; a case with a numlock= value
    // must reach the same end whether or not LED_NUML is listed here.
    std::vector<uint16_t> lit;  // the LEDs lit as the keyboard is attached
    const char *parameters;
    bool numLock;                    // Num Lock after the attach
    // std::nullopt and false are different expectations: std::nullopt wants an empty list of
    // writes, while false wants one record {EV_LED, LED_NUML, 0}.
    std::optional<bool> ledWritten;  // the one LED record written; none: nothing written
};

void PrintTo(const NumLockCase &c, std::ostream *out)
{
    *out << c.name;
}

// "on_with_the_led_lit" expects a write although the LED already shows the wanted state, so the
// option writes unconditionally and not only on a difference. Values are matched exactly: "yes"
// and "ON" leave the decision to the LED.
const NumLockCase numLockCases[] = {
    {"on_turns_the_dark_led_on", {}, "numlock=on", true, true},
    {"off_turns_the_lit_led_off", {LED_NUML}, "numlock=off", false, false},
    {"on_with_the_led_lit", {LED_NUML}, "numlock=on", true, true},
    {"later_element_wins", {}, "numlock=on:numlock=off", false, false},
    {"without_it_the_led_decides", {LED_NUML}, "", true, std::nullopt},
    {"another_value_is_as_without_it", {LED_NUML}, "numlock=yes", true, std::nullopt},
    {"upper_case_is_another_value", {}, "numlock=ON", false, std::nullopt},
};

class NumLockTest : public HandlerTest, public ::testing::WithParamInterface<NumLockCase> {};

}  // namespace

TEST_P(NumLockTest, OptionDecidesNumLockAndItsLed)
{
    const NumLockCase &c = GetParam();
    // The LEDs have to be set before openKeyboard, which reads them while it builds the handler.
    keyboard.setLitLeds(c.lit);
    auto handler = VEvdevKeyboardHandler::openKeyboard(VString(keyboard.path()), VString(c.parameters), {});
    ASSERT_NE(handler, nullptr);

    EXPECT_EQ(handler->keyState.locks[Lock::Num], c.numLock);
    std::vector<EmulatedRecord> written;
    if (c.ledWritten)
        written.push_back({EV_LED, LED_NUML, *c.ledWritten ? 1 : 0});
    // The whole list is compared, so a record for Caps Lock or Scroll Lock would fail the case
    // too.
    EXPECT_EQ(keyboard.writtenRecords(), written);
    EXPECT_EQ(keyboard.isLit(LED_NUML), c.numLock);
}

INSTANTIATE_TEST_SUITE_P(Options, NumLockTest, ::testing::ValuesIn(numLockCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HandlerTest, NumLockOptionComesBackAtEveryInstallation)
{
    const std::string keymap = writeKeymap("kbd.vmap", smallKeymap(), smallCompose());
    auto handler = VEvdevKeyboardHandler::openKeyboard(VString(keyboard.path()), VString("numlock=on"), {});
    ASSERT_NE(handler, nullptr);
    keyboard.key(KEY_NUMLOCK, 1);
    keyboard.key(KEY_NUMLOCK, 0);
    // Keys are handled in the event loop, so the toggle is waited for; otherwise the installation
    // below could run before it and prove nothing.
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return !handler->keyState.locks[Lock::Num]; }));
    ASSERT_FALSE(keyboard.isLit(LED_NUML)) << "the user turned it off";

    ASSERT_TRUE(handler->loadKeymapFile(VString(keymap)));
    EXPECT_TRUE(handler->keyState.locks[Lock::Num]);
    EXPECT_TRUE(keyboard.isLit(LED_NUML));

    // With the LED dark, a handler that read it would come up with Num Lock off; only the
    // remembered option can give true here.
    keyboard.setLitLeds({});
    handler->restoreBuiltinKeymap();
    EXPECT_TRUE(handler->keyState.locks[Lock::Num]);
    EXPECT_TRUE(keyboard.isLit(LED_NUML));
}

TEST_F(HandlerTest, NumLockIsLeftAsItIsWhenTheHandlerGoes)
{
    auto handler = VEvdevKeyboardHandler::openKeyboard(VString(keyboard.path()), VString("numlock=on"), {});
    ASSERT_NE(handler, nullptr);
    keyboard.key(KEY_NUMLOCK, 1);
    keyboard.key(KEY_NUMLOCK, 0);
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return !handler->keyState.locks[Lock::Num]; }));
    // Drops the records of the opening and of the toggle, so that what is checked below can only
    // come from the destruction.
    keyboard.clearWritten();

    handler.reset();
    EXPECT_TRUE(keyboard.writtenRecords().empty());
    EXPECT_FALSE(keyboard.isLit(LED_NUML));
}

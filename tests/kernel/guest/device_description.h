#pragma once
// What a uinput device created by a case reports to the kernel.
//
// The kernel drops records for codes a device does not advertise, so a case
// lists every key it types; without EV_REP the kernel never repeats a key.

#include <string>
#include <vector>

struct DeviceDescription {
    std::string name;
    std::vector<int> keys;     // EV_KEY codes, keys and buttons
    std::vector<int> leds;     // EV_LED codes
    std::vector<int> relAxes;  // EV_REL codes
    bool autorepeat = false;   // EV_REP: the kernel repeats held keys
    bool scanCodes = false;    // EV_MSC/MSC_SCAN: frames may carry the scan code, as a USB keyboard's do

    // A full keyboard: letters, digits, punctuation, modifiers, locks,
    // keypad, Backspace; the Num, Caps and Scroll LEDs. Without EV_REP:
    // a key held while the guest is slow (modifiers across several strokes)
    // must not gain repeats a case did not ask for.
    static DeviceDescription keyboard(std::string name);
    // The same with EV_REP: the kernel repeats held keys.
    static DeviceDescription repeatingKeyboard(std::string name);
    // keyboard() with MSC_SCAN, for frames as a USB keyboard sends them.
    static DeviceDescription scanningKeyboard(std::string name);
    // A two-button mouse with relative axes: no Q key, so no keyboard.
    static DeviceDescription mouse(std::string name);
};

#pragma once
// Steps of the hotplug cases: keyview started with `hotplug` and no keyboard,
// uinput keyboards plugged in while it watches, typed on and unplugged.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "keyview_process.h"
#include "uinput_device.h"

struct CaseContext;
class CaseReport;

// keyview with `-plugin evdevkeyboard:hotplug` (and this limit of open
// descriptors, if given), once it writes that it waits for a keyboard;
// throws CaseCannotStart (reported) otherwise.
std::unique_ptr<KeyviewProcess> startWaitingKeyview(CaseContext &context,
                                                    std::optional<unsigned> descriptorLimit = std::nullopt);

struct PluggedKeyboard {
    std::unique_ptr<UinputDevice> device;  // null when it was not attached (reported)
    // From the start of creating the device to its event node being there, to
    // keyview's count line, and to the line of its first key, typed as soon as
    // the count line came.
    std::chrono::microseconds toNode{};
    std::chrono::microseconds toAttached{};
    std::chrono::microseconds toFirstKey{};
};

// Creates a uinput keyboard while keyview watches, waits for the count line
// with `count` keyboards, then types `letter` (a lower-case letter) and
// compares the lines.
PluggedKeyboard plugInAndType(CaseContext &context, KeyviewProcess &keyview, const std::string &name, char letter,
                              int count);

// Holds Shift on the keyboard, unplugs it (UI_DEV_DESTROY) and checks that
// the release of Shift is posted once, before the count line with
// `countAfter`, and that keyview lets go of the node. With stopped, keyview is
// stopped (SIGSTOP) across the unplug: the kernel's own release is lost then.
void unplugWithShiftHeld(CaseContext &context, KeyviewProcess &keyview, UinputDevice &keyboard, bool stopped,
                         int countAfter);

// Waits until keyview has written `lines` deviceCount lines in all.
bool waitForCountLines(KeyviewProcess &keyview, size_t lines);
// The count of the last deviceCount line, -1 when there is none.
int64_t lastCount(const KeyviewProcess &keyview);

// Whether keyview holds a descriptor on the node (also one deleted since).
bool holdsNode(const KeyviewProcess &keyview, const std::string &node);

// Milliseconds with one decimal, for notes.
std::string millisecondsText(std::chrono::microseconds time);

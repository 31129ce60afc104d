#pragma once
// A keyboard on an emulated event node, a handler on it, and a place for
// keymap files; shared by the handler tests, with the helpers they use.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulated_devices.h"
#include "log_capture.h"
#include "open_descriptors.h"
#include "recording_receiver.h"
#include "temp_dir.h"
#include "vevdevkeyboardhandler.h"
#include "vkeymap.h"

class HandlerTest : public ::testing::Test {
protected:
    HandlerTest() : keyboard(testbed.addDevice("input/event0")) {}

    // Opens the node as openKeyboard does and hands the descriptor to a new handler.
    std::unique_ptr<VEvdevKeyboardHandler> makeHandler(const VString &keymapFile = {}, bool disableZap = false,
                                                       bool enableCompose = false);
    // Writes a keymap file of the given records; returns its path.
    std::string writeKeymap(const std::string &name, const std::vector<VKeymap::KeymapEntry> &keymap,
                            const std::vector<VKeymap::ComposeEntry> &compose);

    EmulatedTestbed testbed;
    EmulatedDevice &keyboard;
    TempDir temp;
};

// A small keymap: A and B, plain and shifted, and Left Shift.
const std::vector<VKeymap::KeymapEntry> &smallKeymap();
const std::vector<VKeymap::ComposeEntry> &smallCompose();

// The text with every "@" in it replaced by path: case tables name a file
// that only the running test makes.
std::string substitute(std::string text, const std::string &path);

#pragma once
// A keyboard on an emulated event node, a handler on it, and a place for
// keymap files; shared by the handler tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulated_keyboard.h"
#include "log_capture.h"
#include "recording_receiver.h"
#include "vevdevkeyboardhandler.h"
#include "vkeymap.h"

// A temporary directory, removed with its files.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string path(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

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

// What the descriptor fd is open on (the link in /proc/self/fd), empty when it is not open.
std::string descriptorTarget(int fd);
// How many descriptors of this process are open on target (a path as the links show it).
// (umockdev's own thread opens and closes descriptors at any time, so totals say nothing.)
int descriptorsOpenOn(const std::string &target);
// Whether fd names an open descriptor.
bool isOpenDescriptor(int fd);

// A small keymap: A and B, plain and shifted, and Left Shift.
const std::vector<VKeymap::KeymapEntry> &smallKeymap();
const std::vector<VKeymap::ComposeEntry> &smallCompose();

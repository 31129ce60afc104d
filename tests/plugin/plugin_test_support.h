#pragma once
// Shared by the plugin tests: the module of the build tree, environment
// variables set for one test, and emulated devices other than keyboards.

#include <optional>
#include <string>

#include "emulated_keyboard.h"

// The module as built, in <build plugin dir>/generic/.
std::string builtModulePath();

// Points the framework's loader at the build tree's plugin directory.
void searchBuiltPlugins();

// Sets (or, with nothing, unsets) a variable; the old state comes back afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, std::optional<std::string> value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

// How many descriptors of this process are open on the emulated node at
// path ("/dev/input/event0"); umockdev itself reports no closes.
int descriptorsOpenOnNode(const std::string &path);

// Puts a socket in place of the emulated node at path, so that opening it
// fails from now on (ENXIO), as a node whose device went away.
void makeNodeUnopenable(const std::string &path);

// A mouse: REL_X, REL_Y and the mouse buttons, no Q key.
EmulatedDeviceDescription mouseDescription();

// A temporary directory, removed with its files.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory &) = delete;
    TemporaryDirectory &operator=(const TemporaryDirectory &) = delete;
    const std::string &path() const { return m_path; }
    std::string path(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

/*
 * Turns a command's keymap argument into a file path, runs the command on it and explains on
 * stderr what was chosen or what went wrong. A path goes to the command as it is, the system name
 * goes through the configured layout, and other names go through the keymap directories. The
 * status returned is the command's own, except where system yields no file.
 */
#include "keymap_argument.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "command.h"
#include "shown_text.h"
#include "venvironment.h"
#include "vkeymapname.h"
#include "vkeymapname_search.h"
#include "vsystemkeyboard.h"

namespace {

// The keymap file of keymap=system, as the plugin finds it from the system's
// configuration; none, after saying why and what would make one.
std::optional<std::string> systemKeymapFile()
{
    const std::string root = vgetenv(SystemRootVariable).value_or(std::string());
    const std::optional<VSystemLayout> layout = configuredSystemLayout(root);
    if (!layout) {
        std::cerr << "vmaptool: system: no configuration file names a layout, so keymap=system takes the "
                     "console's keymap; 'vmaptool from-console -o console.vmap' writes it as a file\n";
        return std::nullopt;
    }
    const std::optional<std::string> name = keymapNameForLayout(*layout);
    const VString file = name ? keymapFileFor(VString::fromLocal8Bit(*name)) : VString();
    // A result equal to the name itself means that no file was found for it; runOnKeymap tells a
    // resolved name from an unknown one in the same way.
    if (!name || file == VString::fromLocal8Bit(*name)) {
        std::cerr << "vmaptool: system: " << shownText(layout->source) << " names the layout "
                  << quotedText(layout->layout) << ", and no keymap of it is found; 'vmaptool from-xkb "
                  << fromXkbArguments(*layout) << " -o FILE.vmap' makes one\n";
        return std::nullopt;
    }
    std::cerr << "vmaptool: system is " << *name << " (the layout of " << shownText(layout->source)
              << "): " << shownText(file.toLocal8Bit()) << '\n';
    return file.toLocal8Bit();
}

// After the reader's warning, which names the file only: why it cannot be
// opened (a directory or another file that is no regular file it names itself).
void explainUnopenable(const std::string &path)
{
    // Opened only to learn the reason from errno. O_NONBLOCK keeps the open from waiting for a
    // writer when the path is a FIFO. If it succeeds, the command failed for another reason and
    // nothing is added.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    std::cerr << "vmaptool: " << shownText(path) << ": " << std::strerror(errno) << '\n';
}

} // namespace

int runOnKeymap(const char *argument, const std::function<int(const char *path)> &command)
{
    const VString value = localPath(argument);
    if (!isKeymapName(value)) {
        const int status = command(argument);
        if (status != 0)
            explainUnopenable(argument);
        return status;
    }
    // Tested before the directories are searched, so this name is not looked up there as it
    // stands.
    if (value == SystemKeymapName) {
        const std::optional<std::string> file = systemKeymapFile();
        return file ? command(file->c_str()) : 1;
    }
    const std::string file = keymapFileFor(value).toLocal8Bit();
    if (file != argument) {
        std::cerr << "vmaptool: " << shownText(argument) << " is " << shownText(file) << '\n';
        return command(file.c_str());
    }
    // The command still runs on the unresolved name, so its own warning comes before the
    // explanation and its status is the one returned.
    const int status = command(argument);
    for (const std::string &line : explainUnknownKeymapName(argument))
        std::cerr << "vmaptool: " << shownText(argument) << ": " << line << '\n';
    return status;
}

// The console's keymap as the oracle of vmaptool from-console and
// keymap=system: for each layout a console keymap (made on the host from the
// XKB layout, loaded here with busybox's loadkmap) types on a virtual console
// in Unicode mode, and the same keys typed through the plugin with the keymap
// that from-console imports (and, for one layout, with keymap=system, which
// imports it in the plugin) must give the same text, outside what from-console
// lists as beyond the format.
//
// Every stroke is followed by a space, so that a dead key composes with it
// (the accent alone, on the console as in the plugin) and never with the next
// stroke.

#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "case_context.h"
#include "case_report.h"
#include "device_description.h"
#include "session.h"
#include "uinput_device.h"
#include "vfd.h"
#include "vlinuxkeynames.h"

namespace {

using Chord = std::vector<int>;          // keys pressed in order, released in reverse
using ChordStroke = std::vector<Chord>;  // chords, then a space (session.h has a Stroke of its own)

// The typing keys of the main block.
const int mainBlock[] = {
    KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8,
    KEY_9, KEY_0, KEY_MINUS, KEY_EQUAL, KEY_Q, KEY_W, KEY_E, KEY_R,
    KEY_T, KEY_Y, KEY_U, KEY_I, KEY_O, KEY_P, KEY_LEFTBRACE, KEY_RIGHTBRACE,
    KEY_A, KEY_S, KEY_D, KEY_F, KEY_G, KEY_H, KEY_J, KEY_K,
    KEY_L, KEY_SEMICOLON, KEY_APOSTROPHE, KEY_GRAVE, KEY_BACKSLASH, KEY_Z, KEY_X, KEY_C,
    KEY_V, KEY_B, KEY_N, KEY_M, KEY_COMMA, KEY_DOT, KEY_SLASH, KEY_102ND,
    KEY_SPACE,
};

struct Layout {
    const char *name;
    std::vector<ChordStroke> composing;  // dead keys with a character they compose with
    bool alsoSystem = false;             // typed with keymap=system too
};

const Layout layouts[] = {
    {"de",
     {{{KEY_GRAVE}, {KEY_E}}, {{KEY_EQUAL}, {KEY_A}}, {{KEY_LEFTSHIFT, KEY_EQUAL}, {KEY_LEFTSHIFT, KEY_E}}},
     true},
    {"fr", {{{KEY_LEFTBRACE}, {KEY_E}}, {{KEY_LEFTSHIFT, KEY_LEFTBRACE}, {KEY_I}}}},
    {"ru", {}},
    {"us", {}},
};

// The keys of the from-console limit that begins with what: "N × what (KEY_A KEY_B)".
std::set<int> limitKeys(const std::string &summary, const std::string &what)
{
    std::set<int> keys;
    const size_t at = summary.find(what + " (");
    if (at == std::string::npos)
        return keys;
    const size_t start = at + what.size() + 2;
    const std::string list = summary.substr(start, summary.find(')', start) - start);
    size_t from = 0;
    while (from < list.size()) {
        const size_t space = list.find(' ', from);
        if (const std::optional<uint16_t> key = linuxKeyCode(list.substr(from, space - from)))
            keys.insert(*key);
        from = space == std::string::npos ? list.size() : space + 1;
    }
    return keys;
}

// Every key of the main block on its four levels, then with Caps Lock on the
// plain and Shift levels, then the layout's compositions; without the keys
// whose levels or Caps Lock from-console lists.
std::vector<ChordStroke> strokesFor(const Layout &layout, const std::string &summary)
{
    const std::set<int> unexpressed = limitKeys(summary, "levels that no order of records types");
    const std::set<int> capsOther = limitKeys(summary, "Caps Lock doing other than swapping a pair of Shift levels");
    std::vector<ChordStroke> strokes;
    for (const int key : mainBlock) {
        if (unexpressed.count(key))
            continue;
        for (const Chord &modifiers :
             {Chord{}, Chord{KEY_LEFTSHIFT}, Chord{KEY_RIGHTALT}, Chord{KEY_LEFTSHIFT, KEY_RIGHTALT}}) {
            Chord chord = modifiers;
            chord.push_back(key);
            strokes.push_back({chord});
        }
    }
    strokes.push_back({{KEY_CAPSLOCK}});
    for (const int key : mainBlock) {
        if (unexpressed.count(key) || capsOther.count(key))
            continue;
        strokes.push_back({{key}});
        strokes.push_back({{KEY_LEFTSHIFT, key}});
    }
    strokes.push_back({{KEY_CAPSLOCK}});
    strokes.insert(strokes.end(), layout.composing.begin(), layout.composing.end());
    return strokes;
}

void play(UinputDevice &keyboard, const ChordStroke &stroke)
{
    for (const Chord &chord : stroke) {
        for (const int key : chord)
            keyboard.key(key, 1);
        for (auto key = chord.rbegin(); key != chord.rend(); ++key)
            keyboard.key(*key, 0);
    }
    keyboard.tap(KEY_SPACE);
}

// The second virtual console in Unicode mode, in front and raw, so that what
// is typed arrives in its input queue byte for byte.
class UnicodeConsole {
public:
    explicit UnicodeConsole(CaseReport &report) : m_fd(vOpenRetrying("/dev/tty2", O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        termios raw{};
        m_ready = report.expect(m_fd.isValid(), "/dev/tty2 opens") &&
                  report.expect(::ioctl(m_fd.get(), KDSKBMODE, K_UNICODE) == 0, "tty2 goes into Unicode mode") &&
                  report.expect(::ioctl(m_fd.get(), VT_ACTIVATE, 2) == 0 && ::ioctl(m_fd.get(), VT_WAITACTIVE, 2) == 0,
                                "tty2 comes to the front") &&
                  report.expect(::tcgetattr(m_fd.get(), &raw) == 0, "tty2 has terminal settings");
        if (!m_ready)
            return;
        ::cfmakeraw(&raw);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        m_ready = report.expect(::tcsetattr(m_fd.get(), TCSANOW, &raw) == 0, "tty2 turns raw");
    }
    ~UnicodeConsole()
    {
        if (m_fd.isValid()) {
            (void)::ioctl(m_fd.get(), KDSKBMODE, K_OFF);
            (void)::ioctl(m_fd.get(), VT_ACTIVATE, 1);
        }
    }
    UnicodeConsole(const UnicodeConsole &) = delete;
    UnicodeConsole &operator=(const UnicodeConsole &) = delete;

    bool ready() const { return m_ready; }
    void discardInput() { (void)::tcflush(m_fd.get(), TCIFLUSH); }

    // What arrives until nothing more comes for quietMs.
    std::string readUntilQuiet(int quietMs)
    {
        std::string text;
        pollfd watched{m_fd.get(), POLLIN, 0};
        while (::poll(&watched, 1, quietMs) > 0) {
            char buffer[512];
            const ssize_t n = ::read(m_fd.get(), buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, size_t(n));
        }
        return text;
    }

private:
    VFd m_fd;
    bool m_ready = false;
};

std::string commandOutput(const std::string &command)
{
    std::string output;
    if (FILE *pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

// The text the plugin posts for the strokes (key presses' text), typed one
// stroke at a time: each ends with the release of its space.
std::string typedThroughPlugin(CaseContext &context, UinputDevice &keyboard, const std::string &keymap,
                               const std::vector<ChordStroke> &strokes, const std::string &moreParameters = {})
{
    std::vector<std::string> parameters = {keyboard.node(), "grab=1", "keymap=" + keymap};
    if (!moreParameters.empty())
        parameters.push_back(moreParameters);
    auto keyview = startKeyview(context, pluginArguments(parameters), 1);
    if (!keyview)
        return {};
    constexpr int64_t SpaceScanCode = KEY_SPACE + 8;
    const auto spaceReleases = [&](const std::vector<JsonLine> &lines) {
        size_t count = 0;
        for (const JsonLine &line : lines)
            count += line.isEvent("key") && line.number("type") == 7 && line.number("nativeScanCode") == SpaceScanCode;
        return count;
    };
    size_t expected = 0;
    for (const ChordStroke &stroke : strokes) {
        play(keyboard, stroke);
        for (const Chord &chord : stroke)
            expected += size_t(std::count(chord.begin(), chord.end(), KEY_SPACE));
        ++expected;
        if (!context.report.expect(keyview->waitFor([&](const auto &lines) { return spaceReleases(lines) >= expected; },
                                                    AnswerTimeout),
                                   "keymap=" + keymap + ": keyview posts every stroke"))
            return {};
    }
    std::string text;
    for (const JsonLine &line : keyview->lines()) {
        const std::string quoted = line.value("text");
        if (line.isEvent("key") && line.number("type") == 6 && quoted.size() >= 2)
            text += quoted.substr(1, quoted.size() - 2);
    }
    terminateCleanly(context.report, *keyview);
    return text;
}

// Where the two texts part, as "after N bytes: console "…", plugin "…"".
std::string firstDifference(const std::string &console, const std::string &plugin)
{
    size_t at = 0;
    while (at < console.size() && at < plugin.size() && console[at] == plugin[at])
        ++at;
    const size_t from = at > 12 ? at - 12 : 0;
    return "after " + std::to_string(at) + " bytes: console \"" + console.substr(from, 40) + "\", plugin \"" +
           plugin.substr(from, 40) + "\"";
}

}  // namespace

void runConsoleKeymapsCase(CaseContext &context)
{
    CaseReport &report = context.report;
    const char *vmaptool = std::getenv("VESK_VMAPTOOL");
    const char *keymaps = std::getenv("VESK_CONSOLE_KEYMAPS");
    if (!report.expect(vmaptool && keymaps, "the guest has vmaptool and the console keymaps"))
        return;
    DeviceDescription description = DeviceDescription::keyboard("vesk console keymap keyboard");
    description.keys.push_back(KEY_102ND);
    UnicodeConsole console(report);
    if (!console.ready())
        return;
    auto keyboard = createDevice(context, description);

    for (const Layout &layout : layouts) {
        const std::string name = layout.name;
        const std::string loaded =
            commandOutput("/bin/busybox loadkmap < " + std::string(keymaps) + "/" + name + ".bkmap 2>&1; echo $?");
        if (!report.expect(loaded == "0\n", name + ": loadkmap loads the console keymap: " + loaded))
            continue;
        const std::string file = "/tmp/console-" + name + ".vmap";
        const std::string summary =
            commandOutput(std::string(vmaptool) + " from-console --tty /dev/tty2 -o " + file + " 2>&1");
        std::printf("guest: %s: %s", name.c_str(), summary.c_str());
        if (!report.expect(summary.rfind(file + ": from /dev/tty2: ", 0) == 0, name + ": from-console imports it"))
            continue;

        const std::vector<ChordStroke> strokes = strokesFor(layout, summary);
        console.discardInput();
        for (const ChordStroke &stroke : strokes)
            play(*keyboard, stroke);
        // Alt (Meta) sends ESC before its character; the plugin posts the character with Alt.
        std::string typed = console.readUntilQuiet(500);
        std::erase(typed, '\x1b');
        report.expect(!typed.empty(), name + ": the console types");

        std::printf("guest: %s: %zu strokes, %zu bytes on the console\n", name.c_str(), strokes.size(), typed.size());
        const std::string imported = typedThroughPlugin(context, *keyboard, file, strokes);
        report.expect(imported == typed,
                      name + ": from-console's keymap types as the console, " + firstDifference(typed, imported));
        if (layout.alsoSystem) {
            // No configuration file in the guest: the plugin imports the console's keymap itself.
            const std::string system = typedThroughPlugin(context, *keyboard, "system", strokes);
            report.expect(system == typed,
                          name + ": keymap=system types as the console, " + firstDifference(typed, system));
            // With vt the plugin mutes tty2, the one console in Unicode mode,
            // which then reads its Unicode symbols as holes: the keymap is read
            // before that.
            const std::string muted = typedThroughPlugin(context, *keyboard, "system", strokes, "vt=/dev/tty2");
            report.expect(muted == typed, name + ": keymap=system with vt=/dev/tty2 types as the console, " +
                                              firstDifference(typed, muted));
        }
    }
}

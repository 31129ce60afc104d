/*
 * Takes the AT keyboard off its serio driver through sysfs and puts it back, confirming each step
 * by its event node going or coming. The port is looked up once, while still bound, because the
 * driver's directory no longer lists it after unbinding; binding again relies on that saved name.
 */
#include "at_keyboard.h"

#include <dirent.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "case_report.h"
#include "session.h"
#include "sysfs_nodes.h"

namespace {

constexpr const char *AtKeyboardName = "AT Translated Set 2 keyboard";
constexpr const char *DriverDirectory = "/sys/bus/serio/drivers/atkbd";

std::string boundPort()
{
    DIR *listing = opendir(DriverDirectory);
    if (!listing)
        return {};
    std::string port;
    while (dirent *entry = readdir(listing))
        if (std::strncmp(entry->d_name, "serio", 5) == 0)
            port = entry->d_name;
    closedir(listing);
    return port;
}

bool writeDriverFile(const char *file, const std::string &port)
{
    std::ofstream control(std::string(DriverDirectory) + "/" + file);
    // The flush sends the buffered name to the kernel here, so that a refused write shows in the
    // stream state returned below.
    control << port << std::flush;
    return bool(control);
}

// Waits up to two seconds for the keyboard's node to be there or gone.
bool waitForNode(bool present)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (eventNodeNamed(AtKeyboardName).empty() != present)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

AtKeyboardAway::AtKeyboardAway(CaseReport &report) : m_report(report), m_serio(boundPort())
{
    // The checks run in order and stop at the first failure, so nothing is written to the driver
    // when no port was found.
    if (!report.expect(!m_serio.empty(), std::string("the AT keyboard is bound under ") + DriverDirectory) ||
        !report.expect(writeDriverFile("unbind", m_serio) && waitForNode(false),
                       "the AT keyboard on " + m_serio + " goes when unbound"))
        throw CaseCannotStart();
}

AtKeyboardAway::~AtKeyboardAway()
{
    m_report.expect(writeDriverFile("bind", m_serio) && waitForNode(true),
                    "the AT keyboard on " + m_serio + " comes back when bound again");
}

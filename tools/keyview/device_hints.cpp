/*
 * Prints advice on stderr for input devices that are missing, unreadable or of the wrong kind, and
 * explains why a readable node cannot be written. For the last, each node's owner, group and mode
 * are compared with the effective ids of the process, and the first permission class that fits
 * decides the message. Nothing here changes a device or its permissions.
 */
#include "device_hints.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace {

// The effective group is checked by itself because getgroups need not include it.
bool inGroup(gid_t group)
{
    if (getegid() == group)
        return true;
    // A size of 0 only asks for the number of groups.
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(size_t(std::max(count, 0)));
    // No supplementary groups, an error, or a number that changed between the two calls all count
    // as not being a member.
    if (count <= 0 || getgroups(count, groups.data()) != count)
        return false;
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

std::string groupName(gid_t group)
{
    // An id without an entry in the group database is shown as its number.
    const ::group *entry = getgrgid(group);
    return entry ? entry->gr_name : std::to_string(group);
}

std::string userName(uid_t user)
{
    const ::passwd *entry = getpwuid(user);
    return entry ? entry->pw_name : std::to_string(user);
}

std::string modeText(mode_t mode)
{
    // The mask leaves at most four octal digits, so 0100640 becomes "0640" and fits with its
    // terminator.
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

// Why this user may not write the node, and what would let it.
std::string writeRefusal(const struct stat &node)
{
    const std::string mode = modeText(node.st_mode);
    // Owner, then group, then others, as the kernel checks: the first class that matches decides
    // alone, so an owner without the write bit is refused even where the group may write.
    if (geteuid() == node.st_uid)
        return "you own it, and its mode (" + mode + ") lets its owner read it only";
    const std::string group = groupName(node.st_gid);
    if (inGroup(node.st_gid))
        return "you are in its group '" + group + "' already, and its mode (" + mode +
               ") lets the group read it only; a udev rule can give the group write access (MODE=\"0660\")";
    // Reached only by a user outside the group, so joining it is what helps.
    if (node.st_mode & S_IWGRP)
        return "its group '" + group + "' may write it: join the group (e.g. 'sudo usermod -aG " + group +
               " $USER', then log in anew)";
    return "its mode (" + mode + ") lets only its owner, " + userName(node.st_uid) + ", write it";
}

}  // namespace

void explainDeviceAccess()
{
    std::cerr << "keyview: event devices (/dev/input/event*) usually belong to root and the 'input' group;\n"
                 "keyview: run as root, or join the group (e.g. 'sudo usermod -aG input $USER', then log in anew)\n";
}

void explainMissingNode()
{
    std::cerr << "keyview: that device node does not exist; 'ls -l /dev/input/by-id/ /dev/input/' shows the input "
                 "devices there are\n";
}

void explainNotEventDevice()
{
    std::cerr << "keyview: that node is not an input event device; keyboards are /dev/input/event* nodes, and "
                 "'keyview --list-devices' shows which of them the plugin takes\n";
}

bool inputDirectoryExists()
{
    struct stat status;
    return ::stat("/dev/input", &status) == 0 && S_ISDIR(status.st_mode);
}

void explainNoInputDirectory()
{
    std::cerr << "there is no /dev/input here, so no input device at all (a container or a chroot may have none)\n"
                 "keyview: to see the plugin at work without a keyboard, run the recorded demo: DEMO in keyview(1)\n";
}

void explainReadOnlyNodes(const std::vector<std::string> &nodes)
{
    for (const std::string &node : nodes) {
        std::cerr << "keyview: " << node
                  << " can be read but not written: the plugin reads it without setting its LEDs\n";
        struct stat status;
        // If the node has gone by now, only the reason is left out.
        if (::stat(node.c_str(), &status) == 0)
            std::cerr << "keyview: " << writeRefusal(status) << '\n';
    }
}

#include "device_hints.h"

#include <iostream>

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

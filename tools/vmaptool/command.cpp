#include "command.h"

#include <iostream>

int usageError(const std::string &problem)
{
    std::cerr << "vmaptool: " << problem << "\nSee vmaptool --help.\n";
    return 2;
}

VString localPath(const char *argument)
{
    return VString::fromLocal8Bit(argument);
}

#include "vdevicepaths.h"

#include "vkeyboardparameters.h"

VDevicePaths takeDevicePaths(const VString &parameters)
{
    VDevicePaths result;
    VStringList options;
    // Taking out every element equal to a path is the same as taking out
    // every element with the prefix: equal elements share it. So each element
    // is looked at once, and none is searched for.
    for (VString &element : parameters.split(u':')) {
        if (VKeyboardParameters::isDevicePath(element))
            result.devicePaths.push_back(std::move(element));
        else
            options.push_back(std::move(element));
    }
    result.options = options.join(u':');
    return result;
}

#pragma once
// AttachedKeyboards: which event devices keyview holds open, and what changed
// since it last looked. The plugin tells the framework only how many
// keyboards it has; the view asks this at each change of that number to say
// which keyboard came or went. The nodes are the /dev/input/event* nodes that
// descriptors of /proc/self/fd are open on; in keyview only the plugin opens them.

#include <map>
#include <string>
#include <vector>

class AttachedKeyboards {
public:
    struct Change {
        bool attached;     // false: detached
        std::string node;  // "/dev/input/event3"
        std::string name;  // the device's name, empty when it has none
    };

    // The nodes attached and detached since the last call, in node order.
    std::vector<Change> update();

private:
    std::map<std::string, std::string> m_held;  // node -> name
};

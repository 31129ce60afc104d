#pragma once
// Finds generic plugin modules and creates objects from them.
//
// Modules are the shared objects in <plugin directory>/generic/. The plugin
// directory is VESK_PLUGIN_PATH when that is set and not empty (several
// directories separated by ':'), otherwise the directory fixed at build or
// install time. A module that cannot be loaded, lacks the entries or carries
// other metadata is skipped with a warning.

#include "vgenericplugin.h"

namespace VGenericPluginFactory {
// The plugin directories searched, in order.
VStringList pluginDirectories();
// The keys of every generic plugin found.
VStringList keys();
// Loads the module whose metadata lists key (ignoring case), takes its instance
// and calls create(key, specification). Null when none matches or create() gives null.
VObject *create(const VString &key, const VString &specification);
} // namespace VGenericPluginFactory

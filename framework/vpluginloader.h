#pragma once
// Finds generic plugin modules and creates objects from them.
//
// Modules are the shared objects ("*.so") in <plugin directory>/generic/,
// taken in name order, directory by directory. The plugin directory is the
// one that belongs to this framework library: the build tree's for the library
// the build tree runs with, else the plugin directory of the installed tree,
// found from the folder the library was loaded from (by default that folder's
// vesk/plugins). So a build-tree tool never picks up an older installed
// module, an installed one never looks into a build tree, and an installed
// tree works under any prefix, staged or moved. VESK_PLUGIN_PATH, when set and
// not empty, lists ':'-separated directories to search in its place, in
// order, where an empty entry stands for the own one (searchPath(), vownlibrary_p.h).
// A module's metadata is read without creating anything: the module is opened
// (RTLD_NOW | RTLD_LOCAL) and its vesk_plugin_query_metadata() entry asked.
// A module that cannot be opened, lacks the entries, or carries other metadata
// (another interface, or no "Keys" list) is skipped with a warning. A module
// whose object is created stays loaded for the rest of the process.

#include "vgenericplugin.h"

namespace VGenericPluginFactory {
// The plugin directories searched, in order.
VStringList pluginDirectories();
// The keys of every generic plugin found, in search order.
VStringList keys();
// Loads the first module whose metadata lists key (ignoring case), takes its
// instance and calls create(key, specification). Null when none matches or
// create() gives null.
VObject *create(const VString &key, const VString &specification);
} // namespace VGenericPluginFactory

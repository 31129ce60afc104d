#include "vpluginloader.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "vownlibrary_p.h"
#include "vpluginkeys_p.h"
#include "vlogging.h"

namespace {

constexpr const char *QueryMetadataEntry = "vesk_plugin_query_metadata";
constexpr const char *InstanceEntry = "vesk_plugin_instance";

struct ModuleCloser {
    void operator()(void *handle) const { dlclose(handle); }
};
using ModuleHandle = std::unique_ptr<void, ModuleCloser>;

// One opened module whose metadata says it is a generic plugin.
struct GenericModule {
    ModuleHandle handle;
    VStringList keys;
};

template <class Function>
Function entry(void *handle, const char *name)
{
    return reinterpret_cast<Function>(dlsym(handle, name));
}

// Opens the module at path and reads its metadata; nothing when it is not a
// usable generic plugin (each reason is warned about here, once).
std::optional<GenericModule> openGenericModule(const std::string &path)
{
    // Clears an error left by an earlier call, so the reason read below belongs to this dlopen().
    dlerror();
    // RTLD_NOW makes unresolved symbols fail here, where the module can be skipped, instead of at
    // a later call. RTLD_LOCAL keeps its symbols out of the lookups of modules loaded later.
    ModuleHandle handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!handle) {
        const char *reason = dlerror();
        vWarning("Cannot load plugin module '%s': %s", path.c_str(), reason ? reason : "unknown error");
        return std::nullopt;
    }
    const auto queryMetadata = entry<VPluginQueryMetadataFunction>(handle.get(), QueryMetadataEntry);
    // The instance entry is looked up but not called: listing keys creates no object, and create()
    // can later call the entry without testing it for null.
    if (!queryMetadata || !dlsym(handle.get(), InstanceEntry)) {
        vWarning("Plugin module '%s' lacks the entries %s and %s", path.c_str(), QueryMetadataEntry, InstanceEntry);
        return std::nullopt;
    }
    const VPluginMetaData *metadata = queryMetadata();
    // Compares the texts, not the pointers, since the module may hold its own copy of the
    // interface name.
    if (!metadata || !metadata->iid || std::strcmp(metadata->iid, VGenericPluginFactoryInterface_iid) != 0) {
        vWarning("Plugin module '%s' is not a generic plugin (interface '%s')", path.c_str(),
                 metadata && metadata->iid ? metadata->iid : "");
        return std::nullopt;
    }
    std::optional<VStringList> keys = readPluginKeys(metadata->metaData ? metadata->metaData : "");
    if (!keys) {
        vWarning("Plugin module '%s' has metadata without a \"Keys\" list of texts", path.c_str());
        return std::nullopt;
    }
    return GenericModule{std::move(handle), std::move(*keys)};
}

// The plugin modules of one plugin directory, in name order.
std::vector<std::string> modulePaths(const VString &directory)
{
    std::vector<std::string> paths;
    std::error_code error;
    const std::filesystem::path genericDir = std::filesystem::path(directory.toLocal8Bit()) / "generic";
    // The error_code forms report failure without throwing: a missing directory gives an empty
    // list, and an error while advancing keeps the paths found so far.
    for (std::filesystem::directory_iterator it(genericDir, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path &path = it->path();
        if (path.extension() == ".so" && it->is_regular_file(error))
            paths.push_back(path.string());
    }
    // Directory iteration has no set order; sorting makes the first match in create() repeatable.
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

VStringList VGenericPluginFactory::pluginDirectories()
{
    return searchPath("VESK_PLUGIN_PATH", ownDirectory(OwnDirectory::Plugins));
}

VStringList VGenericPluginFactory::keys()
{
    // Keys listed by several modules appear several times; duplicates are not removed.
    VStringList keys;
    for (const VString &directory : pluginDirectories())
        for (const std::string &path : modulePaths(directory))
            if (std::optional<GenericModule> module = openGenericModule(path))
                keys.insert(keys.end(), module->keys.begin(), module->keys.end());
    return keys;
}

VObject *VGenericPluginFactory::create(const VString &key, const VString &specification)
{
    for (const VString &directory : pluginDirectories()) {
        for (const std::string &path : modulePaths(directory)) {
            std::optional<GenericModule> module = openGenericModule(path);
            if (!module)
                continue;
            const bool listsKey = std::any_of(module->keys.begin(), module->keys.end(),
                                              [&](const VString &k) { return k.equalsIgnoreCase(key); });
            if (!listsKey)
                continue;
            const auto instance = entry<VPluginInstanceFunction>(module->handle.get(), InstanceEntry);
            VGenericPlugin *plugin = vobject_cast<VGenericPlugin>(instance());
            if (!plugin) {
                vWarning("Plugin module '%s' gave no generic plugin object", path.c_str());
                continue;
            }
            // The plugin object and whatever it creates live in the module:
            // it stays loaded for the rest of the process.
            module->handle.release();
            // The first module that yields a plugin object decides: a null from its create() is
            // returned as the result and later modules are not tried. The key is passed on in the
            // caller's spelling.
            return plugin->create(key, specification);
        }
    }
    return nullptr;
}

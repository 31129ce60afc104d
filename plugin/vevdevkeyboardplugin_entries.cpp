// The module's two entries for the framework's plugin loader; nothing else
// of the module is visible outside it.

#include "vevdevkeyboardplugin.h"
#include "vpluginmetadata.h"

#define VESK_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr VPluginMetaData metadata{
    VGenericPluginFactoryInterface_iid,
    "VEvdevKeyboardPlugin",
    EvdevKeyboardPluginMetadataJson,
};

// The framework owns the plugin object; the module only watches it, so that
// a destroyed object is replaced by a new one on the next call.
VPointer<VEvdevKeyboardPlugin> &pluginInstance()
{
    static VPointer<VEvdevKeyboardPlugin> instance;
    return instance;
}

} // namespace

VESK_PLUGIN_EXPORT const VPluginMetaData *vesk_plugin_query_metadata()
{
    return &metadata;
}

VESK_PLUGIN_EXPORT VObject *vesk_plugin_instance()
{
    VPointer<VEvdevKeyboardPlugin> &instance = pluginInstance();
    if (instance.isNull())
        instance = new VEvdevKeyboardPlugin;
    return instance.data();
}

#pragma once
// VGenericPlugin: the factory interface of generic (input) plugin modules.
//
// A module exports two C entries: vesk_plugin_query_metadata(), giving its
// VPluginMetaData without creating anything, and vesk_plugin_instance(), giving
// its one plugin object. The loader matches the requested key against the
// "Keys" of the metadata, ignoring case, then calls create(key, parameters).

#include "vobject.h"

#define VGenericPluginFactoryInterface_iid "org.vesk.VGenericPluginFactoryInterface/1.0"

struct VPluginMetaData {
    const char *iid;        // the interface identifier, VGenericPluginFactoryInterface_iid
    const char *className;  // the plugin class
    const char *metaData;   // a JSON object, e.g. {"Keys": ["EvdevKeyboard"]}
};

extern "C" {
using VPluginQueryMetadataFunction = const VPluginMetaData *(*)();
using VPluginInstanceFunction = VObject *(*)();
}

class VGenericPlugin : public VObject {
    V_OBJECT(VGenericPlugin, VObject)
public:
    explicit VGenericPlugin(VObject *parent = nullptr) : VObject(parent) {}
    ~VGenericPlugin() override = default;

    // A new object for key, owned by the caller, or null.
    virtual VObject *create(const VString &key, const VString &specification) = 0;
};

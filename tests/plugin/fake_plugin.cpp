// Modules the loader has to pass over: built once with metadata for another
// interface (FAKE_OTHER_INTERFACE) and once with metadata that lists no keys.

#include "vgenericplugin.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

#ifdef FAKE_OTHER_INTERFACE
constexpr VPluginMetaData metadata{"org.vesk.SomeOtherInterface/1.0", "FakePlugin", R"({"Keys": ["EvdevKeyboard"]})"};
#else
constexpr VPluginMetaData metadata{VGenericPluginFactoryInterface_iid, "FakePlugin", R"({"Keys": "EvdevKeyboard"})"};
#endif

} // namespace

FAKE_EXPORT const VPluginMetaData *vesk_plugin_query_metadata()
{
    return &metadata;
}

// Never reached: the loader must not take an instance of a module it skips.
FAKE_EXPORT VObject *vesk_plugin_instance()
{
    __builtin_trap();
}

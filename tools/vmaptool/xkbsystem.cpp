/*
 * Sets up libxkbcommon on one fixed data folder, then compiles keymaps and finds compose tables
 * through the context made here. Every function returns null on failure; the context and keymap
 * ones also say why on stderr.
 */
#include "xkbsystem.h"

#include <iostream>

XkbContextPtr newSystemXkbContext()
{
    // Without default includes the context starts with no search path, so the folder appended
    // below is the only one it looks in for keymap data.
    const auto flags = xkb_context_flags(XKB_CONTEXT_NO_ENVIRONMENT_NAMES | XKB_CONTEXT_NO_DEFAULT_INCLUDES);
    XkbContextPtr context(xkb_context_new(flags));
    if (!context || !xkb_context_include_path_append(context.get(), VESK_XKB_DATA_DIR)) {
        std::cerr << "vmaptool: cannot set up libxkbcommon with the XKB data in " VESK_XKB_DATA_DIR "\n";
        return nullptr;
    }
    return context;
}

XkbKeymapPtr compileSystemKeymap(xkb_context *context, const XkbLayoutNames &names)
{
    // The fields are filled by position and borrow the strings' buffers, so names must stay
    // unchanged until the compile call returns.
    const xkb_rule_names ruleNames{names.rules.c_str(), names.model.c_str(), names.layout.c_str(),
                                   names.variant.c_str(), names.options.c_str()};
    XkbKeymapPtr keymap(xkb_keymap_new_from_names(context, &ruleNames, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap)
        std::cerr << "vmaptool: libxkbcommon cannot compile layout '" << names.layout << "' variant '"
                  << names.variant << "' options '" << names.options << "' (model " << names.model << ", rules "
                  << names.rules << ")\n";
    return keymap;
}

XkbComposeTablePtr newLocaleComposeTable(xkb_context *context)
{
    for (const char *locale : {"en_US.UTF-8", "C.UTF-8"}) {
        XkbComposeTablePtr table(xkb_compose_table_new_from_locale(context, locale, XKB_COMPOSE_COMPILE_NO_FLAGS));
        if (table)
            return table;
    }
    return nullptr;
}

#include "xkbsystem.h"

#include <iostream>

XkbContextPtr newSystemXkbContext()
{
    const auto flags = xkb_context_flags(XKB_CONTEXT_NO_ENVIRONMENT_NAMES | XKB_CONTEXT_NO_DEFAULT_INCLUDES);
    XkbContextPtr context(xkb_context_new(flags));
    if (!context || !xkb_context_include_path_append(context.get(), VESK_XKB_DATA_DIR)) {
        std::cerr << "vmaptool: cannot set up libxkbcommon with the XKB data in " VESK_XKB_DATA_DIR "\n";
        return nullptr;
    }
    return context;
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

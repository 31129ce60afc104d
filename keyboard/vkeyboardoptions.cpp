/*
 * Folds the elements of a parameter string, left to right, into one options value that starts from
 * the defaults.
 */
#include "vkeyboardoptions.h"

VKeyboardOptions parseKeyboardOptions(const VString &specification, const VString &defaultKeymapFile)
{
    static const VString keymapPrefix("keymap=");
    static const VString repeatDelayPrefix("repeat-delay=");
    static const VString repeatRatePrefix("repeat-rate=");
    static const VString grabPrefix("grab=");

    VKeyboardOptions options;
    // Set before the loop, so that even an empty "keymap=" replaces it.
    options.keymapFile = defaultKeymapFile;
    for (const VString &element : specification.split(u':')) {
        // The prefix includes the '=', so a bare "keymap" matches nothing; "keymap=a.vmap" leaves
        // "a.vmap" after the first 7 characters.
        if (element.startsWith(keymapPrefix))
            options.keymapFile = element.mid(keymapPrefix.size());
        else if (element == "disable-zap")
            options.disableZap = true;
        else if (element == "enable-compose")
            options.enableCompose = true;
        else if (element.startsWith(repeatDelayPrefix))
            options.repeatDelay = element.mid(repeatDelayPrefix.size()).toInt();
        else if (element.startsWith(repeatRatePrefix))
            options.repeatRate = element.mid(repeatRatePrefix.size()).toInt();
        else if (element.startsWith(grabPrefix))
            options.grab = element.mid(grabPrefix.size()).toInt();
    }
    return options;
}

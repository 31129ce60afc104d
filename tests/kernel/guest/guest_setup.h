#pragma once
// Makes the guest a quiet place for keyboard cases.
//
// The kernel console's own keyboard handler reads every keyboard too: it
// would toggle the Caps Lock LED on injected Caps Lock presses and reboot on
// Ctrl+Alt+Delete. K_OFF on the console stops the first, RB_DISABLE_CAD the
// second (Ctrl+Alt+Delete then only signals init).

// Prints what it could not do; false if the console could not be quietened.
bool quietenConsoleKeyboard();

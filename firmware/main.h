// Start-up, the main loop and the 5 ms callback.
#pragma once

// The firmware's entry point: start-up in a fixed order, then the endless loop. The host's process
// entry parses its command line and then calls this; it never returns.
[[noreturn]] void firmware_main();
// The start-up alone, up to the first screen with the protocol started (tests run their own loop).
void FIRMWARE_StartUp();
void Init();
void EventLoop();
void medium_priority_cb();

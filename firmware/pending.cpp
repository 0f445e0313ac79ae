// The one list of what the emulator does not do yet. Placeholders are weak: a module that is built
// replaces its placeholders by defining them (and removes them from this list), and a test may
// stand in for one with a definition of its own.
//
//   protocols      every module left in firmware/protocol/pending_modules.cpp answers the manager
//                  but transmits nothing when started

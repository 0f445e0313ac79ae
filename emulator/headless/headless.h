// The headless front end: no window, sound recorded instead of played, a virtual clock that advances in 1 ms
// steps only while the firmware idles, and a script of commands that stands in for the user.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

// Installs the headless front end. `script` is read one command per line; null means no script
// (the runner then behaves as if the script had ended). `base_dir` is the directory relative
// paths in the script are taken from.
void HEADLESS_Install(FILE *script, const char *base_dir);

// Lets one millisecond of emulated time pass, running the timer expiry when one is due.
void HEADLESS_Tick();
// Emulated milliseconds since the front end was installed.
uint32_t HEADLESS_Now();

// One script command. A new command is one row of the table plus its handler.
struct HeadlessCommand {
    const char *name;
    const char *usage; // the command as the help shows it ("key K [N]")
    const char *help;  // what it does; each '\n' starts a further help line
    uint8_t min_args, max_args;
    // true: the command acts on the emulated timeline (keys, waits) and runs at any input poll;
    // false: it runs only where the firmware is not drawing (its sleep or a busy-wait step)
    bool takes_time;
    // Runs the command; `words` holds the name and its min_args..max_args arguments.
    void (*run)(const std::vector<std::string> &words);
};
// Every script command, in the order the help lists them.
std::span<const HeadlessCommand> HEADLESS_Commands();
// The commands' help lines as --help prints them: the usage, then the help from column 19.
std::string HEADLESS_CommandHelp();

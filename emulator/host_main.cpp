// The process entry of emu_voza7d: reads the command line, enters the start directory, installs
// the window or the headless front end and hands over to the firmware's main.
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <unistd.h>

#include "emulator/tools/gamepad.h"
#include "emulator/tools/datalog_csv.h"
#include "emulator/tools/user_tree.h"
#include "emulator/window/fltk.h"
#include "emulator/headless/headless.h"
#include "emulator/radio.h"
#include "emulator/receiver.h"
#include "emulator/rfnoise.h"
#include "emulator/trace.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/main.h"
#include "firmware/misc.h"
#include "firmware/protocol/protocol.h"
#include "firmware/target.h"

namespace {

// main prints this text, then HEADLESS_CommandHelp(), then usage_keys, so the text ends with the
// heading for the script commands and the commands themselves come from the headless table. An
// option added to main's loop needs its lines here by hand.
const char usage[] = "Usage: emu_voza7d [OPTION]...\n"
                     "Emulates the DIVA-7r-256-Eve transmitter firmware on the desktop.\n"
                     "\n"
                     "  --root DIR      start directory; the file tree filesystem/voza7d-256 below it is\n"
                     "                  entered at start-up (default: the current directory)\n"
                     "  --headless      run without a window on an emulated clock, driven by a script\n"
                     "  --script FILE   with --headless: the script to run ('-' or none: standard input)\n"
                     "  --rf-log FILE   write every radio event (see 'rf') to FILE, also in the window\n"
                     "  --rx-script FILE  packets the radio chips receive, one 'MS CHIP HEX' per line:\n"
                     "                  each is queued for CHIP at emulated millisecond MS (see 'rxq')\n"
                     "  --record FILE   in the window: write what the user does (keys, gimbal and\n"
                     "                  joystick moves) to FILE as a headless script that replays it\n"
                     "  --joystick DEV  in the window: the sticks and knobs follow a joystick (an evdev\n"
                     "                  device such as /dev/input/event5, or 'auto' for the first one);\n"
                     "                  filesystem/voza7d-256/joystick.ini maps its axes\n"
                     "  --joystick-calibrate  print the ranges of the joystick's axes (--joystick DEV,\n"
                     "                  default auto) as they are moved, until Ctrl+C, and exit\n"
                     "  --rf-noise FILE  the noise the CYRF6936 hears, one 'CH LEVEL' per line (channel\n"
                     "                  0..79, level 0..31; see 'rfnoise'); other channels stay quiet\n"
                     "  --trace FILE    write a CSV row of the 16 channels after every mixer pass to FILE\n"
                     "                  (see 'trace'), also in the window\n"
                     "  --datalog-csv FILE  print the data log FILE (a datalog.bin) as CSV and exit; the\n"
                     "                  value names follow the current model of the file tree\n"
                     "  --help          show this help and exit\n"
                     "  --version       show the firmware version and exit\n"
                     "\n"
                     "Script commands (one per line; '#' starts a comment line):\n";
// After the script commands.
const char usage_keys[] = "Keys K: a printable character (Q is Shift+q), or Left, Right, Up, Down, Return,\n"
                          "Escape, BackSpace, each optionally prefixed Shift+.\n";

// Ends the process with one line on standard error. Status 2 marks bad usage or bad script content
// and adds the hint to --help; status 1 marks something that failed at run time. Because it does
// not return, callers go on using a pointer or file after the check without an else branch.
[[noreturn]] void fail(int status, const std::string &message) {
    fprintf(stderr, "emu_voza7d: %s\n", message.c_str());
    if (status == 2) fprintf(stderr, "Try 'emu_voza7d --help' for more information.\n");
    exit(status);
}

// --datalog-csv: the log is named relative to the start directory, like the script; the value
// names come from the current model of the file tree below --root.
int print_datalog(const char *path, const char *root) {
    // Opened before the chdir to root below, which is what keeps a relative log name tied to the
    // start directory.
    FILE *f = fopen(path, "rb");
    if (!f) fail(1, std::string("cannot read the data log '") + path + "': " + strerror(errno));
    std::vector<uint8_t> log;
    uint8_t chunk[65536];
    size_t n;
    // The whole log is gathered in memory. fread gives 0 both at the end of the file and on an
    // error, so ferror has to tell the two apart afterwards. A log of 150000 bytes arrives as
    // chunks of 65536, 65536 and 18928.
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        log.insert(log.end(), chunk, chunk + n);
    const bool read_error = ferror(f);
    fclose(f);
    if (read_error) fail(1, std::string("cannot read the data log '") + path + "': " + strerror(errno));
    if (root && chdir(root) != 0) fail(1, std::string("cannot enter '") + root + "': " + strerror(errno));
    // The names follow the tree's current model: its telemetry layout (chosen by loading, not
    // starting, its protocol) and its virtual channel names. Without a tree they are the defaults.
    if (FS_Mount()) {
        CONFIG_LoadTx();
        CONFIG_ReadModel(CONFIG_GetCurrentModel());
        // Comes after the model is read, because the telemetry layout it selects belongs to that
        // model.
        PROTOCOL_Load(0);
    }
    std::string why;
    const bool whole = DATALOG_WriteCsv(log, stdout, &why);
    // Flushing before the damage check brings out what is still buffered ahead of the message on
    // standard error, and a failed flush is reported in preference to a damaged log.
    if (fflush(stdout) != 0) fail(1, std::string("cannot write the CSV: ") + strerror(errno));
    if (!whole) fail(1, std::string("data log '") + path + "' is damaged: " + why);
    return 0;
}

// Set by the signal handler and read by calibrate's loop. volatile sig_atomic_t is the type a
// handler may write while the loop still sees the change.
volatile sig_atomic_t calibrate_stop;

// --joystick-calibrate: reads the device until Ctrl+C (or the end of a file of recorded events)
// and prints, per axis seen, the smallest and largest value it gave and the device's own range.
int calibrate(const char *device) {
    std::string path = device ? device : "auto";
    // The search runs only for "auto", and its result replaces path, so the messages and the
    // heading below name the device really used.
    if (path == "auto" && (path = GAMEPAD_FindFirst()).empty()) fail(1, "no joystick found in /dev/input");
    GamepadReader reader(GAMEPAD_DefaultMap());
    std::string why;
    if (!reader.open(path, &why)) fail(1, "cannot read the joystick '" + path + "': " + why);
    struct sigaction sa = {};
    // The handler only sets the flag. The loop then ends normally and the ranges are still
    // printed, where the default action of SIGINT or SIGTERM would end the process without them.
    sa.sa_handler = [](int) { calibrate_stop = 1; };
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    printf("joystick %s%s%s: move every stick and knob to both ends, then press Ctrl+C\n", path.c_str(),
           reader.name().empty() ? "" : ", ", reader.name().c_str());
    // Standard output may be a pipe, which is fully buffered; without the flush the instructions
    // could stay unseen until the program ends.
    fflush(stdout);
    // Starts as MORE so that the loop is entered, and so that a signal arriving before the first
    // read counts as a normal end with status 0.
    GamepadReader::Status status = GamepadReader::Status::MORE;
    while (!calibrate_stop && status == GamepadReader::Status::MORE) {
        // The callback is empty because calibration needs no mapped stick values; the ranges are
        // taken from reader.seen() after the loop.
        status = reader.poll([](AnalogSlot, int32_t, void *) {}, nullptr, &why);
        if (status != GamepadReader::Status::MORE) break;
        pollfd p = {reader.fd(), POLLIN, 0};
        // The result is not needed: on input, timeout or interruption the loop goes back to the
        // flag and the reader. The 200 ms limit matters when a signal lands between the flag test
        // and this call, since the flag is then noticed at the next timeout.
        poll(&p, 1, 200);
    }
    // A device that disappears still gets its ranges printed below, but the exit status becomes 1.
    // Ctrl+C and the end of a recorded file both give 0.
    if (status == GamepadReader::Status::GONE)
        fprintf(stderr, "emu_voza7d: the joystick is gone (%s)\n", why.c_str());
    for (const auto &[axis, seen] : reader.seen()) {
        int32_t lo, hi;
        printf("axis %d: min %d max %d", axis, static_cast<int>(seen.min), static_cast<int>(seen.max));
        if (reader.device_range(axis, &lo, &hi))
            printf(" (device %d..%d)", static_cast<int>(lo), static_cast<int>(hi));
        printf("\n");
    }
    if (reader.seen().empty()) printf("no axis moved\n");
    return status == GamepadReader::Status::GONE ? 1 : 0;
}

} // namespace

int main(int argc, char **argv) {
    bool headless = false;
    const char *root = nullptr;
    const char *script_path = nullptr;
    const char *rf_log_path = nullptr;
    const char *rx_script_path = nullptr;
    const char *rf_noise_path = nullptr;
    const char *datalog_path = nullptr;
    const char *record_path = nullptr;
    const char *joystick = nullptr;
    bool joystick_calibrate = false;
    const char *trace_path = nullptr;
    // Options are only collected here and checked together after the loop, so their order does not
    // matter: "--script s --headless" is as good as the reverse. When an option is repeated the
    // last value wins.
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // Takes the next argument and advances i, which it holds by reference, so the loop does
        // not read the value as an option. The value is accepted whatever it looks like: "--root
        // --headless" names a directory called "--headless". The pointer refers to argv and stays
        // valid for the whole run.
        auto value = [&]() -> const char * {
            if (i + 1 >= argc) fail(2, "option '" + a + "' needs a value");
            return argv[++i];
        };
        // Acts as soon as it is reached: "--help --bogus" prints the help and returns 0, while
        // "--bogus --help" fails with status 2 first.
        if (a == "--help" || a == "-h") {
            fputs(usage, stdout);
            fputs(HEADLESS_CommandHelp().c_str(), stdout);
            fputs(usage_keys, stdout);
            return 0;
        } else if (a == "--version") {
            printf("%s\n", QuorvantaVersion);
            return 0;
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--root") {
            root = value();
        } else if (a == "--script") {
            script_path = value();
        } else if (a == "--rf-log") {
            rf_log_path = value();
        } else if (a == "--rx-script") {
            rx_script_path = value();
        } else if (a == "--record") {
            record_path = value();
        } else if (a == "--joystick") {
            joystick = value();
        } else if (a == "--joystick-calibrate") {
            joystick_calibrate = true;
        } else if (a == "--rf-noise") {
            rf_noise_path = value();
        } else if (a == "--trace") {
            trace_path = value();
        } else if (a == "--datalog-csv") {
            datalog_path = value();
        } else {
            fail(2, "unknown option '" + a + "'");
        }
    }
    if (script_path && !headless) fail(2, "--script needs --headless");
    if (headless && (record_path || joystick))
        fail(2, "--record and --joystick are for the window, not --headless");
    // Handled before the display check and the search for a file tree, so calibration needs
    // neither.
    if (joystick_calibrate) {
        if (headless || script_path || record_path || rf_log_path || rx_script_path || datalog_path || root)
            fail(2, "--joystick-calibrate takes no other option but --joystick");
        return calibrate(joystick);
    }
    if (datalog_path &&
        (headless || script_path || rf_log_path || rx_script_path || rf_noise_path || trace_path))
        fail(2, "--datalog-csv takes no other option but --root");

    // Must be read before any chdir below. The headless runner gets it as the base for relative
    // paths in the script, which would otherwise be looked up under --root or the user's tree.
    char launch_dir[PATH_MAX];
    if (!getcwd(launch_dir, sizeof launch_dir))
        fail(1, std::string("cannot read the current directory: ") + strerror(errno));

    // Leaves before the user's copy of the tree is considered, so without --root only a tree in
    // the current directory can supply the names.
    if (datalog_path) return print_datalog(datalog_path, root);

    FILE *script = nullptr;
    if (headless) {
        // A headless run without --script reads standard input, so the runner is handed a real
        // stream in every case. The script stays open here because it is read while the firmware
        // runs.
        if (!script_path || strcmp(script_path, "-") == 0) {
            script = stdin;
        } else if (!(script = fopen(script_path, "r"))) {
            fail(1, std::string("cannot open the script '") + script_path + "': " + strerror(errno));
        }
    } else {
        // Checked before the output files below are opened with "w", so a start that fails for
        // want of a display leaves an existing log or recording untouched.
        const char *display;
        if (!WINDOW_DisplayAvailable(&display))
            fail(1, *display
                        ? std::string("cannot open the display '") + display +
                              "'; use --headless to run without a window"
                        : std::string(
                              "no display (DISPLAY is not set); use --headless to run without a window"));
    }

    // The radio event log is named relative to the start directory, like the script.
    FILE *rf_log = nullptr;
    // Unlike the recording and the trace, a log that cannot be opened ends the program.
    if (rf_log_path && !(rf_log = fopen(rf_log_path, "w")))
        fail(1, std::string("cannot write the RF log '") + rf_log_path + "': " + strerror(errno));

    // The recording is named relative to the start directory too. When it cannot be written the
    // window runs as it would without it.
    WindowOptions window_options;
    window_options.joystick = joystick;
    if (record_path) {
        window_options.record_name = record_path;
        // On failure record is null while record_name stays set, so record is the one that tells
        // whether there is a file to write to.
        if (!(window_options.record = fopen(record_path, "w")))
            fprintf(stderr, "emu_voza7d: cannot write the recording '%s': %s; nothing is recorded\n",
                    record_path, strerror(errno));
    }
    // The trace too; one that cannot be written leaves the run as it would be without it.
    std::string trace_why;
    if (trace_path && !TRACE_Start(trace_path, {}, !headless, &trace_why))
        fprintf(stderr, "emu_voza7d: cannot write the trace '%s': %s; running without a trace\n", trace_path,
                trace_why.c_str());

    // The receive script too, read whole before the firmware starts.
    if (rx_script_path) {
        FILE *f = fopen(rx_script_path, "r");
        if (!f)
            fail(1,
                 std::string("cannot open the receive script '") + rx_script_path + "': " + strerror(errno));
        std::string why;
        const bool ok = RECEIVER_LoadScript(f, &why);
        fclose(f);
        // A file that cannot be opened gives status 1, but one with bad content gives 2 and so the
        // --help hint. The reason is appended straight after the quoted name, so it has to read as
        // the rest of that sentence.
        if (!ok) fail(2, std::string("receive script '") + rx_script_path + "' " + why);
    }

    // The noise profile too.
    if (rf_noise_path) {
        FILE *f = fopen(rf_noise_path, "r");
        if (!f)
            fail(1, std::string("cannot open the noise profile '") + rf_noise_path + "': " + strerror(errno));
        std::string why;
        const bool ok = RFNOISE_LoadProfile(f, &why);
        fclose(f);
        if (!ok) fail(2, std::string("noise profile '") + rf_noise_path + "' " + why);
    }

    // Has to stay after every file named on the command line has been opened. Started in /a with
    // "--root /b --rf-log out", the log is /a/out; with the chdir first it would be /b/out.
    if (root && chdir(root) != 0) fail(1, std::string("cannot enter '") + root + "': " + strerror(errno));
    struct stat st;
    // Looks below the current directory at each call, so the later call sees the effect of a chdir
    // made in between. stat follows links, so a link to a directory counts as a tree.
    auto tree_here = [&st] { return stat("filesystem/voza7d-256", &st) == 0 && S_ISDIR(st.st_mode); };
    // An installed program started where there is no tree works on the user's copy of the
    // installed one (made at the first start); --root always names the tree itself.
    std::string user_dir, user_message;
    if (!root && !tree_here()) {
        const UserTree user = USERTREE_Prepare("/proc/self/exe", getenv("XDG_DATA_HOME"), getenv("HOME"),
                                               &user_dir, &user_message);
        if (!user_message.empty()) fprintf(stderr, "emu_voza7d: %s\n", user_message.c_str());
        if (user == UserTree::READY && chdir(user_dir.c_str()) != 0)
            fail(1, "cannot enter '" + user_dir + "': " + strerror(errno));
        // From here root only serves the message below. It points into user_dir, which is why that
        // string is declared outside this block.
        if (user == UserTree::READY) root = user_dir.c_str();
    }
    // Only a warning: start-up goes on without a tree.
    if (!tree_here())
        fprintf(stderr,
                "emu_voza7d: no file tree filesystem/voza7d-256 in '%s'; the transmitter starts in USB mode "
                "(press \\ to switch off)\n",
                root ? root : ".");

    // The protocol is read from Model at each call and not copied now, so the radio side follows a
    // model that is loaded or changed later.
    RADIO_SetProtocolSource([]() -> uint8_t { return static_cast<uint8_t>(Model.protocol); });
    RADIO_HostStart(headless, rf_log, rf_log_path);
    if (headless)
        HEADLESS_Install(script, launch_dir);
    else
        WINDOW_Install(window_options);
    firmware_main();
}

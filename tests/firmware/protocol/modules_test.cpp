// The protocol module family: every protocol id answers the manager as the family's table says.
// The expected rows are written out here independently of the firmware's own table: name,
// command function, radio module, channel map, channel counts, binding at start, bind time, id,
// telemetry, option lists (their texts, step encodings included) and the probe's answer.
#include "protocol_fixture.h"

#include "firmware/config/hardware.h"
#include "firmware/protocol/modules.h"

namespace {

namespace pm = protocol_modules;

// Rows fill this struct by position, so the order of the fields is part of the table's format.
// Conditional answers are kept as short rule strings, which the test below parses and then tries
// out on the live model options.
struct Expected {
    unsigned id;
    const char *name;
    const char *chip; // "-" for none
    const char *map;  // "-" for none
    unsigned channels, default_channels;
    // For the "S=V" form the test sets slot S to V and expects binding at start, then to V + 1 and
    // expects none.
    const char *autobind;  // "no", "always", "fixed0" (when fixed_id is 0), "S=V" (when option S is V)
    uint32_t bind_time;    // ms, or the table's special values
    // "0" means the protocol answers 0 even while the model has a fixed_id.
    const char *id_answer; // "0" or "fixed" (the id in use is fixed_id when it is set)
    // "when S=V:L" expects state 1 with option S at V and 0 otherwise; "unless" expects the
    // reverse. A "-" row expects -1, which differs from the 0 of telemetry that is merely switched
    // off.
    const char *telemetry; // "-", "on:L", "when S=V:L", "unless S=V:L" (L the layout)
    int probe;             // the PCMD_MODULE_RESET answer on the desktop
    // Compared as one whole string with the output of option_text, so the order of options and
    // values counts, and so do the separators.
    const char *options;   // "Label=text|text;..." or ""
};

constexpr uint32_t DONE = pm::BIND_UNTIL_DONE, NONE = pm::BIND_NOT_REPORTED, COMPUTED = pm::BIND_COMPUTED;
// Serves the rows whose whole option list is this one entry; rows with further options spell the
// same text inside their own string.
const char *const FREQ_TUNE = "Freq Tune=-300|300|655361";

// Rows start at id 1, because id 0 is the "None" entry that the test checks on its own. The list
// is built on the first call and shared by later ones.
const std::vector<Expected> &table() {
    static const std::vector<Expected> rows = {
        {1, "ZARO", "CYRF6936", "EATRG", 12, 8, "fixed0", 12000, "fixed", "unless 0=2:1", 1,
         "Telemetry=On|X350|Off"},
        {2, "ZR2801", "CYRF6936", "EATRG", 8, 8, "fixed0", 8344, "0", "-", 0, ""},
        {3, "ZR2601", "CYRF6936", "EATRG", 7, 6, "always", 8344, "0", "-", 0,
         "Chan mode=5+1|Heli|6+1;COL Inv=Normal|Inverted;COL Limit=-100|100"},
        {4, "ZR2401", "CYRF6936", "EATRG", 4, 4, "always", 8344, "0", "-", 0, ""},
        {5, "DSM2", "CYRF6936", "TAERG", 12, 7, "no", 2000, "fixed", "when 0=1:2", 1,
         "Telemetry=Off|On;OrangeRx=No|Yes;HighSpeed=Off|On;F.Log filter=Off|On"},
        {6, "DSMX", "CYRF6936", "TAERG", 12, 7, "no", 2000, "fixed", "when 0=1:2", 1,
         "Telemetry=Off|On;OrangeRx=No|Yes;HighSpeed=Off|On;F.Log filter=Off|On"},
        {7, "J6Pro", "CYRF6936", "AETRG", 12, 6, "no", DONE, "0", "-", 1, ""},
        {8, "WFLY", "CYRF6936", "AETRG", 9, 9, "no", 1500000, "fixed", "-", 1, "Freq-Fine=-300|300|655361"},
        {9, "Flysky", "A7105", "AETRG", 12, 8, "fixed0", COMPUTED, "fixed", "-", 1,
         "WLToys ext.=Off|V9x9|V6x6|V912|CX20;Freq Tune=-300|300|655361"},
        {10, "AFHDS-2A", "A7105", "AETRG", 14, 8, "no", DONE, "fixed", "on:0", 1,
         "Outputs=PWM/IBUS|PPM/IBUS|PWM/SBUS|PPM/SBUS;Servo Hz=50|400|5;"
         "LQI output=None|Ch5|Ch6|Ch7|Ch8|Ch9|Ch10|Ch11|Ch12|Ch13|Ch14;Freq Tune=-300|300|655361;"
         "RX ID=-32768|32767|1;RX ID2=-32768|32767|1"},
        {11, "Hubsan4", "A7105", "AETRG", 13, 13, "0=0", DONE, "0", "when 2=0:1", 1,
         "Format=H107|H301|H501;vTX MHz=5645|5945|5;Telemetry=On|Off;Freq Tune=-300|300|655361"},
        {12, "Joysway", "A7105", "AETRG", 4, 4, "always", NONE, "fixed", "-", 1, FREQ_TUNE},
        {13, "Bugs3", "A7105", "AETRG", 10, 10, "no", DONE, "0", "on:0", 1, FREQ_TUNE},
        {14, "Frsky", "CC2500", "AETRG", 8, 8, "no", DONE, "fixed", "when 0=0:0", 1,
         "Telemetry=On|Off;Freq-Fine=-127|127;Freq-Coarse=-127|127;AD2GAIN=1|255;RSSIChan=None|LastChan"},
        {15, "Frsky-V8", "CC2500", "AETRG", 8, 8, "no", DONE, "fixed", "-", 1,
         "Freq-Fine=-127|127;Freq-Coarse=-127|127"},
        {16, "FrskyX", "CC2500", "AETRG", 16, 8, "no", DONE, "fixed", "on:0", 1,
         "Failsafe=Hold|NoPulse|RX;AD2GAIN=0|2000|655361;Freq-Fine=-127|127;Format=FCC|EU;RSSIChan=None|"
         "LastChan"},
        {17, "Skyartec", "CC2500", "AETRG", 7, 7, "no", NONE, "fixed", "-", 1, ""},
        {18, "S-FHSS", "CC2500", "AETRG", 8, 8, "always", NONE, "fixed", "-", 1,
         "Freq-Fine=-127|127;Freq-Coarse=-127|127"},
        {19, "Corona", "CC2500", "AETRG", 8, 8, "no", pm::BIND_5000_OR_10000, "fixed", "-", 1,
         "Format=V1|V2|FDV3;Freq-Fine=-127|127"},
        {20, "Hitec", "CC2500", "AETRG", 8, 8, "no", DONE, "fixed", "on:0", 1,
         "Format=OPTIMA|MINIMA;Freq-Fine=-127|127"},
        {21, "E010", "CC2500", "AETRG", 8, 8, "always", 3, "fixed", "-", 1,
         "Format=E010|Phoenix;Freq-Fine=-127|127"},
        {22, "V202", "NRF24L01", "AETRG", 12, 6, "1=1", 20, "fixed", "-", 1,
         "Format=V202|JXD-506;Re-bind=No|Yes;250kbps=No|Yes"},
        {23, "SLT", "NRF24L01", "AETRG", 13, 13, "always", NONE, "fixed", "-", 1,
         "Format=V1|V2|Q100|Q200|MR100"},
        {24, "HiSky", "NRF24L01", "AETRG", 7, 6, "no", 8000, "fixed", "-", 1, "Format=Default|HK310 3Ch"},
        {25, "YD717", "NRF24L01", "AETRG", 9, 5, "always", DONE, "fixed", "-", 1,
         "Format=YD717|Sky Wlkr|XinXun|Ni Hui|SymaX4;USE A.ACK=Yes|No"},
        {26, "SymaX", "NRF24L01", "AETRG", 9, 6, "always", 17, "fixed", "-", 1, "SymaX5C=Off|On"},
        {27, "CFlie", "NRF24L01", "AETRG", 5, 5, "no", DONE, "fixed", "unless 0=0:2", 0,
         "Telemetry=Off|ACKPKT|CRTPLOG;CRTP Mode=RPYT|CPPM"},
        {28, "H377", "NRF24L01", "AETRG", 6, 6, "no", 8000, "fixed", "-", 1, ""},
        {29, "HM830", "NRF24L01", "TAERG", 5, 5, "always", DONE, "fixed", "-", 1, ""},
        {30, "KN", "NRF24L01", "TAERG", 11, 11, "0=1", COMPUTED, "fixed", "-", 1,
         "Re-bind=No|Yes;1Mbps=No|Yes;Format=WLToys|Feilun;DynTrim=Off|On"},
        {31, "ESky150", "NRF24L01", "TAERG", 7, 4, "0=1", 10, "fixed", "-", 1, "Re-bind=No|Yes"},
        {32, "ESky", "NRF24L01", "AETRG", 6, 6, "no", 3333, "fixed", "-", 0, ""},
        {33, "BlueFly", "NRF24L01", "AETRG", 6, 6, "no", 8000, "fixed", "-", 1, ""},
        {34, "CX10", "NRF24L01", "AETRG", 12, 5, "always", pm::BIND_COMPUTED_OR_DONE, "fixed", "-", 1,
         "Format=Green|Blue-A|DM007|Q282|JC3015-1|JC3015-2|MK33041|Q242"},
        {35, "CG023", "NRF24L01", "AETRG", 9, 9, "always", COMPUTED, "fixed", "-", 1,
         "Format=CG023|YD-829;Dyn Trims=Off|On"},
        {36, "HonTai", "NRF24L01", "AETRG", 11, 11, "always", COMPUTED, "fixed", "-", 1,
         "Format=Hontai|JJRCX1|FQ777-951"},
        {37, "FY326", "NRF24L01", "AETRG", 11, 11, "always", DONE, "fixed", "-", 1,
         "Format=FY326|FY319;Expert=On|Off"},
        {38, "Bayang", "NRF24L01", "AETRG", 14, 14, "always", 4, "fixed", "when 0=1:2", 1,
         "Telemetry=Off|On;Format=regular|X16-AH|IRDRONE|DHD D4|H8S 3D;Analog Aux=Off|On"},
        {39, "H8-3D", "NRF24L01", "AETRG", 11, 11, "always", 18, "fixed", "-", 1,
         "Format=H8 3D|H20H|H20 Mini|H30 Mini"},
        {40, "MJXq", "NRF24L01", "AETRG", 12, 12, "always", 3, "fixed", "-", 1,
         "Format=WLH08|X600|X800|H26D|H26WH|E010|Phoenix"},
        {41, "MT99XX", "NRF24L01", "AETRG", 9, 9, "always", COMPUTED, "fixed", "-", 1,
         "Format=MT9916|H7|YZ i6S|LS114|FY805"},
        {42, "ASSAN", "NRF24L01", "AETRG", 8, 8, "no", DONE, "fixed", "-", 1, ""},
        {43, "FQ777", "NRF24L01", "AETRG", 10, 10, "always", 40, "fixed", "-", 1, "Format=124 SSV"},
        {44, "iNAV", "NRF24L01", "AETRG", 16, 16, "always", 17, "0", "when 0=0:2", 1,
         "Telemetry=On|Off;RxTx Addr1=-32768|32767|1;RxTx Addr2=-32768|32767|1"},
        {45, "Q303", "NRF24L01", "AETRG", 11, 11, "always", COMPUTED, "fixed", "-", 1,
         "Format=Q303|CX35|CX10D|CX10WD"},
        {46, "GW008", "NRF24L01", "AETRG", 6, 6, "always", DONE, "fixed", "-", 1, ""},
        {47, "DM002", "NRF24L01", "AETRG", 10, 10, "always", NONE, "fixed", "-", 1, ""},
        {48, "Bugs3Mini", "NRF24L01", "AETRG", 10, 10, "no", DONE, "fixed", "on:0", 1,
         "Format=Bugs3 Mini|Bugs 3H;RX Id=-32768|32767|1"},
        {49, "E012", "NRF24L01", "AETRG", 10, 10, "always", 18, "fixed", "-", 1, ""},
        {50, "E015", "NRF24L01", "AETRG", 10, 10, "always", 18, "fixed", "-", 1, ""},
        {51, "NCC1701", "NRF24L01", "AETRG", 5, 5, "always", DONE, "fixed", "on:0", 1, ""},
        {52, "V911S", "NRF24L01", "AETRG", 5, 5, "no", 22, "fixed", "-", 1, ""},
        {53, "GD00X", "NRF24L01", "AETRG", 5, 5, "always", 2, "fixed", "-", 1, ""},
        {54, "LOLI", "NRF24L01", "AETRG", 8, 8, "no", DONE, "fixed", "on:0", 1,
         "Chan 1=Servo|SW|PWM|PPM;Chan 2=Servo|SW|PWM;Chan 3=Servo|SW;Chan 4=Servo|SW;Chan 5=Servo|SW|SBUS;"
         "Chan 6=Servo|SW;Chan 7=Servo|SW|PWM;Chan 8=Servo|SW"},
        {55, "E016H", "NRF24L01", "AETRG", 8, 8, "always", 16, "fixed", "-", 1, ""},
        {56, "V761", "NRF24L01", "AETRG", 5, 5, "always", 28, "fixed", "-", 1, ""},
        {57, "PPM", "-", "-", 10, 6, "always", NONE, "0", "-", 0,
         "Center PW=1000|1800|3276810;Delta PW=100|700|3276810;Notch PW=100|500|3276810;"
         "Frame Size=10000|30000|32768100"},
        {58, "USBHID", "-", "-", 12, 6, "always", NONE, "0", "-", 0, ""},
    };
    return rows;
}

// Turns a channel map into the letters used in the rows: 1, 2, 3, 4, 8 becomes "AETRG". An unknown
// code becomes '?', so it shows up as a mismatch in the failure text instead of being skipped.
std::string map_letters(const uint8_t *map) {
    if (!map) return "-";
    std::string s;
    // The pointer carries no length, so a map must hold at least five entries.
    for (int i = 0; i < 5; i++)
        s += map[i] == 1   ? 'A'
             : map[i] == 2 ? 'E'
             : map[i] == 3 ? 'T'
             : map[i] == 4 ? 'R'
             : map[i] == 8 ? 'G'
                           : '?';
    return s;
}

// Flattens an option list into the row format, for example "Telemetry=Off|On;OrangeRx=No|Yes". The
// numbers of a numeric option are joined in the same way, so its limits and step encoding are
// compared as text too.
std::string option_text(const char *const *list) {
    std::string s;
    ProtoOption o;
    // The list's end is found by asking for the next index until PROTOCOL_OptionAt refuses. A
    // protocol without options, such as J6Pro with its null list, has to be refused at index 0 to
    // give the empty string its row expects.
    for (unsigned i = 0; PROTOCOL_OptionAt(list, i, &o); i++) {
        if (i) s += ';';
        s += std::string(o.label) + '=';
        for (unsigned v = 0; v < o.count; v++)
            s += (v ? "|" : "") + std::string(o.values[v]);
    }
    return s;
}

// "S=V": the option slot and value of a rule.
std::pair<int, int> rule(const std::string &s) {
    // The string must be the bare "S=V" part. Without an '=' the position is npos, npos + 1 wraps
    // to 0, and both halves would read the whole string.
    const auto eq = s.find('=');
    return {std::stoi(s.substr(0, eq)), std::stoi(s.substr(eq + 1))};
}

using Family = ProtocolBench;

// All rows run one after another on the same model, so each block puts back the option or fixed_id
// it changed; the next block counts on options at 0 and fixed_id at 0.
TEST_F(Family, EveryProtocolAnswersTheManagerAsItsRowSays) {
    // Each of the four modules is enabled with a bit of its own: 1, 2, 4 and 8.
    for (int m = 0; m < 4; m++)
        Transmitter.module_enable[m] = {1, uint32_t(1) << m};
    EXPECT_EQ(ProtocolNames[0], std::string("None"));
    EXPECT_EQ(pm::TABLE[0].cmds, nullptr);
    // Adding a protocol id without a row here fails at once, before any row is tried.
    ASSERT_EQ(table().size(), PROTOCOL_COUNT - 1u);
    for (const Expected &e : table()) {
        SCOPED_TRACE(e.name);
        // Cleared for every row, since a protocol can leave values behind: asking PPM for its
        // options writes its defaults into these slots.
        memset(Model.proto_opts, 0, sizeof Model.proto_opts);
        Model.fixed_id = 0;
        Model.protocol = e.id;
        PROTOCOL_Load(1);
        // Stops the test here on a null pointer, because PROTO_Cmds is called directly further
        // down.
        ASSERT_NE(PROTO_Cmds, nullptr);
        EXPECT_EQ(ProtocolNames[e.id], std::string(e.name));
        const unsigned module = PROTOCOL_GetModule(e.id);
        // A module number of 4 or more stands for no radio chip and matches "-". The firmware's
        // name table spells the nRF24 chip with a lower-case l, so the row's spelling is converted
        // before comparing.
        EXPECT_EQ(module < 4 ? MODULE_NAME[module] : "-",
                  std::string(e.chip == std::string("NRF24L01") ? "NRF24l01" : e.chip));
        EXPECT_EQ(map_letters(PROTOCOL_ChannelMap(e.id)), e.map);
        // Has to be read before PROTOCOL_GetOptions below. For PPM that call fills in the default
        // pulse widths, and the answer would then be 11 instead of the row's 10.
        EXPECT_EQ(PROTOCOL_NumChannels(), e.channels);
        EXPECT_EQ(PROTOCOL_DefaultNumChannels(), e.default_channels);
        // Reads the table's field directly, so the special values are compared as stored and not
        // as a worked-out time.
        EXPECT_EQ(pm::TABLE[e.id].bind_time, e.bind_time);
        EXPECT_EQ(option_text(PROTOCOL_GetOptions()), e.options);

        // Binding at start.
        const std::string ab = e.autobind;
        if (ab == "no" || ab == "always") {
            EXPECT_EQ(PROTOCOL_AutoBindEnabled(), ab == "always");
        } else if (ab == "fixed0") {
            // fixed_id is still 0 from the top of the loop; any other value has to turn binding at
            // start off.
            EXPECT_TRUE(PROTOCOL_AutoBindEnabled());
            Model.fixed_id = 5;
            EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
            Model.fixed_id = 0;
        } else {
            const auto [slot, value] = rule(ab);
            Model.proto_opts[slot] = static_cast<int16_t>(value);
            EXPECT_TRUE(PROTOCOL_AutoBindEnabled());
            // The step past V shows that the rule is an equality and not a test for nonzero. For
            // V202 with "1=1", a 2 in slot 1 must not bind.
            Model.proto_opts[slot] = static_cast<int16_t>(value + 1);
            EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
            Model.proto_opts[slot] = 0;
        }

        // The id, when the model has one (ZARO answers the id it uses, once it has started).
        if (e.id != PROTOCOL_ZARO) {
            Model.fixed_id = 0x123456;
            EXPECT_EQ(PROTOCOL_CurrentID(), std::string(e.id_answer) == "fixed" ? 0x123456u : 0u);
            Model.fixed_id = 0;
        }

        // Telemetry.
        const std::string t = e.telemetry;
        if (t == "-") {
            EXPECT_EQ(PROTOCOL_GetTelemetryState(), -1);
        } else if (t.rfind("on:", 0) == 0) {
            EXPECT_EQ(PROTOCOL_GetTelemetryState(), 1);
            EXPECT_EQ(PROTOCOL_GetTelemetryType(), std::stoi(t.substr(3)));
        } else {
            // "when 0=1:2" loses its 5 leading characters and leaves "0=1:2": slot 0, value 1,
            // layout 2. "unless " is 7 characters long.
            const bool when = t.rfind("when ", 0) == 0;
            const std::string r = t.substr(when ? 5 : 7);
            const auto [slot, value] = rule(r.substr(0, r.find(':')));
            // Asked while the options are still 0, so the layout has to be answered whether or not
            // telemetry is on at that moment.
            EXPECT_EQ(PROTOCOL_GetTelemetryType(), std::stoi(r.substr(r.find(':') + 1)));
            Model.proto_opts[slot] = static_cast<int16_t>(value);
            EXPECT_EQ(PROTOCOL_GetTelemetryState(), when ? 1 : 0);
            // Picks a value that surely differs from the rule's: 1 when the rule names 0,
            // otherwise 0. For "unless 0=2:1" the state is 0 at 2 and 1 at 0.
            Model.proto_opts[slot] = static_cast<int16_t>(value == 0 ? 1 : 0);
            EXPECT_EQ(PROTOCOL_GetTelemetryState(), when ? 0 : 1);
            Model.proto_opts[slot] = 0;
        }

        EXPECT_EQ(PROTO_Cmds(PCMD_MODULE_RESET), e.probe);

        // The built modules transmit (J6Pro straight into its data phase, FrskyX after 100 ms, Skyartec's
        // first packet after 10 s, S-FHSS only after its 70 s calibration); the others start nothing.
        events();
        PROTOCOL_Init(true);
        run_ms(5000);
        // ZARO and Flysky bind without a fixed id, Hubsan4 "H107", SymaX and Bayang at every start
        EXPECT_EQ(PROTOCOL_Binding() != 0, e.id == PROTOCOL_ZARO || e.id == PROTOCOL_FLYSKY ||
                                               e.id == PROTOCOL_HUBSAN || e.id == PROTOCOL_SYMAX ||
                                               e.id == PROTOCOL_BAYANG);
        // Together with the 5000 above this makes 12 s, long enough for Skyartec's first packet at
        // 10 s and far short of the end of S-FHSS's calibration.
        run_ms(7000);
        // The events were not taken at the 5 s check, so this looks at the whole 12 s.
        const bool sent = !only(events(), "tx").empty();
        EXPECT_EQ(sent, e.id == PROTOCOL_ZARO || e.id == PROTOCOL_J6PRO || e.id == PROTOCOL_SKYARTEC ||
                            e.id == PROTOCOL_CORONA || e.id == PROTOCOL_FLYSKY || e.id == PROTOCOL_FRSKY ||
                            e.id == PROTOCOL_FRSKY_V8 || e.id == PROTOCOL_FRSKYX || e.id == PROTOCOL_HUBSAN ||
                            e.id == PROTOCOL_SYMAX || e.id == PROTOCOL_BAYANG);
        // Stops the protocol before the next row loads another one.
        PROTOCOL_DeInit();
    }
}

TEST_F(Family, SharedCommandFunctionsAndVariantAnswers) {
    // ZR2x01 serves ids 2 to 4, DSM2 serves DSM2 and DSMX; every other id has its own.
    for (unsigned a = 1; a < PROTOCOL_COUNT; a++)
        for (unsigned b = a + 1; b < PROTOCOL_COUNT; b++) {
            // Since a < b, the first part covers exactly the pairs 2-3, 2-4 and 3-4.
            const bool shared = (a >= 2 && b <= 4) || (a == 5 && b == 6);
            EXPECT_EQ(pm::TABLE[a].cmds == pm::TABLE[b].cmds, shared) << a << " " << b;
        }
    Transmitter.module_enable[MODULE_NRF24L01] = {1, 8};
    // CFlie sends 12 channels in its CPPM mode; stopping it only clears its CONFIG register.
    Model.protocol = 27;
    PROTOCOL_Load(1);
    // Slot 1 is "CRTP Mode" and 1 its second value, CPPM. With the slot at 0 the family table
    // expects 5 channels.
    Model.proto_opts[1] = 1;
    EXPECT_EQ(PROTOCOL_NumChannels(), 12u);
    RadioCaptureOptions o;
    o.keep_transactions = true;
    // Started just before the stop command, so the single transaction expected below belongs to
    // PCMD_DEINIT and not to loading.
    RADIO_CaptureStart(o);
    EXPECT_EQ(PROTO_Cmds(PCMD_DEINIT), 0);
    const auto t = RADIO_TakeTransactions();
    // Guards the access to t[0] as well as checking that nothing else was sent.
    ASSERT_EQ(t.size(), 1u);
    // 20 is the nRF24L01's write command for register 0, CONFIG, and 00 is the value written.
    EXPECT_EQ(RADIO_FormatTransaction(t[0]), "NRF24L01 2000");
    // PPM: the defaults go into all four options together, and the pulses limit the channels.
    Model.protocol = PROTOCOL_PPM;
    PROTOCOL_Load(1);
    // Also removes the 1 that the CFlie part left in slot 1.
    memset(Model.proto_opts, 0, sizeof Model.proto_opts);
    EXPECT_EQ(PROTOCOL_NumChannels(), 10u);
    // Called for its side effect of writing the defaults; the returned list is not needed.
    PROTOCOL_GetOptions();
    EXPECT_EQ(std::vector<int16_t>(Model.proto_opts, Model.proto_opts + 4),
              (std::vector<int16_t>{1100, 400, 400, 22500}));
    // Agrees with center + delta + notch as the longest channel: 1100 + 400 + 400 = 1900, which
    // fits 11 times into 22500 (20900), while a twelfth would need 22800.
    EXPECT_EQ(PROTOCOL_NumChannels(), 11u);
    // The longest pulses and the shortest frame that the option ranges allow. 1800 + 700 + 500 =
    // 3000 fits three times into 10000, in line with the 3 channels expected below.
    const int16_t small[4] = {1800, 700, 500, 10000};
    memcpy(Model.proto_opts, small, sizeof small);
    EXPECT_EQ(PROTOCOL_NumChannels(), 3u);
}

} // namespace

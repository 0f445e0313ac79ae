// The frame shared by every protocol module: the answers to the manager's queries read from the
// module's table row, the chip reset of PCMD_DEINIT and PCMD_MODULE_RESET, and the command
// function of a module whose radio sequence is not built yet.
#include "protocol/modules.h"

#include "misc.h"
#include "target.h"
#include "config/model.h"
#include "protocol/spi/a7105.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/cyrf6936.h"
#include "protocol/spi/nrf24l01.h"

namespace protocol_modules {

namespace {
// Turns a table row and a manager command into an answer, using the options and fixed_id in Model
// as live state. A command enters through command, which sends start and bind to the module's
// callback, stop and probe to reset, and the rest to answer. Placeholder modules come in through
// pending, which first picks the row. Most answers only read the row and Model, but asking for the
// option list also corrects stored options.
bool option_is(OptionRule rule) { return Model.proto_opts[rule.slot] == rule.value; }

// Puts the row's default into its option when the stored value is 0 or out of range, and the
// first text into a list option whose stored index names no text.
void apply_defaults(const Row &r) {
    ProtoOption o;
    for (unsigned i = 0; PROTOCOL_OptionAt(r.options, i, &o); i++) {
        int16_t &v = Model.proto_opts[i];
        // The slot with a default follows only the first rule, and a stored 0 is replaced even
        // where the range admits it: FRSKYX lists 0 to 2000 in slot 1, yet 0 becomes 100.
        if (r.option_default.slot == static_cast<int>(i)) {
            if (v == 0 || v < o.min || v > o.max) v = r.option_default.value;
        } else if (!o.numeric && (v < 0 || static_cast<unsigned>(v) >= o.count)) {
            v = 0;
        }
    }
}

int chip_reset(uint8_t module) {
    switch (module) {
    case MODULE_CYRF6936:
        return CYRF_Reset();
    case MODULE_A7105:
        return A7105_Reset();
    case MODULE_CC2500:
        return CC2500_Reset();
    case MODULE_NRF24L01:
        return NRF24L01_Reset();
    default:
        return 0;
    }
}
} // namespace

intptr_t answer(const Row &r, ProtoCmds cmd) {
    switch (cmd) {
    case PCMD_AUTOBIND_QUERY:
        switch (r.autobind) {
        case ALWAYS:
            return 1;
        case NO_FIXED_ID:
            return Model.fixed_id == 0;
        case OPTION:
            return option_is(r.autobind_option);
        default:
            return 0;
        }
    case PCMD_NUM_CHANNELS:
        // The alternative count is tested first because an unset rule is {0, 0}, which would match
        // any model whose option 0 is 0. CFlie answers 12 when option 1 holds 1, else 5.
        return r.num_channels_alt && option_is(r.alt_channels) ? r.num_channels_alt : r.num_channels;
    case PCMD_DEFAULT_NUM_CHANNELS:
        return r.default_channels;
    case PCMD_CURRENT_ID:
        return r.id == IdAnswer::NONE ? 0 : static_cast<intptr_t>(Model.fixed_id);
    case PCMD_GET_OPTIONS:
        if (!r.options) return 0;
        // Runs before the list is handed out, so this query can write to Model.
        apply_defaults(r);
        return reinterpret_cast<intptr_t>(r.options);
    case PCMD_TELEMETRY_STATE:
        switch (r.telemetry) {
        case ALWAYS_ON:
            return PROTO_TELEM_ON;
        case WHEN_OPTION:
            return option_is(r.telemetry_option) ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
        case UNLESS_OPTION:
            return option_is(r.telemetry_option) ? PROTO_TELEM_OFF : PROTO_TELEM_ON;
        default:
            return PROTO_TELEM_UNSUPPORTED;
        }
    case PCMD_TELEMETRY_TYPE:
        return r.telemetry == UNSUPPORTED ? 0 : r.telemetry_type;
    default:
        return 0;
    }
}

intptr_t reset(const Row &r, ProtoCmds cmd) {
    switch (r.reset) {
    case Reset::CHIP:
        CLOCK_StopTimer();
        // A failed reset becomes -1, keeping it distinct from the 0 of rows that do not handle the
        // command.
        return chip_reset(r.module) ? 1 : -1;
    case Reset::NRF_CONFIG:
        if (cmd == PCMD_DEINIT) NRF24L01_WriteReg(nrf24l01::CONFIG, 0);
        return 0;
    default:
        return 0;
    }
}

intptr_t command(const Row &r, ProtoCmds cmd, void (*start)(bool bind)) {
    switch (cmd) {
    case PCMD_INIT:
    case PCMD_BIND:
        start(cmd == PCMD_BIND);
        return 0;
    case PCMD_DEINIT:
    case PCMD_MODULE_RESET:
        return reset(r, cmd);
    default:
        return answer(r, cmd);
    }
}

uint32_t serial_generator_id() {
    constexpr uint32_t SEED = 0x7649ECA9;
    constexpr unsigned SERIAL_LEN = 12;
    uint32_t s = SEED;
    uint8_t serial[SERIAL_LEN];
    MCU_SerialNumber(serial, SERIAL_LEN);
    // State carries over from byte to byte, so changing the seed or the feeding order gives the
    // same transmitter and model a different id.
    for (uint8_t b : serial)
        rand32_r(&s, b);
    for (unsigned i = 0; i < 4; i++)
        rand32_r(&s, static_cast<uint8_t>(Model.fixed_id >> (8 * i)));
    return rand32_r(&s, 0);
}

const Row &first_row_of(ProtoCmdFunc cmds) {
    for (const Row &r : TABLE)
        if (r.cmds == cmds) return r;
    return TABLE[0];
}

intptr_t pending(ProtoCmdFunc cmds, ProtoCmds cmd) {
    const unsigned p = Model.protocol;
    // The range check must precede the indexing. For ZR2x01_Cmds, protocol 3 selects row 3, while
    // protocol 10 belongs to another module and falls back to row 2.
    const Row &r = p < PROTOCOL_COUNT && TABLE[p].cmds == cmds ? TABLE[p] : first_row_of(cmds);
    return command(r, cmd, [](bool) { CLOCK_StopTimer(); });
}

} // namespace protocol_modules

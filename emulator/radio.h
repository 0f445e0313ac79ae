// The desktop's radio hardware and its RF capture. Behind the SPI bus sit the chip models of
// chips.h, which answer as the chips' data sheets give (a test may install a responder instead);
// with no chip selected a transfer returns the byte it sends. Every chip reset finds its chip
// unless a test says otherwise, and the module switch accepts every configuration. What the capture sees is
// the firmware's side of it: every SPI transaction per chip select (the bytes sent between select and
// deselect, stamped with the emulated time in ms), every module switch configuration, and the
// radio events a decoder per chip reads from the transactions, one text line each:
//
//   MS CHIP tx HEX        a packet written to the chip's transmit FIFO (lower-case hex)
//   MS CHIP channel N     the RF channel register written (the chip's own numbering, decimal)
//   MS CHIP power N       the power setting written (decimal): the CYRF6936's PA bits, the A7105's
//                         TX_TEST, the CC2500's PATABLE, the NRF24L01's amplifier level; the
//                         CYRF6936 and NRF24L01 registers hold more, so they come as reg first
//   MS CHIP mode M        off, tx or rx: the writes of the drivers' set-mode operations (the
//                         CYRF6936's XACT_CFG, the NRF24L01's CONFIG, the A7105's and CC2500's
//                         amplifier pin pair, whose first write shows as reg)
//   MS CHIP strobe CC     a command strobe (hex; an NRF24L01 command that carries data is
//                         followed by its bytes: "strobe 50 73")
//   MS CHIP reg RR VV     any other register write (hex; a multi-byte write gives all its bytes,
//                         a CC2500 burst one line per register)
//
// CHIP is CYRF6936, A7105, CC2500 or NRF24L01. Reads give no events. Beside the chips, the
// capture records what the trainer connector and the USB joystick are given:
//
//   MS PPM frame W1 .. Wn     a pulse train started (PPM_Enable): the widths in microseconds
//   MS USBHID report B1 .. Bn a joystick report sent (HID_Write): its bytes as signed decimals
//
// Threads: in the window the firmware clocks the bus both from its main loop and from the timer
// interrupt (which runs with the main loop halted and must not allocate or use stdio). There the
// capture only copies finished transactions into a fixed ring; a writer thread decodes them into
// the log file. In the headless runner and the tests everything runs on one thread and is decoded
// as each transaction ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "rfdata.h"

// One transaction on a chip select, or one module switch configuration.
struct RadioTransaction {
    enum Kind : uint8_t { CHIP, SWITCH, PPM, HID } kind = CHIP; // PPM, HID: not kept for tests
    uint32_t ms = 0;
    uint8_t module = 0;           // CHIP: 0 CYRF6936, 1 A7105, 2 CC2500, 3 NRF24L01
    uint8_t config = 0;           // CHIP: the module's configuration byte when the transaction ended
    uint8_t protocol = 0;         // CHIP: the model's protocol then (picks the data decoder)
    std::vector<uint8_t> bytes;   // CHIP: bytes sent, the first RADIO_MAX_BYTES of them
    unsigned mask = 0, value = 0; // SWITCH
};
// Bytes kept per transaction; the longest chip FIFO is 64 bytes.
constexpr unsigned RADIO_MAX_BYTES = 256;

// "CYRF6936 9d01" (chip and bytes) or "switch 8f 8e"; for tests and diagnostics.
std::string RADIO_FormatTransaction(const RadioTransaction &t);

// The per-chip decoders, with the little state they need (the amplifier pins are set by pairs
// of writes).
class RadioDecoder {
  public:
    // Appends the events of `t`, one line each, without line ends.
    void decode(const RadioTransaction &t, std::vector<std::string> &lines);
    // Appends the events of one chip transaction to `out`, each line ended by '\n'.
    // `protocol` is the model's protocol: its data decoder (emulator/rfdata.h) adds the data lines.
    void decode(uint32_t ms, unsigned module, uint8_t config, const uint8_t *bytes, size_t length,
                std::string &out, uint8_t protocol = 0);

  private:
    void cyrf6936();
    void a7105();
    void cc2500(bool swapped);
    void nrf24l01();
    void begin();
    void emit(const char *what);
    void emit_dec(const char *kind, unsigned value);
    void emit_hex(const char *kind, const uint8_t *data, size_t length);
    void emit_reg(unsigned reg, const uint8_t *data, size_t length);
    void emit_tx(const uint8_t *data, size_t length);

    std::string *out_ = nullptr;
    const uint8_t *bytes_ = nullptr;
    size_t length_ = 0;
    char prefix_[32] = {};
    size_t prefix_length_ = 0;
    int a7105_gio1_ = -1;    // last value written to the A7105's GIO1 pin setting
    int cc2500_iocfg2_ = -1; // last value written to the CC2500's GDO2 pin setting
    unsigned module_ = 0;
    uint8_t protocol_ = 0;
    uint8_t data_protocol_ = 0; // the protocol `data_` belongs to
    RfChannels data_{};         // what the receiver has had so far
};

struct RadioCaptureOptions {
    bool keep_events = false;       // collect events for RADIO_TakeEvents (the script's rf)
    bool keep_transactions = false; // collect transactions for RADIO_TakeTransactions (tests)
    FILE *log = nullptr;            // write every event here (the caller keeps the file)
    const char *log_name = nullptr; // the log's name in the message of its first write error
    bool threaded = false;          // the window: decode on a writer thread, log only
    // Without a log, events are decoded only when taken or when this many bytes of transactions
    // wait for it.
    size_t deferred_limit = size_t{16} << 20;
};
// Starts capturing (clears what an earlier capture collected).
void RADIO_CaptureStart(const RadioCaptureOptions &options);
// Ends the capture: a threaded capture decodes what is left, writes it and stops its thread.
// Registered with atexit by a threaded start.
void RADIO_CaptureStop();
// The capture of emu_voza7d: headless keeps events for rf and logs to `log` if given; the window
// captures only when given a log. The first failed write of the log is reported with HOST_ReportError
// (naming `log_name`), and so is a failed last flush when the capture stops.
void RADIO_HostStart(bool headless, FILE *log, const char *log_name);

// How the capture learns the model's protocol at the end of each transaction, for the data lines
// (emulator/rfdata.h); without a source no data lines are made. The host installs one that reads
// the model record (the capture itself names no firmware record, so that tests may link it alone).
void RADIO_SetProtocolSource(uint8_t (*source)());

// The trainer connector's pulse train (`pulses` ends with 0; at most RADIO_MAX_PPM_PULSES are
// recorded) and a USB joystick report, recorded as their event lines.
constexpr unsigned RADIO_MAX_PPM_PULSES = 32;
void RADIO_PpmFrame(const volatile uint16_t *pulses);
void RADIO_HidReport(const int8_t *data, unsigned length);

// Events and transactions collected since the last call.
std::string RADIO_TakeEvents();
std::vector<RadioTransaction> RADIO_TakeTransactions();
// Writes RADIO_TakeEvents to `out`. Events beyond RADIO_MAX_PENDING_EVENTS since the last call
// are not kept: a line "# N more events dropped" follows then.
void RADIO_PrintEvents(FILE *out);
constexpr size_t RADIO_MAX_PENDING_EVENTS = 1000000;

// Test hooks. A responder answers each transfer in place of the chip models (which still take
// every byte): `byte` is the byte being
// sent to `module` (-1: nothing selected) and `sent` the bytes of that module's open transaction,
// `byte` the last of them; for a three-wire read `three_wire` is true and nothing new was sent
// (`byte` is 0). Null restores the chip models' answers.
using RadioResponder = uint8_t (*)(void *context, int module, uint8_t byte, const uint8_t *sent,
                                   unsigned count, bool three_wire);
void RADIO_SetResponder(RadioResponder responder, void *context);
// What a chip reset finds: the desktop's default is every chip present.
enum RadioPresence : uint8_t { RADIO_CHIP_PRESENT, RADIO_CHIP_ABSENT, RADIO_CHIP_AS_READ };
void RADIO_SetPresence(int module, RadioPresence presence);
// The module switch lines SPI_ProtoGetPinConfig reports (0 by default).
void RADIO_SetPinConfig(int module, int state, int lines);

// Models of the four radio chips behind the desktop's SPI bus. Each answers the bytes the
// firmware clocks in as its data sheet gives: registers read back what was written (at power-on
// they hold the data sheet's reset values where the model keeps them, else 0), a finished
// transmission shows in the chip's status (CYRF6936 TX_IRQ_STATUS TXC, A7105 MODE with TRER
// clear, CC2500 back in the state MCSM1 names, NRF24L01 STATUS TX_DS with an empty transmit FIFO),
// and nothing is received unless a packet was queued for the chip. There is no air: a packet
// counts as sent the moment the chip is told to send it, and a queued packet arrives as soon as
// the chip is receiving.
//
// Fixed storage only: the chips are clocked from the window's timer interrupt as well.
#pragma once

#include <cstddef>
#include <cstdint>

// A transaction on `module` (0 CYRF6936, 1 A7105, 2 CC2500, 3 NRF24L01) starts (chip select
// low) or ends (high).
void CHIPS_Select(int module, bool selected);
// One byte clocked into the selected `module`; the byte the chip clocks out in the same transfer.
uint8_t CHIPS_Transfer(int module, uint8_t byte);
// The A7105's three-wire read: the byte the chip drives on its data line.
uint8_t CHIPS_Read3Wire(int module);

// Every chip back to its power-on state and its queue emptied; the CYRF6936's surroundings stay.
void CHIPS_PowerOn();

// Packets a chip receives next, in order: the bytes as they land in its receive buffer or FIFO.
// The CYRF6936 takes at most 16 bytes, the A7105 and CC2500 64, the NRF24L01 32. False when the
// module is unknown, the packet is empty or too long, or the queue is full.
constexpr size_t CHIPS_QUEUE_DEPTH = 8;
bool CHIPS_QueueReceived(int module, const uint8_t *data, size_t length);
// Packets queued for `module` and not yet received.
size_t CHIPS_Queued(int module);
// Empties the queue of `module`.
void CHIPS_ClearQueue(int module);
// The longest packet `module` receives (0 for an unknown module).
size_t CHIPS_MaxReceived(int module);

// What the CYRF6936 reads from its surroundings: its 6-byte manufacturer id (all 0 at power-on)
// and the noise level its RSSI register shows on each of the 80 channels. The band starts quiet:
// every channel at the same low floor, so a scan is repeatable and every channel ties in a search
// for the quietest one.
constexpr uint8_t CHIPS_CYRF_NOISE_FLOOR = 2;
void CHIPS_SetCyrfMfgId(const uint8_t id[6]);
void CHIPS_SetCyrfNoise(unsigned channel, uint8_t level);
// Every channel back to the floor.
void CHIPS_ClearCyrfNoise();

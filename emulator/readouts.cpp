// The labels of the window's input readouts (kept apart from the controls, so that a program that
// reads the controls does not pull in the input-source names).
#include "channels.h"

#include "firmware/inputs.h"
#include "firmware/misc.h"

const char *const tx_stick_names[4] = {"RIGHT_H", "LEFT_V", "RIGHT_V", "LEFT_H"};

void CHAN_InputLabel(std::span<char> buffer, int input) {
    if (input >= 1 && input <= 4)
        strlcpy(buffer.data(), tx_stick_names[input - 1], buffer.size());
    else
        INPUT_SourceName(buffer, static_cast<unsigned>(input));
}

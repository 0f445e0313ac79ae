// The model's timers. Built so far: their names (the model file and the layouts store timers by
// name, so a name must exist for them to survive a save).
#include "timer.h"

#include "tfp_printf.h"
#include "config/language.h"

char *TIMER_Name(char *buffer, unsigned index) {
    tfp_snprintf(buffer, 12, "%s%d", _tr("Timer"), static_cast<int>(index + 1));
    return buffer;
}

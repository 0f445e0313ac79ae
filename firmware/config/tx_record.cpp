// The transmitter settings record itself. It sits alone in this file so that code that only reads
// the record does not drag the tx.ini reader and writer into its link.
#include "config/tx.h"

TransmitterRecord Transmitter;

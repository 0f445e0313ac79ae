// The protocol manager.
#pragma once
void PROTOCOL_InitModules();
void PROTOCOL_CheckDialogs();

// ---- used by the model file; the manager itself is not built yet --------------------------------
enum { PROTOCOL_COUNT = 59 }; // protocol ids 0..58
// Display names of the protocol ids, in id order ("None" for 0); the model file stores these.
extern const char *const ProtocolNames[PROTOCOL_COUNT];
// Sets the active command function for Model.protocol (the flag is ignored).
void PROTOCOL_Load(int no_dialog);
void PROTOCOL_DeInit();
// The active protocol's option list: per option its label, its value texts and an empty entry;
// one more empty entry ends the list. nullptr when the protocol has no options.
const char *const *PROTOCOL_GetOptions();
// True when protocol id needs a radio module and that module has a power amplifier.
bool PROTOCOL_HasPowerAmp(unsigned protocol);

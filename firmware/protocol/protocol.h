// The protocol manager.
#pragma once
void PROTOCOL_InitModules();
void PROTOCOL_CheckDialogs();

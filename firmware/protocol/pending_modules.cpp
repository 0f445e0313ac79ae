// The command functions of the protocol modules whose radio sequences are not built yet. Each one
// answers the manager from its table row (found by its command function: the model's row or the
// module's first) and resets its chip when stopped or probed, but starting or binding one transmits
// nothing: firmware/pending.cpp lists them. They are weak placeholders like every other: a module
// that is built defines its command function in its own file and removes its line here.
#include "protocol/modules.h"

#include "target.h"
#include "config/model.h"

using protocol_modules::pending;

#define PLACEHOLDER __attribute__((weak))

PLACEHOLDER intptr_t ZR2x01_Cmds(ProtoCmds cmd) { return pending(ZR2x01_Cmds, cmd); }
PLACEHOLDER intptr_t WFLY_Cmds(ProtoCmds cmd) { return pending(WFLY_Cmds, cmd); }
PLACEHOLDER intptr_t JOYSWAY_Cmds(ProtoCmds cmd) { return pending(JOYSWAY_Cmds, cmd); }
PLACEHOLDER intptr_t BUGS3_Cmds(ProtoCmds cmd) { return pending(BUGS3_Cmds, cmd); }
PLACEHOLDER intptr_t Hitec_Cmds(ProtoCmds cmd) { return pending(Hitec_Cmds, cmd); }
PLACEHOLDER intptr_t SLT_Cmds(ProtoCmds cmd) { return pending(SLT_Cmds, cmd); }
PLACEHOLDER intptr_t HiSky_Cmds(ProtoCmds cmd) { return pending(HiSky_Cmds, cmd); }
PLACEHOLDER intptr_t YD717_Cmds(ProtoCmds cmd) { return pending(YD717_Cmds, cmd); }
PLACEHOLDER intptr_t CFlie_Cmds(ProtoCmds cmd) { return pending(CFlie_Cmds, cmd); }
PLACEHOLDER intptr_t H377_Cmds(ProtoCmds cmd) { return pending(H377_Cmds, cmd); }
PLACEHOLDER intptr_t HM830_Cmds(ProtoCmds cmd) { return pending(HM830_Cmds, cmd); }
PLACEHOLDER intptr_t KN_Cmds(ProtoCmds cmd) { return pending(KN_Cmds, cmd); }
PLACEHOLDER intptr_t ESKY150_Cmds(ProtoCmds cmd) { return pending(ESKY150_Cmds, cmd); }
PLACEHOLDER intptr_t ESKY_Cmds(ProtoCmds cmd) { return pending(ESKY_Cmds, cmd); }
PLACEHOLDER intptr_t BlueFly_Cmds(ProtoCmds cmd) { return pending(BlueFly_Cmds, cmd); }
PLACEHOLDER intptr_t FY326_Cmds(ProtoCmds cmd) { return pending(FY326_Cmds, cmd); }
PLACEHOLDER intptr_t ASSAN_Cmds(ProtoCmds cmd) { return pending(ASSAN_Cmds, cmd); }
PLACEHOLDER intptr_t FQ777_Cmds(ProtoCmds cmd) { return pending(FQ777_Cmds, cmd); }
PLACEHOLDER intptr_t INAV_Cmds(ProtoCmds cmd) { return pending(INAV_Cmds, cmd); }
PLACEHOLDER intptr_t NCC1701_Cmds(ProtoCmds cmd) { return pending(NCC1701_Cmds, cmd); }
PLACEHOLDER intptr_t LOLI_Cmds(ProtoCmds cmd) { return pending(LOLI_Cmds, cmd); }

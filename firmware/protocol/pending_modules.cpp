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
PLACEHOLDER intptr_t E010_Cmds(ProtoCmds cmd) { return pending(E010_Cmds, cmd); }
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
PLACEHOLDER intptr_t CX10_Cmds(ProtoCmds cmd) { return pending(CX10_Cmds, cmd); }
PLACEHOLDER intptr_t CG023_Cmds(ProtoCmds cmd) { return pending(CG023_Cmds, cmd); }
PLACEHOLDER intptr_t HonTai_Cmds(ProtoCmds cmd) { return pending(HonTai_Cmds, cmd); }
PLACEHOLDER intptr_t FY326_Cmds(ProtoCmds cmd) { return pending(FY326_Cmds, cmd); }
PLACEHOLDER intptr_t Bayang_Cmds(ProtoCmds cmd) { return pending(Bayang_Cmds, cmd); }
PLACEHOLDER intptr_t H8_3D_Cmds(ProtoCmds cmd) { return pending(H8_3D_Cmds, cmd); }
PLACEHOLDER intptr_t MJXq_Cmds(ProtoCmds cmd) { return pending(MJXq_Cmds, cmd); }
PLACEHOLDER intptr_t MT99XX_Cmds(ProtoCmds cmd) { return pending(MT99XX_Cmds, cmd); }
PLACEHOLDER intptr_t ASSAN_Cmds(ProtoCmds cmd) { return pending(ASSAN_Cmds, cmd); }
PLACEHOLDER intptr_t FQ777_Cmds(ProtoCmds cmd) { return pending(FQ777_Cmds, cmd); }
PLACEHOLDER intptr_t INAV_Cmds(ProtoCmds cmd) { return pending(INAV_Cmds, cmd); }
PLACEHOLDER intptr_t Q303_Cmds(ProtoCmds cmd) { return pending(Q303_Cmds, cmd); }
PLACEHOLDER intptr_t GW008_Cmds(ProtoCmds cmd) { return pending(GW008_Cmds, cmd); }
PLACEHOLDER intptr_t DM002_Cmds(ProtoCmds cmd) { return pending(DM002_Cmds, cmd); }
PLACEHOLDER intptr_t BUGS3MINI_Cmds(ProtoCmds cmd) { return pending(BUGS3MINI_Cmds, cmd); }
PLACEHOLDER intptr_t E012_Cmds(ProtoCmds cmd) { return pending(E012_Cmds, cmd); }
PLACEHOLDER intptr_t E015_Cmds(ProtoCmds cmd) { return pending(E015_Cmds, cmd); }
PLACEHOLDER intptr_t NCC1701_Cmds(ProtoCmds cmd) { return pending(NCC1701_Cmds, cmd); }
PLACEHOLDER intptr_t V911S_Cmds(ProtoCmds cmd) { return pending(V911S_Cmds, cmd); }
PLACEHOLDER intptr_t GD00X_Cmds(ProtoCmds cmd) { return pending(GD00X_Cmds, cmd); }
PLACEHOLDER intptr_t LOLI_Cmds(ProtoCmds cmd) { return pending(LOLI_Cmds, cmd); }
PLACEHOLDER intptr_t E016H_Cmds(ProtoCmds cmd) { return pending(E016H_Cmds, cmd); }
PLACEHOLDER intptr_t V761_Cmds(ProtoCmds cmd) { return pending(V761_Cmds, cmd); }

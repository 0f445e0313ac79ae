// The protocol manager's one entry to the system dialogs: safety, binding and missing modules.
// Apart from the dialogs themselves, so that a test of the manager alone can record the calls.
#include "pages.h"
#include "protocol/protocol.h"

int PAGE_ProtocolDialog(ProtocolDialog dialog, const char *const *modules) {
    switch (dialog) {
    case PROTO_DIALOG_VISIBLE:
        return PAGE_DialogVisible() ? 1 : 0;
    case PROTO_DIALOG_SAFETY:
        PAGE_ShowSafetyDialog();
        break;
    case PROTO_DIALOG_BINDING:
        PAGE_ShowBindingDialog(false);
        break;
    case PROTO_DIALOG_BINDING_UPDATE:
        PAGE_ShowBindingDialog(true);
        break;
    case PROTO_DIALOG_BINDING_CLOSE:
        PAGE_CloseBindingDialog();
        break;
    case PROTO_DIALOG_MODULES:
        if (modules) PAGE_ShowModuleDialog(modules);
        break;
    }
    return 0;
}

// The editor's event handlers in the compiled-program convention: each calls its cdecl target
// (window, event, result address) and fails through the kernel when the target reports the event
// as not handled (0).
#include "cvxgui/compiledHandlerEntry.inc"
        .text
        // The editor windows', the dialogs' and the status lines' handlers.
        COMPILED_EVENT_HANDLER cvxedit_handlerEntry, cvxedit_handleEvent
        COMPILED_EVENT_HANDLER cvxedit_dialogEntry, cvxedit_handleDialogEvent
        COMPILED_EVENT_HANDLER cvxedit_statusLineEntry, cvxedit_handleStatusLineEvent
        .section .note.GNU-stack,"",@progbits

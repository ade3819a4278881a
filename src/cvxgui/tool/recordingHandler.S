// The probe's event handler in the compiled convention: it hands window, event and result address
// to probe_eventRecorded (cdecl) and fails when that gives 0.
#include "cvxgui/compiledHandlerEntry.inc"
        .text
        COMPILED_EVENT_HANDLER probe_handler_records, probe_eventRecorded
        .section .note.GNU-stack,"",@progbits

// An editor owner's event handler in the compiled convention, for the tests that run an editor
// through the GUI library: it hands each event to edit_test_ownerEvent (cdecl: window, event,
// result address) and fails when that gives 0.
#include "cvxgui/compiledHandlerEntry.inc"
        .text
        COMPILED_EVENT_HANDLER edit_test_ownerHandler, edit_test_ownerEvent
        .section .note.GNU-stack,"",@progbits

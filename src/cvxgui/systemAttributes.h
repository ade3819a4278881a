// The settings a program reads and sets through numbered attributes that initialisation copies
// into the task data.
#pragma once

namespace cvx::gui {

// Copies MDI mode, the erase-background and edit-change settings and the four MDI margins into
// task-data words 1-7.
void copySettingsIntoTaskData();

// Whether edit fields and list edits report no change (attribute 10007, non-zero): the task
// data's word once initialised, the library's setting before.
bool editChangesSuppressed();

} // namespace cvx::gui

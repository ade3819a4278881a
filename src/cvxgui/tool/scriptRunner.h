// The probe's `run` command: a script of window actions played through the GUI library against the
// headless window model. The log that it prints holds every native message and call the model
// served and every event the library delivered to a window's handler ("event HWND TEXT").
//
// Script lines (numbers decimal or 0x hex, texts in '...' or "..."; # starts a comment):
//   task TITLE [FLAGS [MENU]]  the task window (class ZBLFrame32) from its window flags, [] if
//                         none, with the menu bar of a menu term (menu_struct) when one is given
//   dialog LIST           a modeless dialog of the task window from a window-definition list
//   settext ID TEXT       sets the text of the dialog's control ID
//   click ID              clicks the dialog's control ID
//   close                 asks the dialog to close
//   post MSG WPARAM LPARAM  posts a message to the task window
//   advance MS            moves the virtual clock on
//   pump                  dispatches queued messages up to the quit message ("quit CODE")
// and the data verbs (dataCommands.h) and the library verbs (libraryVerbs.h: draw, print, process;
// libraryDataVerbs.h: pict, mf, cb, menu).
#pragma once

#include <ostream>
#include <string>

namespace cvx::gui::probe {

// Runs the script text; errors name the line and give exit code 1.
int runScript(const std::string& script, std::ostream& out);

} // namespace cvx::gui::probe

// The texts of a main source file's syntax trees (literals, names' own units) are given back at
// the file's end when nothing of the run can read them: the file read no other file, so its
// declarations end with it; it made nothing in the run region; and no browse information was
// asked for. The next file's texts take their memory, so a run of many such files keeps none.
#pragma once

namespace cvx::compiler::fileTexts {

// At a main source file's start, once the previous file is finished (its file region released):
// gives back the previous file's texts where nothing can read them, and marks where this file's
// texts begin.
void startMainFile();
// Phase 1 reads a file for the current main source file (the main file or an included one).
void noteFileRead(bool browseInfoRequired);
// Forgets the mark: the texts made so far stay (a new run in the same process, for tests).
void reset();

} // namespace cvx::compiler::fileTexts

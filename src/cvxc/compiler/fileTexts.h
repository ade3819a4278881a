// The texts of a main source file's syntax trees (literals, names' own units) and the symbols made
// for its new names are given back at the file's end when nothing of the run can read them: the
// file read no other file, so its declarations end with it; it made nothing in the run region; no
// browse information was asked for; and no holder that outlives the file interned one of those
// names (runtime::releaseSymbolsSinceMark). The next file's texts and names take their memory,
// so a run of many such files keeps none.
#pragma once

namespace cvx::compiler::fileTexts {

// At a main source file's start, once the previous file is finished (its file region released):
// gives back the previous file's texts and new symbols where nothing can read them, and marks
// where this file's texts and symbols begin.
void startMainFile();
// Phase 1 reads a file for the current main source file (the main file or an included one).
void noteFileRead(bool browseInfoRequired);
// Forgets the mark: the texts and symbols made so far stay (a new run in the same process, for
// tests).
void reset();

} // namespace cvx::compiler::fileTexts

// The settings of a compiler run with their defaults, and the rest of the options object's state.
// optionValues is the group that a source file's #options directives may change for that file
// only: it is copied before the first change and copied back when the file is done.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/compilerOptions/sourceNameList.h"
#include "cvxc/Support/messageMgr/messageSettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvx::compiler {

// aserror, aswarning, nowarning: shared with the message manager, which applies them.
using warningKind = messageMgr::warningKind;
enum class profileState : std::uint8_t { prof_off = 1, prof_on, prof_min };
// The MACHINE option accepts only x86; machine_x64 is set directly where the 64-bit target
// description is wanted (its sizes are kept for the day a 64-bit back end exists).
enum class targetMachineType : std::uint8_t { machine_x86 = 1, machine_x64 };

// One per-number warning setting.
struct warningSetting {
  std::uint32_t number;
  warningKind kind;
  friend bool operator==(const warningSetting&, const warningSetting&) = default;
};

// One file-name redirection: reading From reads To instead.
struct redirection {
  std::u16string from;
  std::u16string to;
  friend bool operator==(const redirection&, const redirection&) = default;
};

// One development-environment variable; lowerName is the key.
struct ideVariable {
  std::u16string lowerName;
  std::u16string name;
  std::u16string value;
  friend bool operator==(const ideVariable&, const ideVariable&) = default;
};

// The settings, with their defaults.
struct optionValues {
  bool checkrange = true;
  bool checkintegraloverflow = true;
  bool checkstack = false;
  bool checkfacts = true;
  bool checkcccc = false;
  std::vector<std::u16string> includedir;
  // At most one entry per number; the latest assignment is last.
  std::vector<warningSetting> warnings = {{527, warningKind::nowarning}, {668, warningKind::nowarning},
                                          {664, warningKind::nowarning}, {657, warningKind::nowarning},
                                          {227, warningKind::nowarning}, {667, warningKind::nowarning}};
  bool warningaserrors = false;
  bool warningsoff = false;
  bool debugfull = false;
  bool debuglineno = true;
  bool listingany = true;
  bool listinginclude = false;
  bool listingstatistics = true;
  bool listingmessage = true;
  bool listingrequires = false;
  bool listingunicode = false;
  bool listingtextwitherror = false;
  basicTypes::predicateMode goalmode = basicTypes::predicateMode::pm_procedure;
  bool optimizefinal = true;
  bool optimizeterms = true;
  bool optimizestack = false;
  bool optimizesize = true;
  bool optimizebacktracking = false;
  std::u16string objectdirectory;
  std::u16string listingfile;
  std::u16string debugdir;
  std::uint32_t maxerrors = 20;
  std::uint32_t maxwarnings = 100;
  bool syntaxonly = false;
  bool readonlyterm = false;
  bool cvx2c = false;
  std::u16string cvx2cdir;
  profileState profile = profileState::prof_off;
  bool diagnostictime = false;
  bool diagnostictimecsv = false;
  bool diagnosticlog = false;
  bool diagnosticmemory = false;
  bool diagnosticnewfeature = false;
  bool diagnostictype = false;
  std::u16string koylisting;
  std::u16string idecommunication;
  bool coffextension = false;
  bool weaktypecheck = false;
  std::vector<redirection> redirects;
  targetMachineType targetmachine = targetMachineType::machine_x86;
  std::vector<ideVariable> idevariables;

  friend bool operator==(const optionValues&, const optionValues&) = default;
};

// The whole state of an options object.
struct optionState {
  optionValues values;
  // Nothing was received, not even blanks. The text itself is not kept: the run's list of sources
  // holds the names it gave, and a run of many files named on the command line would keep them twice.
  bool commandlineempty = true;
  sourceNameList files;                        // source files, in command-line order
  std::uint32_t filescount = 0;                // source-file parameters met
  std::vector<std::u16string> alreadyusedfile; // lower-cased names of command files read
  std::vector<std::u16string> commandfiles;    // the same names as written, which no output may overwrite
  bool showhelp = false;
  std::u16string oddredirect; // first half of a redirection pair
  bool showversion = false;
  std::optional<optionValues> savedoptionvalues; // settings before the first #options of a file
};

} // namespace cvx::compiler

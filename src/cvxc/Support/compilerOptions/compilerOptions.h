// The options object: every setting of a compiler run, filled once from the command line and its
// command files (_parseCommandLine), then read by the phases, the message manager, the driver and
// the code generator through the queries below. Bad options are reported through the message
// manager (c071) and never stop the parsing.
#pragma once

#include "cvxc/Support/compilerOptions/optionValues.h"
#include "cvxc/Support/message/message.h"
#include "cvxcgen/backend/compilerOptions_interface.h"
#include "platform/textOutput.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::compiler {

// The code generator reads its settings through the back end's options interface.
class compilerOptions : public cgen::compilerOptions_interface {
public:
  // The run's object: defaults, then the command line (the text after the program's name) with
  // its command files. Every problem is recorded in the message manager.
  static std::unique_ptr<compilerOptions> _parseCommandLine(std::u16string_view commandLine);
  // Defaults only; commandlineempty tells whether any text was given.
  static std::unique_ptr<compilerOptions> _loadDefaultSettings(std::u16string_view commandLine);
  // Defaults with an empty command line.
  static std::unique_ptr<compilerOptions> _newDefault();

  compilerOptions() = default;
  ~compilerOptions() override;

  // Checks in generated code.
  bool isCheckRange() const { return state_.values.checkrange; }
  bool isCheckIntegralOverflow() const { return state_.values.checkintegraloverflow; }
  bool isCheckStack() const { return state_.values.checkstack; }
  bool isCheckFacts() const { return state_.values.checkfacts; }
  bool get_IsCheckCCCC() const override { return state_.values.checkcccc; }

  // Include directories, in search order.
  const std::vector<std::u16string>& getIncludeDirectory_nd() const { return state_.values.includedir; }
  // Source files named on the command line, in order.
  const sourceNameList& _getSourceFileName_nd() const { return state_.files; }

  // Warnings: per-number settings in assignment order; the general switches.
  const std::vector<warningSetting>& getWarnings_nd() const { return state_.values.warnings; }
  bool isWarningAsErrors() const { return state_.values.warningaserrors; }
  bool isWarningsOff() const { return state_.values.warningsoff; }
  // All warnings off, or this number set to nowarning.
  bool isWarningOff(std::uint32_t number) const;

  // Writes the usage text when asked for (or when nothing is to be compiled), else the version
  // banner when asked for, else nothing.
  void helpAndVer(platform::textOutput& stream) const;
  // Empty command line, or HELP / "?" given.
  bool isHelp() const { return state_.commandlineempty || state_.showhelp; }

  bool debugFull() const { return state_.values.debugfull; }
  bool get_IsDebugFull() const override { return state_.values.debugfull; }
  bool isDebugLineNo() const { return state_.values.debuglineno; }
  bool get_IsDebugLineNo() const override { return state_.values.debuglineno; }

  // Listing.
  bool isListingAll() const { return true; }
  bool isListingNone() const { return !state_.values.listingany; }
  bool isListingMin() const { return true; }
  bool isListingInclude() const { return state_.values.listinginclude; }
  bool isListingStatistics() const { return state_.values.listingstatistics; }
  bool isListingMessage() const { return state_.values.listingmessage; }
  bool isListingTextWithError() const { return state_.values.listingtextwitherror; }
  bool isListingRequires() const { return state_.values.listingrequires; }
  bool isListingUnicode() const { return state_.values.listingunicode; }
  bool isKoylisting() const { return !state_.values.koylisting.empty(); }

  basicTypes::predicateMode _getGoalMode() const { return state_.values.goalmode; }

  // Optimisations.
  bool isOptimizeFinal() const { return state_.values.optimizefinal; }
  bool isOptimizeTerms() const { return state_.values.optimizeterms; }
  bool isOptimizeStack() const { return state_.values.optimizestack; }
  bool isOptimizeSize() const { return state_.values.optimizesize; }
  bool isOptimizeBackTracking() const { return state_.values.optimizebacktracking; }
  bool get_IsOptimizeBackTracking() const override { return state_.values.optimizebacktracking; }
  bool get_IsOptimizeSize() const override { return state_.values.optimizesize; }

  // Output places. A directory named "nul" (any case) asks for nothing to be written there.
  const std::u16string& objectDirectory() const { return state_.values.objectdirectory; }
  bool isGoodObjectDirectory() const;
  const std::u16string& _getDebugDirectory() const { return state_.values.debugdir; }
  bool isGoodDebugDirectory() const;
  // Empty: the listing goes to standard output.
  const std::u16string& _getListingFile() const { return state_.values.listingfile; }

  // Display limits of the message manager.
  std::uint32_t _getMaxErrors() const { return state_.values.maxerrors; }
  std::uint32_t _getMaxWarnings() const { return state_.values.maxwarnings; }

  bool isShowVersion() const { return state_.showversion; }
  bool isSyntaxOnly() const { return state_.values.syntaxonly; }
  bool isReadOnlyTerm() const { return state_.values.readonlyterm; }
  bool isCvx2c() const { return state_.values.cvx2c || !state_.values.cvx2cdir.empty(); }
  const std::u16string& _getCvx2cDirectory() const { return state_.values.cvx2cdir; }
  bool isGoodCvx2cDirectory() const { return !state_.values.cvx2cdir.empty(); }
  bool isProfile() const { return state_.values.profile == profileState::prof_on; }
  bool isMinProfile() const { return state_.values.profile == profileState::prof_min; }

  // Diagnostics of the compiler itself.
  bool isDiagnosticTime() const { return state_.values.diagnostictime; }
  bool isDiagnosticTimeCSV() const { return state_.values.diagnostictimecsv; }
  bool isDiagnosticLog() const { return state_.values.diagnosticlog; }
  bool isDiagnosticMemory() const { return state_.values.diagnosticmemory; }
  bool isDiagnosticNewFeature() const { return state_.values.diagnosticnewfeature; }
  bool isDiagnosticType() const { return state_.values.diagnostictype; }

  // Writes the development-environment listing when one was asked for; returns the recorded
  // diagnostic of a failed write.
  std::optional<message::message> koyListing_save();

  bool get_CoffExtension() const override { return state_.values.coffextension; }
  bool isWeakTypeCheck() const { return state_.values.weaktypecheck; }

  // A source file's #options text at the directive's position; restore undoes every such change
  // made since the last restore.
  void expand(const basicTypes::cursor& where, std::u16string_view text);
  void restore();

  // The name that reading FileName really reads (first redirection whose From equals it exactly).
  std::u16string _redirect(std::u16string_view fileName) const;

  // The development environment's communication name.
  void ideCommunication(std::u16string name) { state_.values.idecommunication = std::move(name); }
  const std::u16string& ideCommunication() const { return state_.values.idecommunication; }

  targetMachineType targetMachine() const { return state_.values.targetmachine; }
  targetMachineType get_TargetMachine() const { return state_.values.targetmachine; }

  // Value of a development-environment variable, names compared ignoring case.
  std::optional<std::u16string> _tryLookUpIdeVariableValue(std::u16string_view name) const;

  // The whole state, for the option reader and for tests.
  const optionState& state() const { return state_; }
  optionState& mutableState() { return state_; }

private:
  optionState state_;
};

// The version banner: "Corvex Compiler Version 7, Build 7.1.0.0; <date> <time>\n" and the
// copyright line.
std::u16string compilerVersionBanner();
// The date ("yyyy-MM-dd") and time ("hh:mm:ss") the compiler was built, which the banner shows
// and the built-in scope's stamps hold.
std::u16string compilerBuildDate();
std::u16string compilerBuildTime();

} // namespace cvx::compiler

// The value assigners of the options object (see assigners.h). An assigner that takes a kind of
// value refuses every other kind; "not-b" is the negated boolean of a boolean value and false for
// a value that carries none.

#include "cvxc/Support/compilerOptions/assigners.h"

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/Support/compilerOptions/optionTable.h"
#include "platform/charClass.h"
#include "platform/paths.h"
#include "platform/textCase.h"

#include <algorithm>

namespace cvx::compiler::assigners {

namespace {

const bool* asBoolean(const paramValue& v) {
  return std::get_if<bool>(&v);
}
const std::u16string* asString(const paramValue& v) {
  return std::get_if<std::u16string>(&v);
}

// True gives false, false gives true, and text, a warning value or no value gives false. The
// assigners built on it therefore accept every kind of value, and a value without a boolean
// switches their setting off.
bool notB(const paramValue& v) {
  const bool* b = asBoolean(v);
  return b != nullptr && !*b;
}

// Sets one boolean setting from a boolean value.
bool setFromBoolean(bool& setting, const paramValue& v) {
  const bool* b = asBoolean(v);
  if (b == nullptr) return false;
  setting = *b;
  return true;
}

// A single listing value: its setting, and the listing as a whole when switched on.
bool setListingValue(optionState& o, bool optionValues::*setting, const paramValue& v) {
  const bool* b = asBoolean(v);
  if (b == nullptr) return false;
  o.values.*setting = *b;
  // Switching one value off leaves listingany as it is, because other listing values may still
  // need the listing.
  if (*b) o.values.listingany = true;
  return true;
}

void setChecks(optionValues& s, bool value) {
  s.checkrange = s.checkintegraloverflow = s.checkstack = s.checkfacts = s.checkcccc = value;
}

// The group leaves out listingunicode and listingtextwitherror, so switching the whole listing on
// or off keeps what was chosen for those two.
void setListingGroup(optionValues& s, bool value) {
  s.listingany = s.listinginclude = s.listingstatistics = s.listingmessage = s.listingrequires = value;
}

// The stack and backtracking optimisations are not part of the group and keep their values when
// the group is switched.
void setOptimizeGroup(optionValues& s, bool value) {
  s.optimizefinal = s.optimizeterms = s.optimizesize = value;
}

// Keeps at most one entry per warning number, placed by its latest assignment. With 5 set to
// nowarning, then 7 to aserror, then 5 to aswarning, the list ends as 7 aserror, 5 aswarning.
void setWarning(optionValues& s, std::uint32_t number, warningKind kind) {
  // The older entry has to go first: isWarningOff looks for a nowarning entry anywhere in the
  // list, so a leftover one would keep the warning off after a later setting.
  std::erase_if(s.warnings, [number](const warningSetting& w) { return w.number == number; });
  s.warnings.push_back({number, kind});
}

// Sets a text setting from the unquoted text of a string value.
bool setUnquoted(std::u16string& setting, const paramValue& v) {
  const std::u16string* text = asString(v);
  if (text == nullptr) return false;
  setting = _removeQuotesIfAny(*text);
  return true;
}

// Takes the name of a file and keeps its directory part, which lets a file option and a directory
// option share one setting.
bool setDirectoryPart(std::u16string& setting, const paramValue& v) {
  const std::u16string* text = asString(v);
  if (text == nullptr) return false;
  setting = platform::directoryPart(_removeQuotesIfAny(*text));
  return true;
}

// Accepts the number as text and stores it after the conversion has succeeded, so text that is not
// an unsigned decimal number leaves the previous limit in force.
bool setNumber(std::uint32_t& setting, const paramValue& v) {
  const std::u16string* text = asString(v);
  if (text == nullptr) return false;
  std::optional<std::uint32_t> number = basicTypes::_tryGetUnsignedDecimal(*text);
  if (!number) return false;
  setting = *number;
  return true;
}

// A name in an environment variable option starts with a letter or underscore; digits are accepted
// from the second character on, through isNameChar.
bool isNameStart(char16_t c) {
  return c == u'_' || platform::isCharAlpha(c);
}
bool isNameChar(char16_t c) {
  return c == u'_' || platform::isCharAlphaNumeric(c);
}

} // namespace

std::u16string _removeQuotesIfAny(std::u16string_view text) {
  // The minimum of three characters means that "a" becomes a, while a bare pair of quotes is
  // returned as it stands. It also keeps a lone quote character, which is both front and back,
  // away from the size minus 2 below.
  if (text.size() >= 3 && text.front() == u'"' && text.back() == u'"')
    return std::u16string(text.substr(1, text.size() - 2));
  return std::u16string(text);
}

bool checkAllAssigner(optionState& o, const paramValue& v) {
  const bool* b = asBoolean(v);
  if (b == nullptr) return false;
  setChecks(o.values, *b);
  return true;
}
// True switches the five checks off and false switches them on; a value without a boolean also
// switches them off.
bool checkNoneAssigner(optionState& o, const paramValue& v) {
  setChecks(o.values, notB(v));
  return true;
}
bool checkRangeAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.checkrange, v);
}
bool checkOverflowAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.checkintegraloverflow, v);
}
bool checkStackAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.checkstack, v);
}
bool checkFactsAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.checkfacts, v);
}
bool checkCCCCAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.checkcccc, v);
}

// Accepts just the option without a value; a boolean or text is refused.
bool helpAssigner(optionState& o, const paramValue& v) {
  if (!std::holds_alternative<noParamValue>(v)) return false;
  o.showhelp = true;
  return true;
}

bool includeAssigner(optionState& o, const paramValue& v) {
  const std::u16string* text = asString(v);
  if (text == nullptr) return false;
  std::u16string directory = _removeQuotesIfAny(*text);
  // A single dot is replaced by the current directory while the option is read, so the list holds
  // the directory itself instead of the dot.
  if (directory == u".") directory = platform::currentDirectory();
  // Appended without a test for duplicates, since the position in the list is the search order.
  o.values.includedir.push_back(std::move(directory));
  return true;
}

// One redirection takes two calls. The first name waits in oddredirect, and the second completes
// the pair: a then b stores from a, to b, and a third name waits again for its partner.
bool redirectAssigner(optionState& o, const paramValue& v) {
  const std::u16string* text = asString(v);
  if (text == nullptr) return false;
  std::u16string name = _removeQuotesIfAny(*text);
  // An empty oddredirect is the mark that no first name is waiting.
  if (o.oddredirect.empty()) {
    o.oddredirect = std::move(name);
  } else {
    o.values.redirects.push_back({std::move(o.oddredirect), std::move(name)});
    // A moved-from string has an unspecified value, so it is cleared explicitly; otherwise the
    // next name could be taken for the second half of a pair.
    o.oddredirect.clear();
  }
  return true;
}

bool warnAsErrorAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.warningaserrors, v);
}
// The inverse of warnAsErrorAssigner on the same flag: true makes warnings plain warnings again,
// false turns them into errors.
bool warnAsWarningAssigner(optionState& o, const paramValue& v) {
  o.values.warningaserrors = notB(v);
  return true;
}
bool warnNoAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.warningsoff, v);
}

// A warning is given either by number or by a name that the warning table translates into one or
// more numbers; each resulting number gets the same kind.
bool warnValueAssigner(optionState& o, const paramValue& v) {
  const warningValue* w = std::get_if<warningValue>(&v);
  if (w == nullptr) return false;
  // Zero means that no number was given, so the name decides.
  if (w->number != 0) {
    setWarning(o.values, w->number, w->kind);
    return true;
  }
  auto numbers = optionTable::warningTable(w->name);
  // An unknown name is refused before the first setWarning call, so no setting has changed by
  // then.
  if (!numbers) return false;
  for (std::uint32_t number : *numbers) setWarning(o.values, number, w->kind);
  return true;
}

// Sets both debug flags together: true or a value without a boolean clears them, false sets full
// debug information and line numbers.
bool debugNoneAssigner(optionState& o, const paramValue& v) {
  o.values.debugfull = o.values.debuglineno = notB(v);
  return true;
}
bool debugLineNoAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.debuglineno, v);
}
bool debugFullAssigner(optionState& o, const paramValue& v) {
  const bool* b = asBoolean(v);
  if (b == nullptr) return false;
  o.values.debugfull = *b;
  // Full debug information brings line numbers with it. Switching it off again leaves debuglineno
  // set, so full on followed by full off ends with line numbers alone.
  if (*b) o.values.debuglineno = true;
  return true;
}

bool listingAllAssigner(optionState& o, const paramValue& v) {
  const bool* b = asBoolean(v);
  if (b == nullptr) return false;
  setListingGroup(o.values, *b);
  return true;
}
// True clears the listing group, false sets it, and a value without a boolean clears it.
bool listingNoAssigner(optionState& o, const paramValue& v) {
  setListingGroup(o.values, notB(v));
  return true;
}
bool listingMinAssigner(optionState& o, const paramValue& v) {
  const bool* b = asBoolean(v);
  if (b == nullptr) return false;
  // Only raises the flag: false is accepted as a valid value but changes nothing, so it does not
  // cancel a listing that another option switched on.
  if (*b) o.values.listingany = true;
  return true;
}
bool listingIncludeAssigner(optionState& o, const paramValue& v) {
  return setListingValue(o, &optionValues::listinginclude, v);
}
bool listingUnicodeAssigner(optionState& o, const paramValue& v) {
  return setListingValue(o, &optionValues::listingunicode, v);
}
bool listingStatisticsAssigner(optionState& o, const paramValue& v) {
  return setListingValue(o, &optionValues::listingstatistics, v);
}
bool listingMessageAssigner(optionState& o, const paramValue& v) {
  return setListingValue(o, &optionValues::listingmessage, v);
}
bool listingRequiresAssigner(optionState& o, const paramValue& v) {
  return setListingValue(o, &optionValues::listingrequires, v);
}
bool listingTextWithErrorAssigner(optionState& o, const paramValue& v) {
  return setListingValue(o, &optionValues::listingtextwitherror, v);
}

// The value is ignored, so even false selects this mode. This assigner and goalProcAssigner write
// the same setting, and the later call wins.
bool goalDetermAssigner(optionState& o, const paramValue&) {
  o.values.goalmode = basicTypes::predicateMode::pm_determ;
  return true;
}
bool goalProcAssigner(optionState& o, const paramValue&) {
  o.values.goalmode = basicTypes::predicateMode::pm_procedure;
  return true;
}

bool optimizeAllAssigner(optionState& o, const paramValue& v) {
  const bool* b = asBoolean(v);
  if (b == nullptr) return false;
  setOptimizeGroup(o.values, *b);
  return true;
}
// True clears the three optimisations of the group and false sets them, through the same helper as
// optimizeAllAssigner, so both cover the same settings.
bool optimizeNoneAssigner(optionState& o, const paramValue& v) {
  setOptimizeGroup(o.values, notB(v));
  return true;
}
bool optimizeFinalAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.optimizefinal, v);
}
bool optimizeTermsAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.optimizeterms, v);
}
bool optimizeStackAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.optimizestack, v);
}
bool optimizeSizeAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.optimizesize, v);
}
bool optimizeBackTrackingAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.optimizebacktracking, v);
}

bool objectDirAssigner(optionState& o, const paramValue& v) {
  return setUnquoted(o.values.objectdirectory, v);
}
// Writes the same setting as objectDirAssigner, but from a file name: the file's own name is
// dropped and its directory stays. Whichever of the two is called last decides.
bool objectFileAssigner(optionState& o, const paramValue& v) {
  return setDirectoryPart(o.values.objectdirectory, v);
}
bool listingFileAssigner(optionState& o, const paramValue& v) {
  return setUnquoted(o.values.listingfile, v);
}
bool debugDirAssigner(optionState& o, const paramValue& v) {
  return setUnquoted(o.values.debugdir, v);
}
// Shares debugdir with debugDirAssigner in the same way, so the later call decides.
bool debugFileAssigner(optionState& o, const paramValue& v) {
  return setDirectoryPart(o.values.debugdir, v);
}
bool maxErrorsAssigner(optionState& o, const paramValue& v) {
  return setNumber(o.values.maxerrors, v);
}
bool maxWarningsAssigner(optionState& o, const paramValue& v) {
  return setNumber(o.values.maxwarnings, v);
}

bool versionOnAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.showversion, v);
}
bool versionOffAssigner(optionState& o, const paramValue& v) {
  o.showversion = notB(v);
  return true;
}
bool syntaxOnAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.syntaxonly, v);
}
bool syntaxOffAssigner(optionState& o, const paramValue& v) {
  o.values.syntaxonly = notB(v);
  return true;
}
bool readOnlyTermOnAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.readonlyterm, v);
}
bool readOnlyTermOffAssigner(optionState& o, const paramValue& v) {
  o.values.readonlyterm = notB(v);
  return true;
}

bool cvx2cOnAssigner(optionState& o, const paramValue& v) {
  // Text is tried first because it does two things at once, switching the setting on and naming
  // its directory. A boolean changes just the switch and leaves the directory as it was.
  if (const std::u16string* text = asString(v)) {
    o.values.cvx2c = true;
    o.values.cvx2cdir = *text;
    return true;
  }
  return setFromBoolean(o.values.cvx2c, v);
}
bool cvx2cOffAssigner(optionState& o, const paramValue& v) {
  o.values.cvx2c = notB(v);
  return true;
}

bool profileOnAssigner(optionState& o, const paramValue& v) {
  if (const std::u16string* text = asString(v)) {
    // Of all texts, min in any letter case is the one accepted; another text is refused before the
    // profile setting is touched.
    if (platform::toLowerCase(*text) != u"min") return false;
    o.values.profile = profileState::prof_min;
    return true;
  }
  const bool* b = asBoolean(v);
  if (b == nullptr) return false;
  o.values.profile = *b ? profileState::prof_on : profileState::prof_off;
  return true;
}
// The setting has three states, and this assigner reaches two of them: true or a value without a
// boolean gives prof_off, false gives prof_on. A previous prof_min is replaced in either case.
bool profileOffAssigner(optionState& o, const paramValue& v) {
  o.values.profile = notB(v) ? profileState::prof_on : profileState::prof_off;
  return true;
}

bool diagnosticTimeOnAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.diagnostictime, v);
}
bool diagnosticTimeCSVOnAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.diagnostictimecsv, v);
}
bool diagnosticLogOnAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.diagnosticlog, v);
}
bool diagnosticMemoryOnAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.diagnosticmemory, v);
}
bool diagnosticNewFeatureOnAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.diagnosticnewfeature, v);
}
bool diagnosticTypeOnAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.diagnostictype, v);
}

// The position of the call decides the target: the first name fills koylisting, and later ones go
// to idecommunication, each replacing the one before.
bool koylistingAssigner(optionState& o, const paramValue& v) {
  const std::u16string* text = asString(v);
  if (text == nullptr) return false;
  std::u16string name = _removeQuotesIfAny(*text);
  if (o.values.koylisting.empty())
    o.values.koylisting = std::move(name);
  else
    o.values.idecommunication = std::move(name);
  return true;
}

bool coffExtensionOnAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.coffextension, v);
}
bool coffExtensionOffAssigner(optionState& o, const paramValue& v) {
  o.values.coffextension = notB(v);
  return true;
}
bool weakTypeCheckOnAssigner(optionState& o, const paramValue& v) {
  return setFromBoolean(o.values.weaktypecheck, v);
}
bool weakTypeCheckOffAssigner(optionState& o, const paramValue& v) {
  o.values.weaktypecheck = notB(v);
  return true;
}

// Only the i386 back end exists: generated code keeps pointer slots and output parameters in 4
// bytes, so a 64-bit target would lay out terms and stacks that the code then corrupts. "x64" is
// therefore refused like any value the option does not know (c071), and the setting stays x86.
bool targetMachineAssigner(optionState& o, const paramValue& v) {
  const std::u16string* text = asString(v);
  // The null test comes first so that the text is read only when there is one. Letter case does
  // not matter, so X86 is accepted too.
  if (text == nullptr || platform::toLowerCase(*text) != u"x86") return false;
  o.values.targetmachine = targetMachineType::machine_x86;
  return true;
}

// Splits text of the form name=value by hand. For Dir="C:\x" the name is Dir, the remainder
// ="C:\x" yields the value C:\x, and the entry is stored with dir as its lookup key. Each refusal
// comes before the list is changed.
bool ideVariableAssigner(optionState& o, const paramValue& v) {
  const std::u16string* text = asString(v);
  if (text == nullptr) return false;
  std::u16string_view rest = *text;
  // The first token must be a name.
  std::size_t start = 0;
  while (start < rest.size() && platform::isSpaceChar(rest[start])) ++start;
  // The size test guards the access after it when the text is empty or all blanks.
  if (start == rest.size() || !isNameStart(rest[start])) return false;
  // The first character has been checked already, so the scan goes on from the second with the
  // wider set that includes digits.
  std::size_t end = start + 1;
  while (end < rest.size() && isNameChar(rest[end])) ++end;
  std::u16string name(rest.substr(start, end - start));
  rest.remove_prefix(end);
  // Searching for the sign instead of expecting it right after the name allows blanks in between,
  // as in Dir =x. The first sign found ends the search, so a value may itself contain further
  // ones: A=b=c gives A the value b=c.
  std::size_t equals = rest.find(u'=');
  if (equals == std::u16string_view::npos) return false;
  std::u16string value = _removeQuotesIfAny(rest.substr(equals + 1));
  // A variable without a value is refused, and an earlier value under that name stays.
  if (value.empty()) return false;
  std::u16string lowered = platform::toLowerCase(name);
  // Names that differ only in case are one variable, so an earlier entry is removed and the latest
  // assignment stands. The comparison needs the lowered name, which is moved away on the next
  // line.
  std::erase_if(o.values.idevariables, [&](const ideVariable& var) { return var.lowerName == lowered; });
  o.values.idevariables.push_back({std::move(lowered), std::move(name), std::move(value)});
  return true;
}

} // namespace cvx::compiler::assigners

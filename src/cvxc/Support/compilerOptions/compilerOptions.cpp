// The options object's constructors and the queries that are more than a field read: warning
// switches, output directories, redirections, development-environment variables, the usage and
// version output, and the #options directive with its restore.

#include "cvxc/Support/compilerOptions/compilerOptions.h"

#include "cvxc/Support/compilerOptions/koyListing.h"
#include "cvxc/Support/compilerOptions/optionReader.h"
#include "cvxc/Support/compilerOptions/optionReports.h"
#include "cvxc/Support/decimalText.h"
#include "cvxc/Support/enumTexts.h"
#include "cvxc/Support/message/message.h"
#include "platform/textCase.h"
#include "runtimeCore/format2String.h"

#include <algorithm>

namespace cvx::compiler {

namespace {

std::u16string_view warningKindName(warningKind kind) {
  return enumText<warningKind::aserror, warningKind::nowarning>(
      kind, {u"aserror", u"aswarning", u"nowarning"}, u"");
}

// The run time's text form of a string: quoted, with escapes.
std::u16string quotedTermText(std::u16string_view text) {
  return runtime::textForm(runtime::formatArgument(text));
}

// The accepted kinds of #options: the checks, warnings, debug information, goal mode,
// optimisation, the limits and profiling.
bool isValidExtraOptionKind(optionTable::paramKind kind) {
  using enum optionTable::paramKind;
  // The list states what is allowed, so an option kind added to the table stays refused in
  // #options until it is named here.
  switch (kind) {
  case checkkind:
  case nocheckkind:
  case warningkind:
  case debugkind:
  case nodebugkind:
  case goalkind:
  case optimizekind:
  case maxerrorskind:
  case maxwarnigskind:
  case profilekind:
    return true;
  default:
    return false;
  }
}

} // namespace

// Text is returned bare and a boolean as ON or OFF. A warning value shows its quoted name, its
// number and its kind, for example warning("abc",5,nowarning); the last line covers the option
// without a value.
std::u16string _paramValue2Message(const paramValue& value) {
  if (const std::u16string* text = std::get_if<std::u16string>(&value)) return *text;
  if (const bool* b = std::get_if<bool>(&value)) return *b ? u"ON" : u"OFF";
  if (const warningValue* w = std::get_if<warningValue>(&value))
    return u"warning(" + quotedTermText(w->name) + u"," + decimalText(w->number) + u"," +
           std::u16string(warningKindName(w->kind)) + u")";
  return u"noparamvalue()";
}

compilerOptions::~compilerOptions() = default;

std::unique_ptr<compilerOptions> compilerOptions::_parseCommandLine(std::u16string_view commandLine) {
  std::unique_ptr<compilerOptions> options = _loadDefaultSettings(commandLine);
  std::u16string_view trimmed = platform::trimSpaces(commandLine);
  // Parsing comes before the isKoylisting test below, because it is the parsing that can fill the
  // koylisting setting.
  if (!trimmed.empty()) optionReader::parseInputStream(options->state_, trimmed);
  options->state_.files.shrinkToFit();
  // Only the development environment's listing shows the command line: a run without it keeps no
  // copy of the text.
  if (options->isKoylisting())
    koyListing::koyListing_setAnyTerm(u"opt(" + quotedTermText(commandLine) + u")");
  return options;
}

std::unique_ptr<compilerOptions> compilerOptions::_loadDefaultSettings(std::u16string_view commandLine) {
  auto options = std::make_unique<compilerOptions>();
  // Judged on the untrimmed text, so a command line of blanks does not count as empty here.
  options->state_.commandlineempty = commandLine.empty();
  return options;
}

std::unique_ptr<compilerOptions> compilerOptions::_newDefault() {
  return _loadDefaultSettings(u"");
}

bool compilerOptions::isWarningOff(std::uint32_t number) const {
  // The general switch wins over the settings of single numbers, including one set to aserror.
  if (state_.values.warningsoff) return true;
  return std::any_of(
      state_.values.warnings.begin(), state_.values.warnings.end(),
      [number](const warningSetting& w) { return w.number == number && w.kind == warningKind::nowarning; });
}

// The order of the tests is the precedence: help hides the version banner, and the banner hides
// the usage text for a missing source file. A command line of blanks is not help by isHelp, but
// with no file counted it still gets the usage text from the last branch.
void compilerOptions::helpAndVer(platform::textOutput& stream) const {
  if (isHelp()) {
    stream.write(message::_getMiniHelp());
  } else if (state_.showversion) {
    stream.write(compilerVersionBanner());
  } else if (state_.filescount == 0) {
    stream.write(message::_getMiniHelp());
  }
}

bool compilerOptions::isGoodObjectDirectory() const {
  return !platform::equalIgnoringCase(state_.values.objectdirectory, u"nul");
}

bool compilerOptions::isGoodDebugDirectory() const {
  return !platform::equalIgnoringCase(state_.values.debugdir, u"nul");
}

std::optional<message::message> compilerOptions::koyListing_save() {
  return koyListing::save(state_.values.koylisting);
}

// Applies the options one by one to the live state. A bad one is reported at the directive and the
// loop goes on, so the good options before and after it still take effect.
void compilerOptions::expand(const basicTypes::cursor& where, std::u16string_view text) {
  std::u16string_view trimmed = platform::trimSpaces(text);
  if (trimmed.empty()) return;
  // The copy is taken before the first change and kept by later directives. If the limit is 10 and
  // two directives set it to 20 and then 30, restore brings back 10; copying each time would bring
  // back 20.
  if (!state_.savedoptionvalues) state_.savedoptionvalues = state_.values;
  parameterReader reader(trimmed);
  while (std::optional<parameter> p = reader.next()) {
    if (p->kind != firstSymbolKind::options) {
      optionReports::invalidOptionAt(where, p->text);
      continue;
    }
    // An exception from the lookup or a handler is turned into the same report as an unknown
    // option, so it does not end the compilation or skip the remaining options.
    try {
      std::optional<optionReader::optionMatch> match = optionReader::findOption(p->text);
      if (!match || !isValidExtraOptionKind(match->row->kind)) {
        optionReports::invalidOptionAt(where, p->text);
        continue;
      }
      optionReader::callHandlerByGroupKind(state_, *match->row, match->rest);
    } catch (...) {
      optionReports::invalidOptionAt(where, p->text);
    }
  }
}

// Does nothing when no directive has changed the settings since the last restore.
void compilerOptions::restore() {
  if (!state_.savedoptionvalues) return;
  state_.values = std::move(*state_.savedoptionvalues);
  // Moving out of an optional leaves it engaged, so the reset is needed: without it the next
  // expand would take no new copy and the next restore would bring back moved-from values.
  state_.savedoptionvalues.reset();
}

// Follows one step and compares exactly, including letter case. With a to b and b to c recorded, a
// gives b, not c; a name without a redirection comes back unchanged.
std::u16string compilerOptions::_redirect(std::u16string_view fileName) const {
  for (const redirection& r : state_.values.redirects)
    if (r.from == fileName) return r.to;
  return std::u16string(fileName);
}

std::optional<std::u16string> compilerOptions::_tryLookUpIdeVariableValue(std::u16string_view name) const {
  // The stored names are lowered already, so lowering the argument once is enough for the whole
  // search.
  std::u16string lowered = platform::toLowerCase(name);
  for (const ideVariable& v : state_.values.idevariables)
    if (v.lowerName == lowered) return v.value;
  return std::nullopt;
}

} // namespace cvx::compiler

// The option, value and warning tables (see optionTable.h). Rows are in matching order: the first
// row that an abbreviation fits wins.

#include "cvxc/Support/compilerOptions/optionTable.h"

#include "cvxc/Support/compilerOptions/assigners.h"

#include <array>

namespace cvx::compiler::optionTable {

namespace {

using enum paramKind;
using enum groupOptionKind;
using enum handlerKind;
using namespace assigners;

// Constant tables that lead from option text to the assigner for it. findOption scans these rows;
// a row's kind selects its value rows through optionValues, and its handler decides how they are
// used. Columns are group, separator, kind, warningNames, minimum length, name and handler. Names
// must be in upper case, since only the typed text is converted. When adding a row, check which
// earlier rows its abbreviations fit: "o" is OPTIMIZE, while "ob" and "object" are OBJECTDIR
// because OBJECTFILE needs all ten letters.
constexpr optionRow optionRows[] = {
    {manyparameters, u',', checkkind, false, 1, u"CHECK", onOff},
    {noparameters, 0, nocheckkind, false, 3, u"NOCHECK", noParam},
    {manyparameters, u';', includekind, false, 1, u"INCLUDE", addParam},
    {manyparameters, u',', warningkind, true, 1, u"WARNINGS", warning},
    {only1parameter, 0, debugkind, false, 3, u"DEBUG", onOff},
    {noparameters, 0, nodebugkind, false, 5, u"NODEBUG", noParam},
    {manyparameters, u',', listingkind, false, 1, u"LISTING", onOff},
    {noparameters, 0, nolistingkind, false, 3, u"NOLISTING", noParam},
    {only1parameter, 0, goalkind, false, 4, u"GOAL", onOff},
    {noparameters, 0, helpkind, false, 1, u"HELP", noParam},
    {noparameters, 0, helpkind, false, 1, u"?", noParam},
    {only1parameter, 0, optimizekind, false, 1, u"OPTIMIZE", onOff},
    {only1parameter, 0, objectfilekind, false, 10, u"OBJECTFILE", addParam},
    {only1parameter, 0, objectdirkind, false, 2, u"OBJECTDIR", addParam},
    {only1parameter, 0, listingfilekind, false, 8, u"LISTINGFILE", addParam},
    {only1parameter, 0, debugfilekind, false, 9, u"DEBUGFILE", addParam},
    {only1parameter, 0, debugdirkind, false, 6, u"DEBUGDIR", addParam},
    {only1parameter, 0, maxerrorskind, false, 4, u"MAXERRORS", addParam},
    {only1parameter, 0, maxwarnigskind, false, 4, u"MAXWARNINGS", addParam},
    {only1parameter, 0, versionkind, false, 3, u"VERSION", onOff},
    {only1parameter, 0, syntaxonlykind, false, 6, u"SYNTAXONLY", onOff},
    {only1parameter, 0, readonlytermkind, false, 6, u"READONLYTERM", onOff},
    {only1parameter, 0, cvx2ckind, false, 5, u"CVX2C", onOffAdvanced},
    {only1parameter, 0, profilekind, false, 7, u"PROFILE", onOffAdvanced},
    {only1parameter, 0, diagnostickind, false, 4, u"DIAGNOSTIC", onOff},
    {manyparameters, u';', koylistingkind, false, 10, u"KOYLISTING", addParam},
    {only1parameter, 0, coffextensionkind, false, 7, u"COFFEXTENSION", onOff},
    {only1parameter, 0, weaktypecheckkind, false, 5, u"WEAKTYPECHECK", onOff},
    {manyparameters, u';', redirectkind, false, 8, u"REDIRECT", addParam},
    {only1parameter, 0, targetmachinekind, false, 4, u"MACHINE", addParam},
    {manyparameters, u';', idevariablekind, false, 6, u"IDEVARIABLES", addParam},
};

// Columns are minimum length, name and assigner. ALL and ON share an assigner, as do NONE and OFF.
// There is no row of length 0, so CHECK without a value is reported as unexpected. The sign
// reaches the assigner as a bool: "on-" calls checkAllAssigner with false.
constexpr valueRow checkValues[] = {
    {3, u"ALL", checkAllAssigner},
    {2, u"ON", checkAllAssigner},
    {3, u"RANGE", checkRangeAssigner},
    {3, u"VARIABLES", checkCCCCAssigner},
    {3, u"FACTS", checkFactsAssigner},
    {3, u"STACK", checkStackAssigner},
    {3, u"INTEGRALOVERFLOW", checkOverflowAssigner},
    {2, u"NONE", checkNoneAssigner},
    {3, u"OFF", checkNoneAssigner},
};
// For a noParam option the row only carries the assigner; its name and length are not looked at.
constexpr valueRow nocheckValues[] = {{0, u"", checkNoneAssigner}};
// INCLUDE is split at ";", so "a;b" calls includeAssigner twice, and a comma stays part of the
// value.
constexpr valueRow includeValues[] = {{0, u"", includeAssigner}};
// Words about warnings in general, tried before numbers and group names. Three letters are needed
// to tell "ase" from "asw".
constexpr valueRow generalWarningValues[] = {
    {3, u"ASERROR", warnAsErrorAssigner},
    {3, u"ASWARNING", warnAsWarningAssigner},
    {2, u"NOTHING", warnNoAssigner},
};
// OFF and NONE are two spellings of one setting. LINENO and FULL must be written out, as their
// minimum is the whole name.
constexpr valueRow debugValues[] = {
    {3, u"OFF", debugNoneAssigner},
    {2, u"NONE", debugNoneAssigner},
    {6, u"LINENO", debugLineNoAssigner},
    {4, u"FULL", debugFullAssigner},
};
constexpr valueRow nodebugValues[] = {{0, u"", debugNoneAssigner}};
// "me" is too short for MIN and reaches MESSAGE, while "mi" fits neither. ERRORTEXT has to be
// written in full.
constexpr valueRow listingValues[] = {
    {3, u"ALL", listingAllAssigner},
    {2, u"NONE", listingNoAssigner},
    {3, u"OFF", listingNoAssigner},
    {3, u"MIN", listingMinAssigner},
    {1, u"INCLUDE", listingIncludeAssigner},
    {4, u"UNICODE", listingUnicodeAssigner},
    {4, u"STATISTICS", listingStatisticsAssigner},
    {2, u"MESSAGE", listingMessageAssigner},
    {1, u"REQUIRES", listingRequiresAssigner},
    {9, u"ERRORTEXT", listingTextWithErrorAssigner},
};
constexpr valueRow nolistingValues[] = {{0, u"", listingNoAssigner}};
constexpr valueRow goalValues[] = {{3, u"DETERM", goalDetermAssigner}, {4, u"PROC", goalProcAssigner}};
constexpr valueRow helpValues[] = {{0, u"", helpAssigner}};
// A single "n" is enough for NONE; STACK and SIZE need three letters each. A value is required, as
// no row has length 0.
constexpr valueRow optimizeValues[] = {
    {3, u"ALL", optimizeAllAssigner},     {1, u"NONE", optimizeNoneAssigner},
    {3, u"OFF", optimizeNoneAssigner},    {3, u"FINAL", optimizeFinalAssigner},
    {2, u"TERMS", optimizeTermsAssigner}, {3, u"STACK", optimizeStackAssigner},
    {3, u"SIZE", optimizeSizeAssigner},   {3, u"BACKTRACKING", optimizeBackTrackingAssigner},
};
constexpr valueRow objectdirValues[] = {{0, u"", objectDirAssigner}};
constexpr valueRow objectfileValues[] = {{0, u"", objectFileAssigner}};
constexpr valueRow listingfileValues[] = {{0, u"", listingFileAssigner}};
constexpr valueRow debugdirValues[] = {{0, u"", debugDirAssigner}};
constexpr valueRow debugfileValues[] = {{0, u"", debugFileAssigner}};
constexpr valueRow maxerrorsValues[] = {{0, u"", maxErrorsAssigner}};
constexpr valueRow maxwarningsValues[] = {{0, u"", maxWarningsAssigner}};
// The empty first row does not hide the others, because it fits only an empty name. "/version" and
// "/version:on" both call versionOnAssigner with true; "/version:-" calls it with false.
constexpr valueRow versionValues[] = {
    {0, u"", versionOnAssigner}, {2, u"ON", versionOnAssigner}, {3, u"OFF", versionOffAssigner}};
constexpr valueRow syntaxonlyValues[] = {
    {0, u"", syntaxOnAssigner}, {2, u"ON", syntaxOnAssigner}, {3, u"OFF", syntaxOffAssigner}};
constexpr valueRow readonlytermValues[] = {{0, u"", readOnlyTermOnAssigner},
                                           {2, u"ON", readOnlyTermOnAssigner},
                                           {3, u"OFF", readOnlyTermOffAssigner}};
// Used with onOffAdvanced, so the empty row has two uses: it takes an absent value as true, and a
// value that is neither ON nor OFF as a string. Without that row such a value would be reported as
// unexpected. PROFILE works the same way.
constexpr valueRow cvx2cValues[] = {
    {0, u"", cvx2cOnAssigner}, {2, u"ON", cvx2cOnAssigner}, {3, u"OFF", cvx2cOffAssigner}};
constexpr valueRow profileValues[] = {
    {0, u"", profileOnAssigner}, {2, u"ON", profileOnAssigner}, {3, u"OFF", profileOffAssigner}};
// The minimum lengths keep TIME ("ti") and TYPE (all four letters) apart.
constexpr valueRow diagnosticValues[] = {
    {2, u"TIME", diagnosticTimeOnAssigner},
    {3, u"CSVTIME", diagnosticTimeCSVOnAssigner},
    {2, u"LOG", diagnosticLogOnAssigner},
    {3, u"MEMORY", diagnosticMemoryOnAssigner},
    {5, u"NEWFEATURE", diagnosticNewFeatureOnAssigner},
    {4, u"TYPE", diagnosticTypeOnAssigner},
};
constexpr valueRow koylistingValues[] = {{0, u"", koylistingAssigner}};
constexpr valueRow coffextensionValues[] = {{0, u"", coffExtensionOnAssigner},
                                            {2, u"ON", coffExtensionOnAssigner},
                                            {3, u"OFF", coffExtensionOffAssigner}};
constexpr valueRow weaktypecheckValues[] = {{0, u"", weakTypeCheckOnAssigner},
                                            {2, u"ON", weakTypeCheckOnAssigner},
                                            {3, u"OFF", weakTypeCheckOffAssigner}};
constexpr valueRow redirectValues[] = {{0, u"", redirectAssigner}};
// MACHINE uses addParam, which takes the first row without comparing names. X86 and its length
// therefore do not filter anything here, and the assigner receives whatever was typed.
constexpr valueRow targetmachineValues[] = {{3, u"X86", targetMachineAssigner}};
constexpr valueRow idevariableValues[] = {{0, u"", ideVariableAssigner}};

// The numbers are kept in named arrays because warningRows refers to them and warningTable hands
// them out as spans, so they must outlive every call.
constexpr std::uint32_t invaldigNumbers[] = {212};
constexpr std::uint32_t scoperefNumbers[] = {213};
constexpr std::uint32_t alreadysupNumbers[] = {260};
constexpr std::uint32_t real2intNumbers[] = {517};
constexpr std::uint32_t singlefactNumbers[] = {288};
constexpr std::uint32_t predresNumbers[] = {259};
constexpr std::uint32_t unusedvarNumbers[] = {507};
// The one group with several numbers: naming UNUSEDENT stands for 654, 662 and 661 together.
constexpr std::uint32_t unusedentNumbers[] = {654, 662, 661};
constexpr std::uint32_t scopeNumbers[] = {214};
constexpr std::uint32_t resolveNumbers[] = {228};
constexpr std::uint32_t procedureNumbers[] = {631};
constexpr std::uint32_t manydigitsNumbers[] = {300};
constexpr std::uint32_t rangeNumbers[] = {525};
constexpr std::uint32_t conversionNumbers[] = {656};
constexpr std::uint32_t morethanonceNumbers[] = {313};
constexpr std::uint32_t initobjectNumbers[] = {657};
constexpr std::uint32_t defaultalignNumbers[] = {227};
constexpr std::uint32_t unreachableNumbers[] = {651};

// Columns are numbers, name and minimum length, so the length comes last, unlike in a value row.
// SCOPEREF may stand before SCOPE because it needs six letters: "scope" falls through to SCOPE,
// and "scoper" stops at SCOPEREF.
constexpr warningRow warningRows[] = {
    {invaldigNumbers, u"INVALDIG", 6},
    {scoperefNumbers, u"SCOPEREF", 6},
    {alreadysupNumbers, u"ALREADYSUP", 8},
    {real2intNumbers, u"REAL2INT", 6},
    {singlefactNumbers, u"SINGLEFACT", 7},
    {predresNumbers, u"PREDRES", 7},
    {unusedvarNumbers, u"UNUSEDVAR", 7},
    {unusedentNumbers, u"UNUSEDENT", 7},
    {scopeNumbers, u"SCOPE", 5},
    {resolveNumbers, u"RESOLVE", 5},
    {procedureNumbers, u"PROCEDURE", 4},
    {manydigitsNumbers, u"MANYDIGITS", 7},
    {rangeNumbers, u"RANGE", 4},
    {conversionNumbers, u"CONVERSION", 4},
    {morethanonceNumbers, u"MORETHANONCE", 8},
    {initobjectNumbers, u"INITOBJECT", 5},
    {defaultalignNumbers, u"DEFAULTALIGN", 8},
    {unreachableNumbers, u"UNREACHABLE", 7},
};

// The warning groups as value rows of WARNINGS, each calling the warning assigner.
constexpr std::array<valueRow, std::size(warningRows)> makeWarningNameValues() {
  // The size comes from warningRows, so a group added there becomes a WARNINGS value without a
  // change here. The order is kept, and with it which group an abbreviation finds.
  std::array<valueRow, std::size(warningRows)> rows{};
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i] = {warningRows[i].minLength, warningRows[i].name, warnValueAssigner};
  return rows;
}
// Held as a constant, not built per call, because optionValues returns a span into it.
constexpr auto warningNameValues = makeWarningNameValues();

} // namespace

std::span<const optionRow> options() {
  return optionRows;
}

// Gives the value rows of a kind as a view of constant data that stays valid for the whole run.
// warningNames matters for warningkind alone, where it selects the warning groups instead of the
// general words.
std::span<const valueRow> optionValues(paramKind kind, bool warningNames) {
  // There is no default case, so a compiler that checks switches over enums can point out a kind
  // left out.
  switch (kind) {
  case checkkind:
    return checkValues;
  case nocheckkind:
    return nocheckValues;
  case includekind:
    return includeValues;
  case warningkind:
    // The two tables have different types, so both branches are converted to a span to give the
    // conditional one type.
    return warningNames ? std::span<const valueRow>(warningNameValues)
                        : std::span<const valueRow>(generalWarningValues);
  case debugkind:
    return debugValues;
  case nodebugkind:
    return nodebugValues;
  case listingkind:
    return listingValues;
  case nolistingkind:
    return nolistingValues;
  case goalkind:
    return goalValues;
  case helpkind:
    return helpValues;
  case optimizekind:
    return optimizeValues;
  case objectdirkind:
    return objectdirValues;
  case objectfilekind:
    return objectfileValues;
  case listingfilekind:
    return listingfileValues;
  case debugdirkind:
    return debugdirValues;
  case debugfilekind:
    return debugfileValues;
  case maxerrorskind:
    return maxerrorsValues;
  case maxwarnigskind:
    return maxwarningsValues;
  case versionkind:
    return versionValues;
  case syntaxonlykind:
    return syntaxonlyValues;
  case readonlytermkind:
    return readonlytermValues;
  case cvx2ckind:
    return cvx2cValues;
  case profilekind:
    return profileValues;
  case diagnostickind:
    return diagnosticValues;
  case koylistingkind:
    return koylistingValues;
  case coffextensionkind:
    return coffextensionValues;
  case weaktypecheckkind:
    return weaktypecheckValues;
  case redirectkind:
    return redirectValues;
  case targetmachinekind:
    return targetmachineValues;
  case idevariablekind:
    return idevariableValues;
  }
  // An empty span means that no value fits. A kind whose option uses addParam or noParam must not
  // end here, because callHandler takes front() of the result.
  return {};
}

std::span<const warningRow> warningTable() {
  return warningRows;
}

// Looks for the full upper-case name, not an abbreviation: "UNUSEDENT" gives its three numbers,
// "unusedent" and "507" give nullopt. The name that warningHandler passes on for a group has this
// form already.
std::optional<std::span<const std::uint32_t>> warningTable(std::u16string_view name) {
  for (const warningRow& row : warningRows)
    if (row.name == name) return row.numbers;
  return std::nullopt;
}

} // namespace cvx::compiler::optionTable

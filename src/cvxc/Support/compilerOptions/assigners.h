// The value assigners: each changes one setting or a fixed group of settings of an options
// object from one option value, or refuses the value (returns false) and changes nothing.
// The option table names which value of which option calls which assigner.
#pragma once

#include "cvxc/Support/compilerOptions/paramValue.h"

#include <optional>
#include <string>
#include <string_view>

namespace cvx::compiler::assigners {

// Takes a boolean for the whole group of checks; the single-check assigners below can then change
// one member, so the order of the calls matters.
bool checkAllAssigner(optionState& o, const paramValue& v);
// Accepts every kind of value, unlike checkAllAssigner, which refuses anything but a boolean.
bool checkNoneAssigner(optionState& o, const paramValue& v);
bool checkRangeAssigner(optionState& o, const paramValue& v);
bool checkOverflowAssigner(optionState& o, const paramValue& v);
bool checkStackAssigner(optionState& o, const paramValue& v);
bool checkFactsAssigner(optionState& o, const paramValue& v);
bool checkCCCCAssigner(optionState& o, const paramValue& v);
// Sets a flag outside the option values that #options saves and restores, as the version assigners
// do.
bool helpAssigner(optionState& o, const paramValue& v);
bool includeAssigner(optionState& o, const paramValue& v);
// Called once per name, two calls to a redirection; a first name without its second adds nothing
// to the list of redirections.
bool redirectAssigner(optionState& o, const paramValue& v);
bool warnAsErrorAssigner(optionState& o, const paramValue& v);
bool warnAsWarningAssigner(optionState& o, const paramValue& v);
bool warnNoAssigner(optionState& o, const paramValue& v);
// Takes a warning value, not a boolean or text, and replaces any earlier setting of the same
// number.
bool warnValueAssigner(optionState& o, const paramValue& v);
bool debugNoneAssigner(optionState& o, const paramValue& v);
bool debugLineNoAssigner(optionState& o, const paramValue& v);
// Can switch debugLineNoAssigner's setting on but not off.
bool debugFullAssigner(optionState& o, const paramValue& v);
// Sets the listing group from a boolean; single values can be adjusted by later calls.
bool listingAllAssigner(optionState& o, const paramValue& v);
bool listingNoAssigner(optionState& o, const paramValue& v);
// Can switch the listing on but not off; listingNoAssigner and listingAllAssigner can do both.
bool listingMinAssigner(optionState& o, const paramValue& v);
bool listingIncludeAssigner(optionState& o, const paramValue& v);
bool listingUnicodeAssigner(optionState& o, const paramValue& v);
bool listingStatisticsAssigner(optionState& o, const paramValue& v);
bool listingMessageAssigner(optionState& o, const paramValue& v);
bool listingRequiresAssigner(optionState& o, const paramValue& v);
bool listingTextWithErrorAssigner(optionState& o, const paramValue& v);
// Accepts any value and does not look at it, as goalProcAssigner does.
bool goalDetermAssigner(optionState& o, const paramValue& v);
bool goalProcAssigner(optionState& o, const paramValue& v);
bool optimizeAllAssigner(optionState& o, const paramValue& v);
bool optimizeNoneAssigner(optionState& o, const paramValue& v);
bool optimizeFinalAssigner(optionState& o, const paramValue& v);
bool optimizeTermsAssigner(optionState& o, const paramValue& v);
bool optimizeStackAssigner(optionState& o, const paramValue& v);
bool optimizeSizeAssigner(optionState& o, const paramValue& v);
bool optimizeBackTrackingAssigner(optionState& o, const paramValue& v);
// Takes a directory, where objectFileAssigner takes a file name and keeps its directory; both fill
// one setting.
bool objectDirAssigner(optionState& o, const paramValue& v);
bool objectFileAssigner(optionState& o, const paramValue& v);
bool listingFileAssigner(optionState& o, const paramValue& v);
bool debugDirAssigner(optionState& o, const paramValue& v);
bool debugFileAssigner(optionState& o, const paramValue& v);
// Takes the limit as decimal text; a boolean is refused.
bool maxErrorsAssigner(optionState& o, const paramValue& v);
bool maxWarningsAssigner(optionState& o, const paramValue& v);
bool versionOnAssigner(optionState& o, const paramValue& v);
bool versionOffAssigner(optionState& o, const paramValue& v);
bool syntaxOnAssigner(optionState& o, const paramValue& v);
bool syntaxOffAssigner(optionState& o, const paramValue& v);
bool readOnlyTermOnAssigner(optionState& o, const paramValue& v);
bool readOnlyTermOffAssigner(optionState& o, const paramValue& v);
// Takes either a boolean or a directory text; the off form reads nothing but the boolean.
bool cvx2cOnAssigner(optionState& o, const paramValue& v);
bool cvx2cOffAssigner(optionState& o, const paramValue& v);
// Takes a boolean or the text min.
bool profileOnAssigner(optionState& o, const paramValue& v);
bool profileOffAssigner(optionState& o, const paramValue& v);
bool diagnosticTimeOnAssigner(optionState& o, const paramValue& v);
bool diagnosticTimeCSVOnAssigner(optionState& o, const paramValue& v);
bool diagnosticLogOnAssigner(optionState& o, const paramValue& v);
bool diagnosticMemoryOnAssigner(optionState& o, const paramValue& v);
bool diagnosticNewFeatureOnAssigner(optionState& o, const paramValue& v);
bool diagnosticTypeOnAssigner(optionState& o, const paramValue& v);
// Depends on earlier calls: the first name and later names go to different settings.
bool koylistingAssigner(optionState& o, const paramValue& v);
bool coffExtensionOnAssigner(optionState& o, const paramValue& v);
bool coffExtensionOffAssigner(optionState& o, const paramValue& v);
bool weakTypeCheckOnAssigner(optionState& o, const paramValue& v);
bool weakTypeCheckOffAssigner(optionState& o, const paramValue& v);
// Refuses every text other than x86.
bool targetMachineAssigner(optionState& o, const paramValue& v);
// Takes one name and value in a single text; a repeated name, compared ignoring case, replaces the
// earlier variable.
bool ideVariableAssigner(optionState& o, const paramValue& v);

// Helpers that the option reader shares.
// One pair of surrounding double quotes removed, when at least one character lies between them.
std::u16string _removeQuotesIfAny(std::u16string_view text);

} // namespace cvx::compiler::assigners

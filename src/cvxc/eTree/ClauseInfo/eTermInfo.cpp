// Term and formula information: types with their lazy meta-variables, cut modes, term data
// copies, and the small term classes.
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/entityException.h"

#include <algorithm>
#include <array>

namespace cvx::compiler::eTree {

// --- eFormulaInfo -------------------------------------------------------------------------------

namespace {
// A mode's fields in the order of their outcome bits.
using modeField = cutMode::cursorOpt cutMode::mode::*;
// Storing packs the kept cursors in this order, and reading tests bit k for entry k. An order that
// differs from the bits of cutMode::outcomesOf would hand a cursor to the wrong outcome.
constexpr std::array<modeField, 5> modeFields = {&cutMode::mode::FailPreCut, &cutMode::mode::FailPostCut,
                                                 &cutMode::mode::SucceedPreCut,
                                                 &cutMode::mode::SucceedPostCut, &cutMode::mode::Backtrack};

// How many outcomes each set of outcome bits holds: every stored mode asks, and std::popcount is a
// library call where the build does not assume the processor counts bits.
constexpr std::array<std::uint8_t, cutMode::outcomes::all + 1> outcomeCounts = [] {
  std::array<std::uint8_t, cutMode::outcomes::all + 1> counts{};
  // Entry 0 is already zero. Clearing the lowest set bit gives a smaller index whose count is
  // already filled in, so one addition is enough: for bits 6, 6 & 5 is 4, counts[4] is 1, and
  // counts[6] becomes 2.
  for (std::size_t bits = 1; bits < counts.size(); ++bits)
    counts[bits] = static_cast<std::uint8_t>(counts[bits & (bits - 1)] + 1);
  return counts;
}();
} // namespace

// The copy starts with no rare record, so a constant substitution held by the other is not carried
// over; only the cursor and the cut mode are.
eFormulaInfo::eFormulaInfo(const eFormulaInfo& other) : eBaseInfo(other, copiedCursor{}) {
  if (!other.hasCutMode()) return;
  // The flag bits share this byte with the outcomes. They must be masked off before the value can
  // index outcomeCounts.
  const std::uint8_t outcomes = other.modeOutcomes_ & cutMode::outcomes::all;
  const std::size_t count = outcomeCounts[outcomes];
  if (other.modeOutcomes_ & modeAtOwnCursor) {
    // The copy's cursor is the other's unless an override cursor replaced it: then the other's
    // cursor is kept for each outcome.
    if (!runContext().overrideCursor) {
      // A copy serves another formula: its mode is not known to be that formula's own.
      modeOutcomes_ = other.modeOutcomes_ & static_cast<std::uint8_t>(~modeOfParts);
      // No record is needed here: a read takes the copy's own cursor for each outcome, and that
      // equals the other's.
      return;
    }
    // The base's _getCursor is named explicitly on the other, because its outcomes are meant at
    // the cursor it holds itself, not at the override that the copy received.
    std::fill_n(makeRareWithCursors(count).modeCursors(), count, other.eBaseInfo::_getCursor());
  } else {
    // The other's cursors as they are kept: no mode is put together and taken apart again.
    std::copy_n(other.rare_->modeCursors(), count, makeRareWithCursors(count).modeCursors());
  }
  // modeAtOwnCursor stays unset, so reads go to the record filled above. modeOfParts is dropped
  // too, as on the short path.
  modeOutcomes_ = static_cast<std::uint8_t>(modeStored | outcomes);
}

// Overwrites whatever mode is stored without comparing; setCutMode does that check first. The
// whole byte is assigned, so modeOfParts ends up cleared.
void eFormulaInfo::storeCutMode(const cutMode::mode& mode) {
  const std::uint8_t outcomes = cutMode::outcomesOf(mode).bits;
  // Accelerate the common mode whose outcomes all arise here: nothing to keep but the bits.
  const cursor own = eBaseInfo::_getCursor();
  // An absent outcome passes the test, so a mode with no outcomes at all also takes this path and
  // needs no record.
  if (std::all_of(modeFields.begin(), modeFields.end(),
                  [&](modeField field) { return !(mode.*field) || *(mode.*field) == own; })) {
    modeOutcomes_ = static_cast<std::uint8_t>(modeStored | modeAtOwnCursor | outcomes);
    return;
  }
  // The room is sized from the outcome bits, while the loop writes one cursor for each field that
  // is present. The two agree only as long as outcomesOf sets one bit per present field.
  rareFields& rare = makeRareWithCursors(outcomeCounts[outcomes]);
  cursor* kept = rare.modeCursors();
  for (const modeField field : modeFields)
    if (const cutMode::cursorOpt& at = mode.*field) *kept++ = *at;
  modeOutcomes_ = static_cast<std::uint8_t>(modeStored | outcomes);
}

std::optional<cutMode::mode> eFormulaInfo::_tryGetCutMode() const {
  if (!hasCutMode()) return std::nullopt;
  return storedCutMode();
}

// Requires a stored mode. Without one, modeAtOwnCursor is unset and the code would go on to read
// cursors through a record that may not exist.
cutMode::mode eFormulaInfo::storedCutMode() const {
  cutMode::mode mode;
  if (modeOutcomes_ & modeAtOwnCursor) {
    const cursor own = eBaseInfo::_getCursor();
    // The shift binds tighter than the mask, so this tests bit k. Outcomes whose bit is clear stay
    // empty in the result.
    for (std::size_t k = 0; k < modeFields.size(); ++k)
      if (modeOutcomes_ & 1u << k) mode.*modeFields[k] = own;
    return mode;
  }
  const cursor* kept = rare_->modeCursors();
  // The kept pointer advances only on a set bit, because absent outcomes take no room. With bits 0
  // and 4 set, the first cursor goes to FailPreCut and the second to Backtrack.
  for (std::size_t k = 0; k < modeFields.size(); ++k)
    if (modeOutcomes_ & 1u << k) mode.*modeFields[k] = *kept++;
  return mode;
}

// A mode is stored once (a second store is of the same mode or an error), so the record is made
// anew with room for its cursors, keeping a constant substitution stored before.
eFormulaInfo::rareFields& eFormulaInfo::makeRareWithCursors(std::size_t count) {
  // One block holds the record and, directly behind it, the cursors, where modeCursors() looks for
  // them at this + 1. Two outcomes need sizeof(rareFields) + 2 * sizeof(cursor) bytes.
  void* block = holderRegion().allocate(sizeof(rareFields) + count * sizeof(cursor), alignof(rareFields));
  auto* fresh = ::new (block) rareFields{rare_ ? rare_->constantSubstitution : nullptr};
  // The earlier record is replaced, not extended, so a reference obtained from makeRare() before
  // this point no longer refers to the fields in use.
  rare_ = fresh;
  return *fresh;
}

// An existing record is reused together with any cursors behind it, so storing a constant
// substitution leaves the cut mode intact. A record first made here has no room for cursors;
// storing them goes through makeRareWithCursors.
eFormulaInfo::rareFields& eFormulaInfo::makeRare() {
  if (!rare_) rare_ = holderRegion().make<rareFields>();
  return *rare_;
}

eFormulaInfo* eFormulaInfo::_new(const cursor& position) {
  return currentRegion().make<eFormulaInfo>(position);
}

// The joining constructor is taken only when joinAsKept accepts both parts. Otherwise the range is
// worked out from their two cursors, and both ways must yield the same range.
eFormulaInfo* eFormulaInfo::_new_spanning(const eBaseInfo& from, const eBaseInfo& to) {
  if (joinAsKept(from, to)) [[likely]]
    return currentRegion().make<eFormulaInfo>(from, to, joinedCursors{});
  return _new(basicTypes::_fromToCursor(from._getCursor(), to._getCursor()));
}

eFormulaInfo* eFormulaInfo::_new_info(const eFormulaInfo& other) {
  return currentRegion().make<eFormulaInfo>(other);
}

void eFormulaInfo::set_eTermInfo(eTermInfo&) const {
  messageMgr::internalErrorf(_getCursor(), u"%s: Cannot set eTermInfo", u"eFormulaInfo::set_eTermInfo");
}

// Gives the fixed "no type" expression rather than null, so callers can use the result directly.
// _tryGetType is the read that answers null for a formula.
const eTypeExpression* eFormulaInfo::_getType() {
  return mkTypeExpression::notypeexpression();
}

const eTypeExpression* eFormulaInfo::_getContextType() {
  return mkTypeExpression::notypeexpression();
}

namespace {
// Shared by the four setters that involve the type, so the error names setType whichever of them
// was called.
[[noreturn]] void refuseFormulaType(const eTypeExpression* type) {
  raiseEntityException(eFormulaInfo::classNameText, u"setType",
                       u"Cannot set the type on a formula: " + eTools::_typeExpression2Message(type));
}
} // namespace

void eFormulaInfo::setType(const eTypeExpression* type) {
  refuseFormulaType(type);
}
void eFormulaInfo::resetType(const eTypeExpression* type) {
  refuseFormulaType(type);
}
void eFormulaInfo::setTypeAndContextType(const eTypeExpression* type) {
  refuseFormulaType(type);
}
void eFormulaInfo::resetTypeAndContextType(const eTypeExpression* type) {
  refuseFormulaType(type);
}

void eFormulaInfo::setCutMode(const cutMode::mode& mode) {
  if (const std::optional<cutMode::mode> stored = _tryGetCutMode()) {
    // An equal mode returns before anything is written, so the flags, modeOfParts included, stay
    // as they were.
    if (*stored == mode) return;
    raiseFieldAlreadySet("mode_db", className());
  }
  storeCutMode(mode);
}

void eFormulaInfo::setCutModeOutcomes(cutMode::outcomes outcomes) {
  if (hasCutMode()) {
    // Only the outcomes are compared. A mode stored earlier with cursors of its own is accepted if
    // its outcomes match, and it keeps those cursors.
    if ((modeOutcomes_ & cutMode::outcomes::all) == outcomes.bits) return;
    raiseFieldAlreadySet("mode_db", className());
  }
  // No record is made. Outcomes with bits 0 and 2 set give 0x80 | 0x40 | 0x05, which is 0xC5.
  modeOutcomes_ = static_cast<std::uint8_t>(modeStored | modeAtOwnCursor | outcomes.bits);
}

// eTermInfo overrides this setter and the three after it with versions that store the value; here
// the call is reported at the formula's cursor.
void eFormulaInfo::setOptimizationKind(optimizationKind) {
  messageMgr::internalErrorf(_getCursor(), u"%s: Cannot set optimizationKind",
                             u"eFormulaInfo::optimizationKind");
}
void eFormulaInfo::convertedValueKindOpt(std::optional<conversionKind>) {
  messageMgr::internalErrorf(_getCursor(), u"%s: Cannot set convertedValueKindOpt",
                             u"eFormulaInfo::convertedValueKindOpt");
}
void eFormulaInfo::constantSubstitutionOpt(eConstantInfo*) {
  messageMgr::internalErrorf(_getCursor(), u"%s: Cannot set constantSubstitutionOpt",
                             u"eFormulaInfo::constantSubstitutionOpt");
}
void eFormulaInfo::isImplicitQualificationWithTHIS(bool) {
  messageMgr::internalErrorf(_getCursor(), u"%s: Cannot set isImplicitQualificationWithTHIS",
                             u"eFormulaInfo::isImplicitQualificationWithTHIS");
}

// --- eTermInfo ----------------------------------------------------------------------------------

// Several per source line: the packed cursor with the small fields, the pointer to the rare
// fields and the two types in six words; the named-term and application information add their
// own pointers only.
static_assert(sizeof(void*) != 8 || sizeof(eTermInfo) == 48);

// Both fields are still empty, so neither setter can find a conflict. The type and the context
// type may differ.
eTermInfo::eTermInfo(const cursor& position, const eTypeExpression* type, const eTypeExpression* contextType)
    : eFormulaInfo(position) {
  eTermInfo::setType(type);
  eTermInfo::setContextType(contextType);
}

// The cursor-only base constructor leaves the cut mode out, and set_eTermInfo then transfers the
// term data. termClassBits_ is not transferred, so a derived class that uses those bits has to
// copy them itself.
eTermInfo::eTermInfo(const eTermInfo& other) : eFormulaInfo(other, copiedCursor{}) {
  other.set_eTermInfo(*this);
}

eTermInfo* eTermInfo::_new(const cursor& position) {
  return currentRegion().make<eTermInfo>(position);
}

eTermInfo* eTermInfo::_new(const cursor& position, const eTypeExpression* type,
                           const eTypeExpression* contextType) {
  return currentRegion().make<eTermInfo>(position, type, contextType);
}

eTermInfo* eTermInfo::_new_info(const eTermInfo& other) {
  return currentRegion().make<eTermInfo>(other);
}

// tryGet is used so that copying creates no meta-variables: a type missing here stays missing in
// the target. A target that already holds a different type makes setType raise, whereas the last
// four values simply replace the target's, even with none, false or null.
void eTermInfo::set_eTermInfo(eTermInfo& target) const {
  if (const auto* type = type_.tryGet()) target.setType(*type);
  if (const auto* type = contextType_.tryGet()) target.setContextType(*type);
  target.isImplicitQualificationWithTHIS(isImplicitQualificationWithTHIS());
  target.constantSubstitutionOpt(constantSubstitutionOpt());
  target.convertedValueKindOpt(convertedValueKindOpt());
  target.setOptimizationKind(getOptimizationKind());
}

const eTypeExpression* eTermInfo::_getType() {
  // Synonyms are unfolded on each read and the result is not written back; _tryGetType returns the
  // type as it was stored.
  if (const auto* type = type_.tryGet()) return eTools::_unfoldSynonymType(*type);
  regionGuard guard(holderRegion()); // made lazily: it goes where its holder lives
  const eTypeExpression* made = eTools::_mk_eTypeMetaVariable(u"T");
  // Storing the variable makes later readers share it. Otherwise two reads would give unrelated
  // variables, and what is learned about one would not reach the other.
  type_.set(*this, made, "type_db");
  return made;
}

namespace {
std::u16string alreadySet(std::u16string_view what, const eTypeExpression* stored,
                          const eTypeExpression* given) {
  std::u16string text(what);
  text += u" already set: ";
  text += eTools::_typeExpression2Message(stored);
  text += u" (new: ";
  text += eTools::_typeExpression2Message(given);
  text += u")";
  return text;
}
} // namespace

// When an equal type is given again, the one stored first is kept. The comparison is by
// isEqual_eTypeExpression, not by pointer.
void eTermInfo::setType(const eTypeExpression* type) {
  if (const auto* stored = type_.tryGet()) {
    if (eTools::isEqual_eTypeExpression(*stored, type)) return;
    raiseEntityException(classNameText, u"setType", alreadySet(u"Type", *stored, type));
  }
  type_.set(*this, type, "type_db");
}

// Unlike setType, this makes no comparison with the stored type and raises no "already set" error
// of its own.
void eTermInfo::resetType(const eTypeExpression* type) {
  type_.reset(*this, type, "type_db");
}

// Creates nothing, so it can ask whether a type is known without giving the term a meta-variable.
const eTypeExpression* eTermInfo::_tryGetType() const {
  const auto* type = type_.tryGet();
  return type ? *type : nullptr;
}

const eTypeExpression* eTermInfo::_getContextType() {
  // The stored context type is returned as it is, without the synonym unfolding that _getType
  // does.
  if (const auto* type = contextType_.tryGet()) return *type;
  regionGuard guard(holderRegion());
  // A separate variable from the "T" of _getType: reading both on an empty term does not tie its
  // type to its context type.
  const eTypeExpression* made = eTools::_mk_eTypeMetaVariable(u"CT");
  contextType_.set(*this, made, "contexttype_db");
  return made;
}

void eTermInfo::setContextType(const eTypeExpression* type) {
  if (const auto* stored = contextType_.tryGet()) {
    if (eTools::isEqual_eTypeExpression(*stored, type)) return;
    raiseEntityException(classNameText, u"setContextType", alreadySet(u"Context Type", *stored, type));
  }
  contextType_.set(*this, type, "contexttype_db");
}

void eTermInfo::resetContextType(const eTypeExpression* type) {
  contextType_.reset(*this, type, "contexttype_db");
}

const eTypeExpression* eTermInfo::_tryGetContextType() const {
  const auto* type = contextType_.tryGet();
  return type ? *type : nullptr;
}

// The type is stored first. If the context type then conflicts, the error leaves the new type in
// place.
void eTermInfo::setTypeAndContextType(const eTypeExpression* type) {
  setType(type);
  setContextType(type);
}

void eTermInfo::resetTypeAndContextType(const eTypeExpression* type) {
  // Both fields are emptied before either is set; otherwise the setters would refuse a type that
  // differs from the stored one.
  type_.clear();
  contextType_.clear();
  setTypeAndContextType(type);
}

// Null clears the field but keeps the record, which may also hold the cursors of the cut mode.
void eTermInfo::constantSubstitutionOpt(eConstantInfo* constant) {
  checkFieldStore(*this, constant, "constantsubstitutionopt");
  // Clearing a field that was never set needs no room for it.
  if (constant || rare()) makeRare().constantSubstitution = constant;
}

// --- eBaseTermInfo, eSucceedTermInfo ------------------------------------------------------------

eBaseTermInfo::eBaseTermInfo(const eBaseTermInfo& other)
    : eBaseInfo(other, copiedCursor{}), needsCodesGeneration_(other.needsCodesGeneration_),
      isForeachTemplate_(other.isForeachTemplate_), isDiagnosticsEnabled_(other.isDiagnosticsEnabled_) {}

eBaseTermInfo* eBaseTermInfo::_new(const cursor& position) {
  return currentRegion().make<eBaseTermInfo>(position);
}

eBaseTermInfo* eBaseTermInfo::_new_info(const eBaseTermInfo& other) {
  return currentRegion().make<eBaseTermInfo>(other);
}

eSucceedTermInfo* eSucceedTermInfo::_new(const cursor& position) {
  auto* info = currentRegion().make<eSucceedTermInfo>(position);
  // Both flags start out true in eBaseTermInfo, so they have to be switched off explicitly here.
  info->isDiagnosticsEnabled(false);
  info->needsCodesGeneration(false);
  return info;
}

eSucceedTermInfo* eSucceedTermInfo::_new_userDefined(const cursor& position) {
  auto* info = currentRegion().make<eSucceedTermInfo>(position);
  info->isDiagnosticsEnabled(true);
  // The debug setting is read once, at creation; a later change does not affect this information.
  info->needsCodesGeneration(compilerState::isAnyDebugOn());
  return info;
}

// The flags come from the other through the base's copy constructor, so a copy of a user-written
// succeed does not fall back to the settings of _new.
eSucceedTermInfo* eSucceedTermInfo::_new_succeedInfo(const eSucceedTermInfo& other) {
  return currentRegion().make<eSucceedTermInfo>(other);
}

// --- eTermReferenceInfo -------------------------------------------------------------------------

eTermReferenceInfo::eTermReferenceInfo(const eTerm* term)
    : term_(term), originalCursor_(eTools::_getCursor_eTerm(term)) {}

// Fail and succeed terms are rebuilt around their existing information, so they get no
// eTermReferenceInfo and with it no usage count or visit label.
const eTerm* eTermReferenceInfo::_mk_termReference(const eTerm* term) {
  if (is<eTerm::failterm>(term)) return mkTerm::failterm(as<eTerm::failterm>(term).info);
  if (is<eTerm::succeedterm>(term)) return mkTerm::succeedterm(as<eTerm::succeedterm>(term).info);
  return mkTerm::termreference(currentRegion().make<eTermReferenceInfo>(term));
}

cursor eTermReferenceInfo::_getCursor() const {
  return eTools::_getCursor_eTerm(term_);
}

// After this, _getCursor() follows the new term, while originalCursor_ still holds the cursor of
// the term given at construction unless it is set separately.
void eTermReferenceInfo::term(const eTerm* term) {
  checkFieldStore(*this, term, "term");
  term_ = term;
}

// --- eConversionInfo ----------------------------------------------------------------------------

eConversionInfo::eConversionInfo(const eConversionInfo& other)
    : eTermInfo(static_cast<const eTermInfo&>(other)), kind_(other.kind_), isExplicit_(other.isExplicit_),
      isSuperfluous_(other.isSuperfluous_), saveSourceType_(other.saveSourceType_),
      targetTypeLibrary_(other.targetTypeLibrary_), sourceTypeLibrary_(other.sourceTypeLibrary_) {}

eConversionInfo* eConversionInfo::_new_Convert(const cursor& position) {
  return currentRegion().make<eConversionInfo>(position, conversionKind::ck_checked);
}
eConversionInfo* eConversionInfo::_new_UncheckedConvert(const cursor& position) {
  return currentRegion().make<eConversionInfo>(position, conversionKind::ck_unchecked);
}
eConversionInfo* eConversionInfo::_new_TryConvert(const cursor& position) {
  return currentRegion().make<eConversionInfo>(position, conversionKind::ck_try);
}
// The copy takes over the kind, the flags, the saved source type and both library terms along with
// the term data, but not the cut mode, because it builds on eTermInfo's copy.
eConversionInfo* eConversionInfo::_new_Info(const eConversionInfo& other) {
  return currentRegion().make<eConversionInfo>(other);
}

// A later call replaces the earlier value without an "already set" error. As in the two library
// setters, the pointer goes through checkFieldStore before it is assigned.
void eConversionInfo::saveSourceTypeOpt(const eTypeExpression* type) {
  checkFieldStore(*this, type, "savesourcetypeopt");
  saveSourceType_ = type;
}
void eConversionInfo::targetTypeLibraryOpt(const eTerm* term) {
  checkFieldStore(*this, term, "targettypelibraryopt");
  targetTypeLibrary_ = term;
}
void eConversionInfo::sourceTypeLibraryOpt(const eTerm* term) {
  checkFieldStore(*this, term, "sourcetypelibraryopt");
  sourceTypeLibrary_ = term;
}

// --- eBoundnessInfo -----------------------------------------------------------------------------

eBoundnessInfo* eBoundnessInfo::_new_free(const cursor& position) {
  return currentRegion().make<eBoundnessInfo>(position, kind::k_free);
}
eBoundnessInfo* eBoundnessInfo::_new_bound(const cursor& position) {
  return currentRegion().make<eBoundnessInfo>(position, kind::k_bound);
}
eBoundnessInfo* eBoundnessInfo::_new_info(const eBoundnessInfo& other) {
  // Rebuilt through the factories from the cursor and the kind, which are the whole state this
  // class adds or takes at construction.
  return other.isBound() ? _new_bound(other._getCursor()) : _new_free(other._getCursor());
}

} // namespace cvx::compiler::eTree

// The information of terms and formulas: a term's type and the type its context expects (a
// missing one read becomes a fresh meta-variable), its cut mode, and how it is optimised or
// converted; formulas have a cut mode only. Also the small classes of fail, cut and succeed
// terms, term references, conversions and boundness tests.
#pragma once

#include "cvxc/eTree/ClauseInfo/cutMode.h"
#include "cvxc/eTree/eBaseInfo.h"
#include "cvxc/eTree/eTree.h"

#include <optional>

namespace cvx::compiler::eTree {

// The kind of a conversion: checked, unchecked, try.
enum class conversionKind : std::uint8_t { ck_checked = 1, ck_unchecked, ck_try };

class eFormulaInfo : public eBaseInfo {
public:
  enum class optimizationKind : std::uint8_t { opk_none = 1, opk_skipfactpresencecheck, opk_skiplinenoinfo };

  explicit eFormulaInfo(const cursor& position) : eBaseInfo(position) {}
  // The other's cursor and its cut mode, when it has one.
  explicit eFormulaInfo(const eFormulaInfo& other);
  // The other's cursor only (not its cut mode).
  eFormulaInfo(const eFormulaInfo& other, copiedCursor) : eBaseInfo(other, copiedCursor{}) {}
  eFormulaInfo(const eBaseInfo& from, const eBaseInfo& to, joinedCursors)
      : eBaseInfo(from, to, joinedCursors{}) {}
  static eFormulaInfo* _new(const cursor& position);
  static eFormulaInfo* _new_info(const eFormulaInfo& other);
  // A formula over two parts: the range from the earlier start to the later end of theirs, as
  // _new(basicTypes::_fromToCursor(from._getCursor(), to._getCursor())) gives it.
  static eFormulaInfo* _new_spanning(const eBaseInfo& from, const eBaseInfo& to);

  // The term-data operations; a formula has no type: its reads give the fixed values, its type
  // setters raise "Cannot set the type on a formula: <type>", its context-type setters do
  // nothing and its other setters are internal errors.
  virtual void set_eTermInfo(eTermInfo& target) const;
  virtual const eTypeExpression* _getType();
  virtual void setType(const eTypeExpression* type);
  virtual void resetType(const eTypeExpression* type);
  virtual const eTypeExpression* _tryGetType() const { return nullptr; }
  virtual const eTypeExpression* _getContextType();
  virtual void setContextType(const eTypeExpression*) {}
  virtual void resetContextType(const eTypeExpression*) {}
  virtual const eTypeExpression* _tryGetContextType() const { return nullptr; }
  virtual void setTypeAndContextType(const eTypeExpression* type);
  virtual void resetTypeAndContextType(const eTypeExpression* type);
  bool hasCutMode() const { return (modeOutcomes_ & modeStored) != 0; }
  // The stored mode, put together from the cursors of its outcomes.
  std::optional<cutMode::mode> _tryGetCutMode() const;
  // The same where a mode is stored (hasCutMode), made where it is returned.
  cutMode::mode storedCutMode() const;
  // The outcomes of the stored mode, read from the information itself, without the mode.
  std::optional<cutMode::outcomes> _tryGetCutModeOutcomes() const {
    if (!(modeOutcomes_ & modeStored)) return std::nullopt;
    return cutMode::outcomes{static_cast<std::uint8_t>(modeOutcomes_ & cutMode::outcomes::all)};
  }
  // Stores the mode; the same mode again is accepted, a different one is an internal error.
  void setCutMode(const cutMode::mode& mode);
  // Stores the outcomes alone: a read gives each at the information's own cursor. Mode analysis
  // stores modes so; the cursors of a mode place its own messages only, and it works them out
  // from the terms where it reports one. The same outcomes again are accepted, others are an
  // internal error.
  void setCutModeOutcomes(cutMode::outcomes outcomes);
  // The same, for the outcomes that mode analysis worked out from the parts of the formula that
  // holds the information: until a rewriting gives the information to a formula with other parts
  // (partsChanged), the stored mode is the formula's own and a pass may keep it with the formula.
  // Other stored modes (set by hand, copied, or left from other parts) are read as they are.
  void setCutModeOutcomesOfParts(cutMode::outcomes outcomes) {
    setCutModeOutcomes(outcomes);
    modeOutcomes_ |= modeOfParts;
  }
  bool hasCutModeOfParts() const {
    return (modeOutcomes_ & (modeStored | modeOfParts)) == (modeStored | modeOfParts);
  }
  void partsChanged() { modeOutcomes_ &= static_cast<std::uint8_t>(~modeOfParts); }
  virtual void setOptimizationKind(optimizationKind kind);
  virtual optimizationKind getOptimizationKind() const { return optimizationKind::opk_none; }
  virtual void convertedValueKindOpt(std::optional<conversionKind> kind);
  virtual std::optional<conversionKind> convertedValueKindOpt() const { return std::nullopt; }
  virtual void constantSubstitutionOpt(eConstantInfo* constant);
  virtual eConstantInfo* constantSubstitutionOpt() const { return nullptr; }
  virtual void isImplicitQualificationWithTHIS(bool value);
  virtual bool isImplicitQualificationWithTHIS() const { return false; }

  CVX_INFO_CLASS(eFormulaInfo)

protected:
  // The fields few formulas and terms set, held apart (in the holder's region) rather than in
  // every object; made with the first of them that is stored. A stored cut mode keeps only the
  // cursors of the outcomes it has, in the order of the mode's fields, right behind the record
  // (mode analysis stores a mode on most formulas, and most have one or two outcomes). A mode
  // whose every outcome arises at the formula's own cursor (seven in ten) keeps no cursor and no
  // record: modeAtOwnCursor says so, and a read takes the information's cursor for each outcome.
  struct rareFields {
    eConstantInfo* constantSubstitution = nullptr;
    const cursor* modeCursors() const { return reinterpret_cast<const cursor*>(this + 1); }
    cursor* modeCursors() { return reinterpret_cast<cursor*>(this + 1); }
  };
  static_assert(sizeof(rareFields) % alignof(cursor) == 0);
  static constexpr std::uint8_t modeStored = 0x80;
  static constexpr std::uint8_t modeAtOwnCursor = 0x40;
  static constexpr std::uint8_t modeOfParts = 0x20;
  const rareFields* rare() const { return rare_; }
  rareFields& makeRare();
  rareFields& makeRareWithCursors(std::size_t count);

  // eTermInfo's small fields, packed in one byte: the optimizationKind (two bits), the
  // conversionKind (two bits, 0 for none) and the implicit qualification with THIS.
  static constexpr unsigned optimizationShift = 0, conversionShift = 2, implicitThisShift = 4;
  unsigned termBits(unsigned first, unsigned width) const { return termBits_ >> first & ((1u << width) - 1); }
  void termBits(unsigned first, unsigned width, unsigned value) {
    const unsigned mask = ((1u << width) - 1) << first;
    termBits_ = static_cast<std::uint8_t>((termBits_ & ~mask) | (value << first & mask));
  }

  // The small fields, held here where they fill the rest of the base's word (the fields of a
  // derived class begin only after rare_): the stored mode's outcomes, in the byte that also
  // tells whether a mode is stored, so that a question of outcomes (the late passes ask them of
  // a whole tree, each information cold) reads the information only; eTermInfo's packed fields;
  // and a byte of flags for the class derived from eTermInfo.
  std::uint8_t modeOutcomes_ = 0; // the outcomes' bits, modeStored, modeAtOwnCursor and modeOfParts
  std::uint8_t termBits_ = static_cast<std::uint8_t>(optimizationKind::opk_none) << optimizationShift;
  std::uint8_t termClassBits_ = 0;

private:
  void storeCutMode(const cutMode::mode& mode);

  rareFields* rare_ = nullptr;
};

// The term-data operations are final: no subclass replaces them, and the copies of term
// information (made by the million by rewriting passes) call them without dispatch.
class eTermInfo : public eFormulaInfo {
public:
  explicit eTermInfo(const cursor& position) : eFormulaInfo(position) {}
  eTermInfo(const cursor& position, const eTypeExpression* type, const eTypeExpression* contextType);
  // The other's cursor and term data (not its cut mode).
  explicit eTermInfo(const eTermInfo& other);
  static eTermInfo* _new(const cursor& position);
  static eTermInfo* _new(const cursor& position, const eTypeExpression* type,
                         const eTypeExpression* contextType);
  static eTermInfo* _new_info(const eTermInfo& other);

  void set_eTermInfo(eTermInfo& target) const final;
  // The stored type with synonyms unfolded; without one a meta-variable "T", made once.
  const eTypeExpression* _getType() final;
  // Stores the type; an equal one again is accepted, a different one raises
  // "Type already set: <stored> (new: <type>)".
  void setType(const eTypeExpression* type) final;
  void resetType(const eTypeExpression* type) final;
  const eTypeExpression* _tryGetType() const final;
  const eTypeExpression* _getContextType() final;
  void setContextType(const eTypeExpression* type) final;
  void resetContextType(const eTypeExpression* type) final;
  const eTypeExpression* _tryGetContextType() const final;
  void setTypeAndContextType(const eTypeExpression* type) final;
  void resetTypeAndContextType(const eTypeExpression* type) final;
  void setOptimizationKind(optimizationKind kind) final {
    termBits(optimizationShift, 2, static_cast<unsigned>(kind));
  }
  optimizationKind getOptimizationKind() const final {
    return static_cast<optimizationKind>(termBits(optimizationShift, 2));
  }
  void convertedValueKindOpt(std::optional<conversionKind> kind) final {
    termBits(conversionShift, 2, kind ? static_cast<unsigned>(*kind) : 0);
  }
  std::optional<conversionKind> convertedValueKindOpt() const final {
    const unsigned kind = termBits(conversionShift, 2);
    if (!kind) return std::nullopt;
    return static_cast<conversionKind>(kind);
  }
  void constantSubstitutionOpt(eConstantInfo* constant) final;
  eConstantInfo* constantSubstitutionOpt() const final {
    return rare() ? rare()->constantSubstitution : nullptr;
  }
  void isImplicitQualificationWithTHIS(bool value) final { termBits(implicitThisShift, 1, value); }
  bool isImplicitQualificationWithTHIS() const final { return termBits(implicitThisShift, 1); }

  CVX_INFO_CLASS(eTermInfo)

protected:
  // Empties the field again (a tentative setting taken back).
  void clearType() { type_.clear(); }
  void clearContextType() { contextType_.clear(); }
  // The derived class's small fields, in the byte kept for them: `width` bits from bit `first`.
  unsigned classBits(unsigned first, unsigned width) const {
    return termClassBits_ >> first & ((1u << width) - 1);
  }
  void classBits(unsigned first, unsigned width, unsigned value) {
    const unsigned mask = ((1u << width) - 1) << first;
    termClassBits_ = static_cast<std::uint8_t>((termClassBits_ & ~mask) | (value << first & mask));
  }

private:
  // The small fields are in eFormulaInfo, in the word of its base.
  atMostOneField<const eTypeExpression*> type_;
  atMostOneField<const eTypeExpression*> contextType_;
};

class eBaseTermInfo : public eBaseInfo {
public:
  explicit eBaseTermInfo(const cursor& position) : eBaseInfo(position) {}
  explicit eBaseTermInfo(const eBaseTermInfo& other);
  static eBaseTermInfo* _new(const cursor& position);
  static eBaseTermInfo* _new_info(const eBaseTermInfo& other);

  void needsCodesGeneration(bool value) { needsCodesGeneration_ = value; }
  bool needsCodesGeneration() const { return needsCodesGeneration_; }
  void isForeachTemplate(bool value) { isForeachTemplate_ = value; }
  bool isForeachTemplate() const { return isForeachTemplate_; }
  void isDiagnosticsEnabled(bool value) { isDiagnosticsEnabled_ = value; }
  bool isDiagnosticsEnabled() const { return isDiagnosticsEnabled_; }

  CVX_INFO_CLASS(eBaseTermInfo)

private:
  bool needsCodesGeneration_ = true;
  bool isForeachTemplate_ = false;
  bool isDiagnosticsEnabled_ = true;
};

class eSucceedTermInfo : public eBaseTermInfo {
public:
  using eBaseTermInfo::eBaseTermInfo;
  // A succeed made by the compiler: no diagnostics, no code.
  static eSucceedTermInfo* _new(const cursor& position);
  // A succeed written in the source: code only with debug information on.
  static eSucceedTermInfo* _new_userDefined(const cursor& position);
  static eSucceedTermInfo* _new_succeedInfo(const eSucceedTermInfo& other);

  CVX_INFO_CLASS(eSucceedTermInfo)
};

// A reference to a term that stands elsewhere (shared code, local subroutines); its cursor is
// the current term's, computed on each call.
class eTermReferenceInfo : public eCursorInfo {
public:
  explicit eTermReferenceInfo(const eTerm* term);
  // A fail or succeed term is duplicated with the same information; any other term gets a new
  // termreference.
  static const eTerm* _mk_termReference(const eTerm* term);

  cursor _getCursor() const override;
  void isLocalSubroutine(bool value) { isLocalSubroutine_ = value; }
  bool isLocalSubroutine() const { return isLocalSubroutine_; }
  void localSubroutineContinueMode(basicTypes::continuedMode mode) { continueMode_ = mode; }
  basicTypes::continuedMode localSubroutineContinueMode() const { return continueMode_; }
  void totalUsages(std::uint32_t value) { totalUsages_ = value; }
  std::uint32_t totalUsages() const { return totalUsages_; }
  void originalCursor(const cursor& value) { originalCursor_ = value; }
  const cursor& originalCursor() const { return originalCursor_; }
  void visitLabel(const void* label) { visitLabel_ = label; }
  const void* visitLabel() const { return visitLabel_; }
  void term(const eTerm* term);
  const eTerm* term() const { return term_; }
  void isCalculated(bool value) { isCalculated_ = value; }
  bool isCalculated() const { return isCalculated_; }

  CVX_INFO_CLASS(eTermReferenceInfo)

private:
  const eTerm* term_;
  const void* visitLabel_ = nullptr;
  bool isCalculated_ = false;
  std::uint32_t totalUsages_ = 0;
  bool isLocalSubroutine_ = false;
  basicTypes::continuedMode continueMode_ = basicTypes::continuedMode::cm_continued;
  cursor originalCursor_;
};

class eConversionInfo : public eTermInfo {
public:
  using conversionKind = eTree::conversionKind;

  eConversionInfo(const cursor& position, conversionKind kind) : eTermInfo(position), kind_(kind) {}
  explicit eConversionInfo(const eConversionInfo& other);
  static eConversionInfo* _new_Convert(const cursor& position);
  static eConversionInfo* _new_UncheckedConvert(const cursor& position);
  static eConversionInfo* _new_TryConvert(const cursor& position);
  static eConversionInfo* _new_Info(const eConversionInfo& other);

  conversionKind getConversionKind() const { return kind_; }
  void isExplicitConversion(bool value) { isExplicit_ = value; }
  bool isExplicitConversion() const { return isExplicit_; }
  void isSuperfluousConversion(bool value) { isSuperfluous_ = value; }
  bool isSuperfluousConversion() const { return isSuperfluous_; }
  void saveSourceTypeOpt(const eTypeExpression* type);
  const eTypeExpression* saveSourceTypeOpt() const { return saveSourceType_; }
  void targetTypeLibraryOpt(const eTerm* term);
  const eTerm* targetTypeLibraryOpt() const { return targetTypeLibrary_; }
  void sourceTypeLibraryOpt(const eTerm* term);
  const eTerm* sourceTypeLibraryOpt() const { return sourceTypeLibrary_; }

  CVX_INFO_CLASS(eConversionInfo)

private:
  conversionKind kind_;
  bool isExplicit_ = false;
  bool isSuperfluous_ = false;
  const eTypeExpression* saveSourceType_ = nullptr;
  const eTerm* targetTypeLibrary_ = nullptr;
  const eTerm* sourceTypeLibrary_ = nullptr;
};

class eBoundnessInfo : public eBaseInfo {
public:
  enum class kind : std::uint8_t { k_free = 1, k_bound };
  eBoundnessInfo(const cursor& position, kind k) : eBaseInfo(position), kind_(k) {}
  static eBoundnessInfo* _new_free(const cursor& position);
  static eBoundnessInfo* _new_bound(const cursor& position);
  static eBoundnessInfo* _new_info(const eBoundnessInfo& other);

  bool isFree() const { return kind_ == kind::k_free; }
  bool isBound() const { return kind_ == kind::k_bound; }

  CVX_INFO_CLASS(eBoundnessInfo)

private:
  kind kind_;
};

} // namespace cvx::compiler::eTree

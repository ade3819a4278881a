// The inference variables of type analysis: a type still to be found, with its binding, its
// current bounds (saved per undo source and restored when the source is undone, last in first
// out), deferred tests, sub- and supertype records, a print number and the fact-type mark.
// Binding and bound changes register with the undo source that type analysis passes in. What
// only the solver reads (bounds, saved bounds, relations, change stamps, runs, the mark) is kept
// in a record of its own, made on the first change: most variables are bound by the end of their
// clause, and then nothing reads it again. The print number is kept there too: only an unbound
// variable is printed by its name.
#pragma once

#include "cvxc/eTree/eInfoFields.h"
#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/eUndoSource.h"
#include "cvxc/eTree/eYield.h"

#include <cstdint>
#include <vector>

namespace cvx::compiler::eTree {

class eTypeMetaVariableInfo : public eInfoObject {
public:
  enum class boxUnbox : std::uint8_t { nothing = 1, box, unbox };
  enum class boundKind : std::uint8_t { upper = 1, lower };
  enum class literalSubtype : std::uint8_t { literal = 1, normal };
  struct bound {
    literalSubtype literal;
    boundKind kind;
    const eTypeExpression* type;
    cursor position;
  };
  using boundList = eList<bound>;
  struct test {
    enum class Kind : std::uint8_t { facttype = 1, conversionpossible };
    Kind kind;
    cursor position;             // facttype
    eNamedTermInfo* namedTerm;   // facttype: nullptr for none
    eConversionInfo* conversion; // conversionpossible
    const eTypeExpression* from; // conversionpossible
    const eTypeExpression* to;   // conversionpossible
    const eTerm* term;           // conversionpossible
  };
  struct variableRecord {
    literalSubtype literal;
    boxUnbox mode;
    eTypeMetaVariableInfo* variable;
    cursor position;
  };

  eTypeMetaVariableInfo(eText name, std::uint32_t number);
  static eTypeMetaVariableInfo* _new(eText name, std::uint32_t number);

  eText name() const { return term_.name(); }
  std::uint32_t number() const { return term_.number; }
  // The variable's own term, made with it (the type a new variable is known by).
  const eTypeExpression* term() const { return &term_; }

  // The bound type; without one the exception "Type not set (<name>$<number>)".
  const eTypeExpression* _getType() const;
  const eTypeExpression* _tryGetType() const {
    const auto* type = type_.tryGet();
    return type ? *type : nullptr;
  }
  // Fails (false, nothing changed) when this variable occurs in the type; otherwise binds it and
  // registers on the source a listener that unbinds it.
  bool trySetType(eUndoSource& source, const eTypeExpression* type);
  // The bound type, or this variable's own term (chains are not followed).
  const eTypeExpression* _mk_type();
  // Fails (0) while no print number is set.
  std::uint32_t _tryGetPrintNumber() const { return state().printNumber; }
  void setPrintNumber(std::uint32_t number) { record().printNumber = number; }
  void setBounds(eUndoSource& source, boundList lower, boundList upper);
  void getBounds(boundList& lower, boundList& upper) const;
  void addTest(const test& t);
  // Whether the variable keeps at least one test: most have none, and whoever would walk them
  // asks this first.
  bool hasTests() const { return (spareBits() & hasTestsBit) != 0; }
  void _getTest_nd(eYield<const test&> yield) const;
  void removeFactTypeTestsAll();
  void addSubtypeVariable(literalSubtype literal, boxUnbox mode, eTypeMetaVariableInfo* variable,
                          const cursor& position);
  void addSupertypeVariable(literalSubtype literal, boxUnbox mode, eTypeMetaVariableInfo* variable,
                            const cursor& position);
  // The records with each variable resolved through its chain of bindings to meta-variables; a
  // record whose chain ends in another type is skipped.
  void getSubtypeVariable_nd(eYield<const variableRecord&> yield) const;
  void getSupertypeVariable_nd(eYield<const variableRecord&> yield) const;
  // What the variable keeps that no undo takes back: its sub- and supertype records and its
  // tests. They are only ever appended to (the removal of fact-type tests aside, which
  // testRemovals counts), so counts read at a time mark the part of each list there was then.
  struct lastingCounts {
    std::uint32_t subtypes = 0;
    std::uint32_t supertypes = 0;
    std::uint32_t tests = 0;
  };
  lastingCounts lasting() const;
  static std::uint64_t testRemovals() { return testRemovals_; }
  // The same as above, from the part of each list that the counts mark.
  void getSubtypeVariable_nd(eYield<const variableRecord&> yield, const lastingCounts& upTo) const;
  void getSupertypeVariable_nd(eYield<const variableRecord&> yield, const lastingCounts& upTo) const;
  void _getTest_nd(eYield<const test&> yield, const lastingCounts& upTo) const;
  void set_isFactTypeRepresentation() { setSpareBits(spareBits() | factTypeRepresentationBit); }
  bool isFactTypeRepresentation() const { return (spareBits() & factTypeRepresentationBit) != 0; }

  // The variables bound to another meta-variable, or freed from one, in order: whoever indexes
  // variables by the end of their chain of bindings reads it to learn which chains changed. The
  // log is emptied when it grows long; the epoch counts the times, so that a reader that missed
  // entries knows it.
  struct relinks {
    std::vector<eTypeMetaVariableInfo*> entries;
    std::uint64_t epoch = 0;
  };
  static const relinks& relinkLog();

  // Change stamps. Every change of the binding, the bounds, the tests or the relations (and every
  // undo of one) takes the next value of one clock. Whoever has read the variable at a time can
  // tell from the stamp whether it has changed since; type analysis keeps the time at which it
  // last reduced the variable here.
  static std::uint64_t changeClock();
  std::uint64_t changedAt() const { return state().changedAt; }
  std::uint64_t reducedAt() const { return state().reducedAt; }
  void setReducedAt(std::uint64_t time) {
    if (!record_ && time == 0) return; // already so
    solverRecord& r = record();
    r.reducedAt = time;
    leaveRuns(r);
  }

  // Settled runs: a block of an isle's pieces that type analysis found settled is a run, named
  // by a number. Its variables carry the number, as members of a run of variables or as read by
  // the one-ofs of a run of one-ofs (a variable is read by at most two runs). The run holds until
  // one of them changes or another run of the same kind takes it. Each run has two scratch
  // stamps for whoever passes over runs.
  struct runRecord {
    bool held = true;
    std::uint64_t covered = 0;
    std::uint64_t hit = 0;
  };
  static std::uint64_t newRun();
  // The number the next run will get: run numbers grow with the runs made, a clock of their age.
  static std::uint64_t nextRunNumber() { return nextRun_; }
  // The record of a run while its number is known, else none.
  static runRecord* tryGetRun(std::uint64_t run) {
    if (run < firstRun_ || run - firstRun_ >= runRecords_.size()) return nullptr;
    return &runRecords_[run - firstRun_];
  }
  static bool isRunHeld(std::uint64_t run) {
    const runRecord* r = tryGetRun(run);
    return r && r->held;
  }
  // One answer about a run's pieces that whoever reads them as a whole may keep while the run
  // holds: a place in the run and a value, for the extent it was found over (a run can be
  // shortened under its number), told by its size and first piece; a size of 0: none kept. Few
  // runs have one, so the answers are kept apart from the records.
  struct runSummary {
    std::uint32_t size = 0;
    std::uint32_t place = 0;
    std::uint64_t value = 0;
    const void* first = nullptr;
  };
  // The run's answer, empty when none was kept; none once the run's number is forgotten.
  static runSummary* tryGetRunSummary(std::uint64_t run);
  void joinMemberRun(std::uint64_t run);
  void joinReadRun(std::uint64_t run);
  std::uint64_t memberRun() const { return state().memberRun; }
  // A merge run asks less: its variables are still the ends of their chains of bindings. Only a
  // binding to another meta-variable (or its undo) ends it.
  void joinMergeRun(std::uint64_t run);
  std::uint64_t mergeRun() const { return state().mergeRun; }
  // A scratch mark for gathering variables into a set without allocating: whoever gathers takes a
  // fresh token from the clock and marks each member with it.
  static std::uint64_t newMarkToken();
  bool isMarked(std::uint64_t token) const { return state().mark == token; }
  void setMark(std::uint64_t token) { record().mark = token; }

  // Clause records. While a record region is set (type analysis sets one for each clause it
  // types), the solver records made for any variable, and the bound lists, saved bounds and
  // relation records added to one, are placed there and the variable is noted.
  // releaseClauseRecords ends that: a noted variable that is bound by then forgets its bounds and
  // relations, and the whole record when it lies in the record region, since whoever reads a
  // bound variable goes through its binding and never to its solver state again (its stamps and
  // runs are compared only with times and runs of the clause that bound it); an unbound one keeps
  // copies in its own region. After that nothing refers to the record region, and its owner may
  // empty it.
  static void setClauseRecordRegion(eRegion* region);
  static eRegion* clauseRecordRegion();
  static void releaseClauseRecords();
  // The region this variable's new bound lists and records go to (noting the variable while a
  // record region is set).
  eRegion& recordRegion();

  // Whether some variable is bound to this one's own term: without one, no chain of bindings
  // other than this variable's own ends here.
  bool isLinkTarget() const { return state().linksHere != 0; }

  // Whether this variable occurs in the type (following bound meta-variables; no machine
  // recursion, however deep the type or long the chain).
  bool occursIn(const eTypeExpression* type) const;

  CVX_INFO_CLASS(eTypeMetaVariableInfo)

private:
  // A pair of bound lists kept as their items and two counts: one padding word less than two
  // lists (there is a pair in every variable and in every saved state of one).
  struct boundPair {
    const bound* const* lowerItems = nullptr;
    const bound* const* upperItems = nullptr;
    std::uint32_t lowerCount = 0;
    std::uint32_t upperCount = 0;
    boundList lower() const { return {lowerItems, lowerCount}; }
    boundList upper() const { return {upperItems, upperCount}; }
    static boundPair of(const boundList& lower, const boundList& upper) {
      return {lower.items, upper.items, lower.count, upper.count};
    }
  };
  struct savedBounds {
    std::uint64_t source; // the identity of the source that restores them
    boundPair bounds;
  };
  // The solver's state of the variable; a variable without a record reads as one just made.
  struct solverRecord {
    boundPair bounds;
    listField<savedBounds> saved; // newest last
    listField<variableRecord> subtypes;
    listField<variableRecord> supertypes;
    std::uint64_t changedAt = 0;
    std::uint64_t reducedAt = 0;
    std::uint64_t mark = 0;
    std::uint32_t linksHere = 0; // the variables bound to this one's own term
    // The runs that mark the variable (run numbers stay below 2^32).
    std::uint32_t memberRun = 0;
    std::uint32_t readRuns[2] = {0, 0};
    std::uint32_t mergeRun = 0;
    // Given when the variable is first printed unbound (a bound one prints as its binding).
    std::uint32_t printNumber = 0;
  };
  const solverRecord& state() const { return record_ ? *record_ : noRecord_; }
  // The record, made on the first call in the record region (see recordRegion).
  solverRecord& record() { return record_ ? *record_ : makeRecord(); }
  solverRecord& makeRecord();
  static void unbindListener(void* object, eUndoSource& source);
  void logRelink();
  void touch();
  static void leaveRuns(solverRecord& r) {
    if (r.memberRun | r.readRuns[0] | r.readRuns[1]) dropRuns(r);
  }
  static void dropRuns(solverRecord& r);
  static void boundsRestoreListener(void* object, eUndoSource& source);
  listField<test>* testsOrNull() const;
  void keepClauseRecords();
  void copyRecords(solverRecord& to, const solverRecord& from, eRegion& region);
  void addRecord(listField<variableRecord>& records, const variableRecord& record);
  void yieldResolved(const listField<variableRecord>& records, eYield<const variableRecord&> yield,
                     std::size_t count = SIZE_MAX) const;

  // The fields are ordered so that no padding is left between them (one is made for most
  // terms). The flags are in the base's spare bits; the tests, seldom any, are a side field,
  // present exactly while hasTestsBit is set, and then never empty. The own term holds the
  // name's number and the number.
  static constexpr std::uint32_t factTypeRepresentationBit = 1;
  static constexpr std::uint32_t hasTestsBit = 2;
  static constexpr std::uint32_t notedForClauseBit = 4; // has records in the clause record region
  static constexpr std::uint32_t recordInClauseBit = 8; // the solver record itself lies there
  atMostOneField<const eTypeExpression*> type_;
  solverRecord* record_ = nullptr;
  eTypeExpression::typemetavariable term_;
  static const solverRecord noRecord_;
  // The records of the runs from the number firstRun_ on; past a limit the older ones are
  // forgotten (their runs no longer hold); numbers are never given twice.
  inline static std::uint64_t nextRun_ = 1;
  inline static std::uint64_t firstRun_ = 1;
  inline static std::vector<runRecord> runRecords_;
  inline static std::uint64_t testRemovals_ = 0;
  inline static eRegion* clauseRecords_ = nullptr;
  inline static std::vector<eTypeMetaVariableInfo*> clauseNoted_;
};

} // namespace cvx::compiler::eTree

// Unreachable-code removal, the last rewriting of phase 11: one walk over a clause body from left
// to right drops what follows a goal that never succeeds, the alternatives after a goal that
// neither fails nor succeeds before a cut, the branches an if-then-else condition never reaches,
// a loop body after a generator that never returns, code-free succeeds and cut scopes without a
// cut. What was dropped is c651, reported at the end of the clause, so that a shared sub-term is
// reported only when every place that uses it is unreachable. One object serves the clauses one
// after another: its tables are emptied before each clause and keep their room.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace cvx::compiler {

using namespace eTree;

class unreachOptimize {
public:
  // A clause in error comes back as it was; head and result are not walked.
  static const eClause* _unreachOptimize(const eClause* clause);

private:
  unreachOptimize() = default;
  // Empties the tables of the clause before (also of one left by an error) for the next clause.
  void startClause(bool warnings);

  // The walked term and the cut flag it hands out.
  struct walked {
    bool cut;
    const eTerm* term;
  };
  walked _unreach_eTerm(const eTerm* term, bool cut);
  walked _unreach_kind(const eTerm* term, bool cut);
  // The conjunction of the walked parts; `original`, the conjunction they come from, when it can
  // stay as it is.
  const eTerm* _unreach_andTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right,
                                const eTerm* original = nullptr);
  const eTerm* _unreach_orTerm(eFormulaInfo* info, const eTerm* left, const eTerm* right);
  const eTerm* _unreach_ifThenElseTerm(eFormulaInfo* info, const eTerm* condition, const eTerm* thenPart,
                                       const eTerm* elsePart);
  const eTerm* _unreach_ForEach(eFormulaInfo* info, const eTerm* generator, const eTerm* body);
  walked _unreach_termReference(eTermReferenceInfo* reference, bool cut);

  void registerUnreachableCode_IfNeed(const eTerm* term);
  void registerUnreachableCode(const eTerm* term);
  void registerTermReference_AsUsed(const eTermReferenceInfo* version);
  void reportAll();

  struct version {
    eTermReferenceInfo* info;
    bool entry;
    bool exit;
  };
  // Per reference found in the body, the walked versions of its code (one per entry flag). Every
  // shared sub-term the walk gives back is one of these versions, so every place counted below is.
  std::unordered_map<const eTermReferenceInfo*, std::vector<version>> termreference_store_;
  std::unordered_set<const eTermReferenceInfo*> termreferencewithcopiedterm_store_;
  bool needunreachablecodewarning_ = false;
  std::vector<const eTerm*> unreachablecode_;
  // Uses minus unreachable places per version, in the order versions were first counted.
  std::vector<std::pair<const eTermReferenceInfo*, std::uint32_t>> unreachableReferences_;
  std::unordered_map<const eTermReferenceInfo*, std::size_t> unreachableReferenceIndex_;
  std::unordered_map<const eSucceedTermInfo*, std::uint32_t> succeedterm_store_;
};

} // namespace cvx::compiler

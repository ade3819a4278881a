// The polymorphism of one clause made explicit: type-library parameters in front of a generic
// predicate's head, type libraries passed by calls of generic members, box, unbox and conversions
// where a value's type and the type its context expects differ, arithmetic operators bound to the
// built-in operator, and unifications that need the type at run time calling "unify$".
#pragma once

#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace cvx::compiler {

using namespace eTree;

class normalizePoly_clause {
public:
  // No ellipsis taking type libraries.
  static constexpr std::int32_t noEllipsis = 2147483647;

  normalizePoly_clause(eClassImplementation* implementation, const eClause* clause);
  static const eClause* _normalize(eClassImplementation* implementation, const eClause* clause);
  const eClause* normalized();
  // The type-library terms of the types, in order.
  eList<eTerm> _getTypeLib_list(const cursor& at, eList<eTypeExpression> types);
  const eTerm* _getTypeLibTerm(const cursor& at, const eTypeExpression* type);

  // A list of the member's own (its information's), or one joined by the pass (joinedLibraries_):
  // a result is copied as it is handed up, with nothing to free.
  using typeLibs = eList<eTypeExpression>;
  // The terms of an argument list while it is built: short lists stay off the heap.
  using termList = eTree::smallVector<const eTerm*, 8>;
  // What the normalisation of a term gives: the type libraries a call of it must pass, the
  // number of fixed arguments before an ellipsis taking type libraries, the goals to run after
  // it, and the term.
  struct result {
    typeLibs libraries;
    std::int32_t ellipsis = noEllipsis;
    const eTerm* pending = nullptr;
    const eTerm* term = nullptr;
  };

private:
  // --- Dispatch (normalizePolyClause.cpp) ---
  const eTerm* _normalizeTerm(const eTerm* term);
  result _normalizeTerm1(const eTerm* term, const eTerm* pending);
  result _normalizeTerm2(const eTerm* term, const eTerm* pending);
  result _normalizeTerm_list(eList<eTerm> terms, const eTerm* pending, termList& out);
  typeLibs _getTypeLibs(eNamedTermInfo* selected);
  const eTerm* _normalizeTerm_typeExpressionTerm(eBaseInfo* info, const eTypeExpression* type);
  const eTerm* _normalize_conversionOperation(const eTerm* conversion, eConversionInfo* info,
                                              const eTypeExpression* target, const eTerm* operand);
  void saveTargetTypeLibrary_conversionOperation(eConversionInfo* info, const eTypeExpression* target);
  const eTerm* _getSourceTypeLibrary_conversionOperation(const cursor& at, const eTypeExpression* source,
                                                         const eTerm* operand);
  result normalize_termReference(eTermReferenceInfo* info, const eTerm* pending);
  static std::int32_t _ellipsisFrom_eTypeExpression(const eTypeExpression* type);
  static std::int32_t _ellipsisFrom_eTermInfo(eFormulaInfo* info);

  // --- Heads and generic construction (normalizePolyHeads.cpp) ---
  eList<eTerm> _addTypeLibLocations(eBaseInfo* position, eList<eTypeVariable> variables,
                                    eList<eTerm> arguments);
  void setTypeLibLocationsToClauseArguments();
  const eLocation* _tryGetTypeLibLocation(const eTypeExpression* type);
  const eLocation* _getTypeLibLocation_typeVar(const eTypeVariable* variable);
  const eTerm* _addTypeLibArguments2genericObjectCreationCall(const eMemberDeclaration* member,
                                                              const eTerm* body);
  const eTerm* _updateEquitantConstructorClauseBody(const eTerm* term, eList<eTypeExpression> types);

  // --- Boxing, unboxing and conversions (normalizePolyBoxing.cpp) ---
  // What boxing and conversion give: the goals to run after the term, and the term. Two words,
  // handed back in registers (the steps run on nearly every term).
  struct boxed {
    const eTerm* pending;
    const eTerm* term;
  };
  boxed _normalizeTerm_boxConv(const eTerm* term, const eTerm* pending);
  boxed _normalizeTerm_boxConv1(const eTypeExpression* type, const eTypeExpression* context,
                                const eTerm* term, const eTerm* pending);
  boxed _normalizeTerm_boxConv_free(const eTypeExpression* type, const eTypeExpression* context,
                                    eTermInfo* info, const eLocation* where, const eTerm* pending);
  boxed _normalizeTerm_doBox(const eTerm* term, const eTypeExpression* type, const eTypeExpression* context,
                             const eTypeExpression* content, const eTerm* pending);
  boxed _normalizeTerm_doUnbox(const eTerm* term, const eTypeExpression* type, const eTypeExpression* content,
                               const eTypeExpression* context, const eTerm* pending);
  boxed _normalizeTerm_doConv(const eTypeExpression* type, const eTypeExpression* context, const eTerm* term,
                              const eTerm* pending);
  const eTerm* _mk_conversionOperation(const eTypeExpression* source, const eTypeExpression* target,
                                       const eTerm* term);
  const eTerm* boxedSwitch(const eTerm* term);
  const eTerm* _normalize_literalMatch_box(eUnifyTermInfo* info, const eLocation* where,
                                           const eLiteral* literal);
  // `selection` is the case walked: it comes back as it was when its parts did not change and its
  // value needs no unboxing.
  const eTerm* _normalize_commonCase_box(const eTerm* selection, eList<eCaseMatch> cases,
                                         const eTerm* otherwise);
  eList<eCaseMatch> _normalize_eCaseMatch_list(eList<eCaseMatch> cases);
  struct unboxed {
    const eLocation* where;
    eFormulaInfo* conjunction;
    const eTerm* goal;
  };
  bool mustUnbox(const eTypeExpression* effective, eVariableInfo* variable, eBaseInfo* at,
                 const eLocation* where, unboxed& out);

  // --- Type-library terms (normalizePolyTypeLibraries.cpp) ---
  const eTerm* _getTypeLib_typeApplication(const cursor& at, const eTypeName* name,
                                           eList<eTypeExpression> types);
  const eTerm* _getTypeLib_objectType(const cursor& at, eScope* scope, eList<eTypeExpression> types);
  const eTerm* _getTypeVariableTerm(const eTypeVariable* variable);
  const eTerm* _tryGetTypeVariableTermFromType(const eTypeExpression* type);
  void _maybeAddEllipsisLibrary(std::int32_t ellipsis, const eTerm* argument, termList& out);
  const eTerm* _getTypeLibTerm_term(const eTerm* term);

  // --- Constants, calls and unifications (normalizePolyApplications.cpp) ---
  // The constant in the form its context expects; nullptr when it keeps its form.
  static const eTerm* _tryConvertConstant(eTermInfo* info, const eLiteral* literal);
  // `call` is the application itself: it comes back unchanged when nothing in it changed.
  result _normalize_termApplication(const eTerm* call, eApplicationInfo* info, const eTerm* applied,
                                    eList<eTerm> arguments, const eTerm* pending);
  // Converts in place each operand whose parameter type differs from the result type.
  void _convertArithmeticOperatorCall(const eTypeExpression* resultType, eList<eTypeExpression> parameters,
                                      termList& arguments);
  const eTerm* _normalizeArgument_list(eList<eTerm> arguments, std::int32_t ellipsis, const eTerm* pending,
                                       termList& out);
  const eTerm* _mk_unify(eUnifyTermInfo* info, const eTerm* left, const eTerm* right);

  const eClause* clause_;
  eClauseInfo& clauseinfo_;
  eClassImplementation* classimplementation_;
  struct trInfo {
    typeLibs libraries;
    const eTerm* pending;
  };
  std::map<eTermReferenceInfo*, trInfo> termreferenceinfo_store_;
  eList<eTypeExpression> constructiontypelibs_;
  // The two lists joined, the first's types first; a joined list lives as long as the pass.
  typeLibs joined(typeLibs first, typeLibs second);
  std::deque<std::vector<const eTypeExpression*>> joinedLibraries_;
};

} // namespace cvx::compiler

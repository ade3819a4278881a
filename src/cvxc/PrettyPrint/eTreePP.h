// The semantic-tree printer: prints types, terms, clauses, member declarations, scopes and whole
// compilation units as indented, source-like text on an indenting output stream. Variants derive
// from it and override the virtual print operations (box types, type variables, meta-variables,
// clauses, interface and class declarations and the hook around every printed term), which are
// always called through the object, so an override applies at every depth. Deep types and terms
// are printed on extra stack segments when the machine stack runs short.
#pragma once

#include "cvxc/PrettyPrint/ppOutputStream.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace cvx::compiler::PrettyPrint {

class eTreePP : public ppOutputStream {
public:
  // A print step handed to the hook: the printer runs it on the term.
  using termCallback = void (eTreePP::*)(const eTree::eTerm* term);

  static constexpr std::u16string_view classNameText = u"PrettyPrint/eTreePP";

  explicit eTreePP(platform::textOutput& out, std::uint32_t indent = 0) : ppOutputStream(out, indent) {}

  // Units, scopes and members.
  virtual void pp_eCompilationUnit(eTree::eCompilationUnit& unit);
  virtual void pp_eInterfaceDefinition(eTree::eInterfaceDefinition& interface);
  virtual void pp_eClassDeclaration(eTree::eClassDeclaration& declaration);
  virtual void pp_eClassImplementation(eTree::eClassImplementation& implementation);
  virtual void pp_eMemberDeclaration(const eTree::eMemberDeclaration* member);
  // Types.
  virtual void pp_eTypeExpression(const eTree::eTypeExpression* type);
  // "box$(", the boxed type, ")".
  virtual void pp_boxType(const eTree::eTypeExpression* boxed);
  virtual void pp_eTypeVariable(const eTree::eTypeVariable* variable);
  virtual void pp_eTypeName(const eTree::eTypeName* name);
  // Whether a compile-time literal type prints by its own name (dumps) or by the name of the
  // built-in domain it stands for (messages).
  virtual bool namesLiteralTypesByOwnName() const { return true; }
  // A bound meta-variable as its type; an unbound one as its name, "$" and its print number
  // (none for 1). The number argument is the meta-variable's own, which this printer ignores.
  virtual void pp_eTypeMetaVariable(eTree::eTypeMetaVariableInfo* info, eTree::eText name,
                                    std::uint32_t number);
  // Clauses.
  virtual void pp_eClauseFamily(eTree::eClauseFamily clauses);
  virtual void pp_eClause(const eTree::eClause* clause);
  // Terms: disjunctions, conjunctions and basic terms, each node through the hook.
  virtual void pp_eTerm(const eTree::eTerm* term);
  virtual void pp_eRange(const eTree::eRange* range);
  virtual void pp_eLiteral(const eTree::eLiteral* literal);
  // The hook around each printed term node: the base runs the callback on the term, or writes
  // "..." for a node deeper than the term depth limit.
  virtual void pp_eTerm_cb(termCallback callback, const eTree::eTerm* term);
  // From now on term nodes more than `levels` below the current one print as "..." (nullopt: no
  // limit).
  void setTermDepthLimit(std::optional<std::uint32_t> levels) {
    termDepthLimit_ = levels;
    termDepth_ = 0;
  }

  // Class operations. The print numbers of unbound meta-variables are counted per name over the
  // whole process until resetPrintNumbers; a meta-variable keeps the number it got.
  static void resetPrintNumbers();
  static std::uint32_t _getPrintNumber(eTree::eText name, eTree::eTypeMetaVariableInfo* info);
  static std::uint32_t _nextPrintNumber(eTree::eText name);
  // "::" for the built-in and the global class, else the scope's name and "::".
  static std::u16string _getScopeNamePrefix(eTree::eScope* scope);
  static std::u16string_view _mode2string(basicTypes::predicateMode mode);
  static std::u16string_view _cc2string(eTree::eCallingConvention convention);

protected:
  // A term reference met while printing, with its number and how often it was met.
  struct termReferenceRecord {
    std::uint32_t id;
    eTree::eTermReferenceInfo* info;
    std::uint32_t useCount;
  };

  // Steps that the clause and scope printing share.
  // The terms separated by ", ".
  void lpp_Arguments(eTree::eList<eTree::eTerm> terms);
  // Nothing for noterm; otherwise the prefix, then the term (on a new line one level deeper when
  // newLine is set).
  void lpp_eTermOpt(std::u16string_view prefix, bool newLine, const eTree::eTerm* term);
  // A term at the basic level (through the hook).
  void lpp_eTermBasic1(const eTree::eTerm* term);
  void lpp_eScopeExpr(const eTree::eScopeExpr* scope);
  void lpp_eScope(eTree::eScope* scope);

  // The term references met and not yet printed, in order.
  bool hasPendingTermReference() const { return !termReferences_.empty(); }
  // Removes the first pending reference and returns it; a reference met again later (also
  // inside its own term) prints with this number and is not queued again.
  termReferenceRecord takePendingTermReference();
  // Forgets the references printed so far (after each clause); numbers keep growing.
  void endOfTermReferences() { printedReferences_.clear(); }

private:
  std::optional<std::uint32_t> termDepthLimit_;
  std::uint32_t termDepth_ = 0;
  // Clauses (eTreePPClauses.cpp), scopes (eTreePPScopes.cpp) and members (eTreePPMembers.cpp).
  void lpp_MonitorEntryGuardIfAny(eTree::eClauseFamily clauses);
  void lpp_TermRef();
  static std::vector<const eTree::eScopeExpr*> supportedInterfaces(eTree::eScope& scope);
  void lpp_escopeOpening(std::u16string_view keyword, eTree::eScope& scope);
  void lpp_eScopeExpr_list(std::u16string_view keyword, const std::vector<const eTree::eScopeExpr*>& scopes);
  void lpp_escopeMemberDeclarations(eTree::eScope& scope);
  void lpp_eDelegation_list(std::u16string_view keyword,
                            const std::vector<const eTree::eDelegation*>& delegations);
  void lpp_eResolution_list(const std::vector<const eTree::eResolution*>& resolutions);
  void lpp_eResolution(const eTree::eResolution* resolution);
  void lpp_eTypeOptOpt(const eTree::eMemberDeclaration* member);
  void pp_MemberAttributes(const eTree::eMemberDeclaration* member);
  void pp_AdditionalPredicateOrPropertyInfo(eTree::ePredicateInfo* predicate);
  void lpp_linkName(const eTree::eTerm* linkName);
  void lpp_eTypeVariableListOpt(eTree::eList<eTree::eTypeVariable> variables);

  void lpp_eTermOr1(const eTree::eTerm* term);
  void lpp_eTermOr2(const eTree::eTerm* term);
  void lpp_eTermAnd1(const eTree::eTerm* term);
  void lpp_eTermAnd2(const eTree::eTerm* term);
  void lpp_eTermBasic2(const eTree::eTerm* term);
  void lpp_paranthesized(const eTree::eTerm* term);
  void lpp_List(const eTree::eTerm* head, const eTree::eTerm* tail);
  void lpp_eLocation(const eTree::eLocation* location);
  void lpp_eFactLocation(const eTree::eFactLocation* location);
  void lpp_eFunctor(const eTree::eFunctor* functor);
  void lpp_matchKind(eTree::eUnifyTermInfo* info);
  void lpp_eCaseMatch_list(eTree::eList<eTree::eCaseMatch> cases);
  void lpp_locationBinding(const eTree::eLocation* location, const eTree::eTerm* value);
  void lpp_termReference(eTree::eTermReferenceInfo* info);
  void lpp_anonymousPredicate(const eTree::eTerm* term);
  void lpp_arrowType(const eTree::eTypeExpression* type);
  void lpp_typeNameOpt(const eTree::eTypeName* name);
  void lpp_FunctorList(eTree::eList<eTree::eMemberDeclaration> functors);
  void lpp_builtinType(const eTree::eTypeAttributes* attributes);
  void lpp_typeList(eTree::eList<eTree::eTypeExpression> types);

  std::vector<termReferenceRecord> termReferences_;
  std::unordered_map<const eTree::eTermReferenceInfo*, std::uint32_t> printedReferences_; // look-up only
  std::uint32_t nextId_ = 1;
};

// The printer of type texts for messages: a box type prints as the boxed type alone.
class eTreePP_noBox : public eTreePP {
public:
  using eTreePP::eTreePP;
  void pp_boxType(const eTree::eTypeExpression* boxed) override;
  bool namesLiteralTypesByOwnName() const override { return false; }
  // The type's text: no leading indentation, line breaks only where a compound type asks.
  static std::u16string _format_eTypeExpression(const eTree::eTypeExpression* type);
};

} // namespace cvx::compiler::PrettyPrint

// The printer variant for the dump before code generation and for the type-analysis tracer: it
// marks calls optimised as final or tail calls, follows each call of a predicate by its flow
// pattern as a comment, prints meta-variables with their own numbers, and after each clause
// lists the clause's variables with the names they were printed under and their types.
#pragma once

#include "cvxc/PrettyPrint/eTreePP.h"

#include <string>
#include <vector>

namespace cvx::compiler::PrettyPrint {

class eTreePP_internal : public eTreePP {
public:
  using eTreePP::eTreePP;

  void pp_eClause(const eTree::eClause* clause) override;
  void pp_eTerm_cb(termCallback callback, const eTree::eTerm* term) override;
  // A bound meta-variable as its type; an unbound one as its name, "$" and its own number.
  void pp_eTypeMetaVariable(eTree::eTypeMetaVariableInfo* info, eTree::eText name,
                            std::uint32_t number) override;

  // The flow pattern of a call of a predicate or constructor whose normalized type is known.
  static const eTree::eFlowPattern* _tryGetFlowPattern_eTerm(const eTree::eTerm* term);

private:
  struct variableName {
    variableInfo* variable;
    std::u16string name;
  };
  // The names under which the variables of the clause being printed were met, process-wide as
  // the printers' other class state; empty outside a clause.
  static std::vector<variableName>& variableTypeInfo();

  void lpp_TableOfVariables(const eTree::eClause* clause);
  void lpp_FlowClause(eTree::eClauseInfo* info);
  static std::u16string _lpp_varInfo(variableInfo* variable);
  static void saveVarInfo_eLocation(const eTree::eLocation* location);
  static void saveVarInfo(eTree::eVariableInfo* occurrence, std::u16string name);
};

} // namespace cvx::compiler::PrettyPrint

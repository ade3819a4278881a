// Helpers shared by the files of the syntax-tree checker (not part of its public interface): the
// reporting shorthands and the checks that the scope walk and the declaration checks both use.
#pragma once

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/yTree/yTools.h"
#include "cvxc/yTree/yTreeChecker.h"

namespace cvx::compiler::yTreeChecker {

inline void reportError(const basicTypes::cursor& at, const message::message& m) {
  messageMgr::errorAndContinue(at, m);
}
inline void reportError(const basicTypes::cursor& at, const message::message& m,
                        const basicTypes::cursor& seeAlso) {
  messageMgr::errorAndContinue(at, m);
  messageMgr::seeAlso(seeAlso);
}

// A non-empty string literal, or a name qualified by none or more scopes.
void validate_yTerm_StringOrConstant(const yTerm* term);
bool looksLikeConstantName(const yTerm* term);
// Each parameter must be a type variable, marked as a scope parameter exactly when expected.
void checkTypeOrScopeDeclartionParameterAll(yList<yTypeExpression> parameters, bool scopeParametersExpected);

// Declarations and entries inside sections.
void check_yDomainDeclaration_list(yList<yDomainDeclaration> declarations);
void check_yPredicateDeclaration_list(yList<yPredicateDeclaration> declarations, context ctx);
void check_yPredicatesOrPropertiesFrom_list(yList<yPredicateResolution> entries, bool propertyEntries);
void check_yResolution_list(yList<yResolution> resolutions);
void check_yDelegation_list(yList<yDelegation> delegations);

} // namespace cvx::compiler::yTreeChecker

// The declaration check of a domain: a predicate domain with only a variable argument list needs
// the language's own calling convention (c262); declared type parameters are not repeated (c351)
// and are used (warning c352, unless the name starts with an underscore); a type variable of the
// definition that is neither a declared parameter nor a scope parameter is free (c353).
#pragma once

#include "cvxc/Semantics/phase4Context.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"

namespace cvx::compiler::domainSemantics {

// Step 01: the initial update of every compound domain of the run's scopes; each alternative of a
// functorless union becomes a struct domain of its own ("u_a"), listed as the union's components.
void initialUpdateOfCompoundDomains(phase4Context& context, bool implementationsRun);

void check_DomainDeclaration(eTree::eDomainInfo& domain, eTree::eList<eTree::eTypeVariable> parameters);

} // namespace cvx::compiler::domainSemantics

// The interface domains of the compilation unit: every interface is also a domain of the current
// file's global class declaration, named by the interface's declaration name (its namespace path
// below the root, then its name) and typed as the interface's object type over local copies of its
// parameters. A taken-over interface brings its domain to the new file's global class.
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eTools/eCopy.h"
#include "cvxc/eTree/eTools/eLocalTypeVariables.h"

#include <vector>

namespace cvx::compiler::eTree {

namespace {

const eMemberDeclaration* makeInterfaceDomain(eInterfaceDefinition* interface, eClassDeclaration* global) {
  // With its interface: a run interface's domain is carried to later files.
  regionGuard guard(interface->outlivesSourceFile() ? runRegion() : fileRegion());
  // Named as the look-up forms the names of interface domains: the root namespace adds nothing,
  // so an interface at the root is its bare name, one in a\b is "a\b\name".
  const std::u16string prefix = namespacePrefixText(interface->eNamespace());
  const eName name = prefix.empty() ? eName{interface->name(), interface->originalName()}
                                    : mkName(prefix + std::u16string(interface->name()));
  // The domain's own parameters: local copies, so that binding them never touches the
  // interface's.
  std::vector<const eTypeVariable*> locals;
  for (const eTypeVariable* parameter : interface->parameterList())
    locals.push_back(eTools::_copyTypeVariable(eTools::_makeTypeVariablesLocal_typeVariable(parameter)));
  const eList<eTypeVariable> parameters =
      mkList<eTypeVariable>(std::span<const eTypeVariable* const>(locals));
  eDomainInfo* info = eDomainInfo::_new_interfaceDomain(
      interface->_getCursor(), static_cast<std::int32_t>(interface->arity()),
      currentRegion().copyText(interface->_message()), global, interface, parameters);
  return mkMemberDeclaration::domain(info, mk_eMemberName(name), parameters);
}

void adoptInterfaceDomain(const eMemberDeclaration* domain, eClassDeclaration* global) {
  domain->info->setOwnScope(global);
}

} // namespace

eCompilationUnit::interfaceDomainHooks eCompilationUnit::standardInterfaceDomainHooks() {
  return {makeInterfaceDomain, adoptInterfaceDomain};
}

} // namespace cvx::compiler::eTree

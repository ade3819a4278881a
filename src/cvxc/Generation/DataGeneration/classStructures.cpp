// The scope structures of a unit: each new interface's descriptor in a "CVXInter" section of its
// own, followed by the type descriptors of its object type and its domains, each in a section of
// its own; each class implementation's descriptor and the type descriptors of its implementation's
// domains in the unit's "CVXClass" section for it, followed by the object-class data of a class
// with objects (whose generated predicates go to the code section), the texts of each section
// pooled after its descriptors. The domains of a class declaration are written by every unit that
// refers to them, each in a COMDAT section of its own that the linker keeps once, since a class may
// have no implementation to write them with.
#include "cvxc/Generation/DataGeneration/classStructures.h"

#include "cvxc/Generation/DataGeneration/objectClassDataGenerator.h"
#include "cvxc/Generation/DataGeneration/runTimeStructureGenerator.h"
#include "cvxc/Generation/DataGeneration/scopeDescriptorGenerator.h"
#include "cvxc/Generation/DataGeneration/specialClassPredicates.h"
#include "cvxc/Generation/DataGeneration/typeDescriptorGenerator.h"
#include "cvxc/Generation/DataGeneration/typeDescriptorParts.h"
#include "cvxc/Generation/ObjectFile/objectSegment.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxcgen/backend/generation.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace cvx::compiler::Generation::classStructures {

void generate_InterfaceStructures(eTree::eInterfaceDefinitionScope& interface) {
  cgen::ISegment* section = objectSegment::_mk_InterfaceDescriptorSegment();
  cgen::ISegment* previous = cgen::GEN_SetCurrentSegment(section);
  runTimeStructureGenerator::save_ScopeDescriptorRE(
      scopeDescriptorGenerator::_generate_InterfaceDescriptor(interface, section));
  typeDescriptorGenerator::generate_InterfaceTypeDescriptor(interface);
  typeDescriptorGenerator::generate_ScopeTypeDescriptors(interface,
                                                         typeDescriptorGenerator::separatesegment{});
  cgen::GEN_FlushSymbolsToSegment(section);
  cgen::GEN_SetCurrentSegment(previous);
}

void generate_ClassStructures(eTree::eClassImplementationScope& implementation) {
  eTree::eClassDeclarationScope* declaration = implementation._tryGetClassDeclaration();
  if (!declaration) return;
  cgen::ISegment* section = objectSegment::_mk_ClassDescriptorAndDomainsSegment();
  cgen::ISegment* previous = cgen::GEN_SetCurrentSegment(section);
  runTimeStructureGenerator::save_ScopeDescriptorRE(
      scopeDescriptorGenerator::_generate_ClassDescriptor(implementation, section));
  // The predefined global classes' domains are the run time's own.
  if (!eTree::builtIn::embeddedScopesBuilder::isGlobalClassDeclaration(declaration)) {
    // Another unit may write the declaration's domains too (generate_DeclaredDomains); the
    // built-in class's are written with its implementation alone.
    typeDescriptorGenerator::typeDescriptorSegment placement = typeDescriptorGenerator::separatesegment{};
    if (eTree::builtIn::embeddedScopesBuilder::isEmbeddedScope(declaration))
      placement = typeDescriptorGenerator::segment{section};
    typeDescriptorGenerator::generate_ScopeTypeDescriptors(*declaration, placement);
    if (declaration->exportImportFlag() != eTree::eClassDeclarationScope::exportImport::importedclass)
      typeDescriptorGenerator::generate_ScopeTypeDescriptors(implementation,
                                                             typeDescriptorGenerator::segment{section});
  }
  objectClassDataGenerator::generate_ObjectClassDataIfAny(implementation, section);
  specialClassPredicates::generate_SpecialClassPredicatesIfAny(implementation);
  cgen::GEN_FlushSymbolsToSegment(section);
  cgen::GEN_SetCurrentSegment(previous);
}

void generate_DeclaredDomains(std::span<eTree::eClassDeclarationScope* const> declarations) {
  std::unordered_map<const eTree::eClassDeclarationScope*, cgen::TReferedEntity*> scopeRecords;
  std::unordered_set<const eTree::eDomainInfo*> written;
  // Writing a descriptor may refer to another domain (a functor's argument): until none is new.
  for (bool more = true; more;) {
    more = false;
    for (eTree::eClassDeclarationScope* declaration : declarations) {
      // The embedded scopes' domains are the run time's own.
      if (eTree::builtIn::embeddedScopesBuilder::isEmbeddedScope(declaration)) continue;
      eTree::eScopeSupport* support = declaration->_scopeSupport();
      if (!support) continue;
      support->_getDomain_nd([&](const eTree::eMemberDeclaration* member) {
        eTree::eDomainInfo& domain = *eTree::eTools::_getDomainInfo(member);
        if (!domain.gen_IsReferredTo() || written.contains(&domain) ||
            !typeDescriptorGenerator::needs2ObjectFile_Domain(domain))
          return true;
        cgen::TReferedEntity*& record = scopeRecords[declaration];
        if (!record) record = scopeDescriptorGenerator::_generate_ClassScopeRecord(*declaration);
        typeDescriptorParts::useScopeRecord(*declaration, record);
        typeDescriptorGenerator::generate_TypeDescriptorIfNeed(domain,
                                                               typeDescriptorGenerator::separatesegment{});
        written.insert(&domain);
        more = true;
        return true;
      });
    }
  }
  typeDescriptorParts::forgetScopeRecords();
}

namespace {

std::size_t domainCount(eTree::eScope* scope) {
  eTree::eScopeSupport* support = scope ? scope->_scopeSupport() : nullptr;
  std::size_t count = 0;
  if (support)
    support->_getDomain_nd([&](const eTree::eMemberDeclaration*) {
      ++count;
      return true;
    });
  return count;
}

// A scope's descriptor section and a domain's descriptor and type-library sections, each with a
// name or two, and the few sections every unit has: the object file's lists then never grow on
// the way.
void reserveFor(std::size_t scopes, std::size_t domains) {
  constexpr std::size_t unitSections = 32;
  cgen::GEN_ReserveRoom(unitSections + scopes + 2 * domains, unitSections + 2 * scopes + 2 * domains);
}

} // namespace

void generate_ScopeStructures(std::span<eTree::eInterfaceDefinitionScope* const> interfaces,
                              std::span<eTree::eClassImplementationScope* const> implementations,
                              std::span<eTree::eClassDeclarationScope* const> declarationsOnly) {
  std::size_t domains = 0;
  for (eTree::eInterfaceDefinitionScope* interface : interfaces) domains += domainCount(interface);
  for (eTree::eClassImplementationScope* implementation : implementations)
    domains += domainCount(implementation) + domainCount(implementation->_tryGetClassDeclaration());
  for (eTree::eClassDeclarationScope* declaration : declarationsOnly) domains += domainCount(declaration);
  reserveFor(interfaces.size() + implementations.size() + declarationsOnly.size(), domains);
  for (eTree::eInterfaceDefinitionScope* interface : interfaces) generate_InterfaceStructures(*interface);
  for (eTree::eClassImplementationScope* implementation : implementations)
    generate_ClassStructures(*implementation);
  generate_DeclaredDomains(declarationsOnly);
}

void generate_ScopeStructures(eTree::eCompilationUnit* unit) {
  std::vector<eTree::eInterfaceDefinitionScope*> interfaces;
  std::vector<eTree::eClassImplementationScope*> implementations;
  unit->_getInterfaceDefinitionNew_nd([&](eTree::eInterfaceDefinition* interface) {
    if (auto* scope = dynamic_cast<eTree::eInterfaceDefinitionScope*>(interface)) interfaces.push_back(scope);
    return true;
  });
  std::unordered_set<const eTree::eClassDeclarationScope*> implemented;
  unit->_getClassImplementation_nd([&](eTree::eClassImplementation* implementation) {
    if (auto* scope = dynamic_cast<eTree::eClassImplementationScope*>(implementation)) {
      implementations.push_back(scope);
      implemented.insert(scope->_tryGetClassDeclaration());
    }
    return true;
  });
  std::vector<eTree::eClassDeclarationScope*> declarationsOnly;
  unit->_getClassDeclaration_nd([&](eTree::eClassDeclaration* declaration) {
    auto* scope = dynamic_cast<eTree::eClassDeclarationScope*>(declaration);
    if (scope && !implemented.contains(scope)) declarationsOnly.push_back(scope);
    return true;
  });
  generate_ScopeStructures(interfaces, implementations, declarationsOnly);
}

} // namespace cvx::compiler::Generation::classStructures

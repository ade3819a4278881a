// Type descriptors of domains built from functors and of functorless unions. After the header:
//   11 compound             type parameters, N functors, N -> functor descriptors
//   12, 13 functorless      type parameters, alignment in bytes, -> the one functor descriptor
//   23 inline               type parameters, elements stored in place, -> the functor descriptor
//   14 enumeration          0, N values, N -> value names
//   15 class fact database  0, N facts, N -> functor descriptors; then the facts' storage
//   16 object fact database the database's offset in the object, N facts, N -> descriptors
//   24 functorless union    length of the union's name + 1, N components, N -> their descriptors
// The word at 12 of a union lets a reader skip the "<union>_" prefix of a component's name.
#include "cvxc/Generation/DataGeneration/compoundTypeDescriptors.h"

#include "cvxc/Generation/DataGeneration/classFactsData.h"
#include "cvxc/Generation/DataGeneration/functorDescriptors.h"
#include "cvxc/Generation/DataGeneration/typeDescriptorParts.h"
#include "cvxc/Generation/DataGeneration/typeReferences.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/genericNotation.h"
#include "cvxcgen/backend/termPool.h"
#include "runtimeCore/factLayout.h"
#include "runtimeCore/typeDescriptorLayout.h"

namespace cvx::compiler::Generation::compoundTypeDescriptors {

namespace {

using cgen::ISegment;
using cgen::readOnlyDataAllocator_interface;
using eTree::eDomainInfo;
using eTree::eList;
using eTree::eMemberDeclaration;
using Kind = runtime::TypeKind;
namespace word = runtime::descriptor;

bool isSingleFunctorKind(Kind kind) {
  return kind == Kind::functorlessType || kind == Kind::alignedFunctorlessType || kind == Kind::inlineType;
}

bool isCompoundKind(Kind kind) {
  return isSingleFunctorKind(kind) || kind == Kind::compoundType || kind == Kind::enumericType ||
         kind == Kind::classFactsDatabaseType || kind == Kind::objectFactsDatabaseType;
}

// Checked before any block is opened: a kind this writer has no layout for, or a single-functor
// kind over another number of functors.
void checkKind(const eDomainInfo& base, Kind kind, eList<eMemberDeclaration> members) {
  if (isCompoundKind(kind) && (!isSingleFunctorKind(kind) || members.size() == 1)) return;
  messageMgr::internalErrorf(base._getCursor(),
                             u"%s::%s: Illegal kind of type descriptor % for compound domain '%s'",
                             u"typeDescriptorGenerator", u"finish_CompoundTypeDescriptor",
                             eTree::enumerationName(kind), eTree::eTools::_domain2Message(&base));
}

// The count word of a kind with a list comes from the domain, the entries from the member list:
// a reader takes the count, so a count that is not the list's length is refused.
void checkCount(const eDomainInfo& base, Kind kind, eList<eMemberDeclaration> members) {
  if (isSingleFunctorKind(kind) || static_cast<std::int64_t>(members.size()) == base.functorArity()) return;
  messageMgr::internalErrorf(base._getCursor(), u"%s::%s: domain '%s' counts % functors but declares %",
                             u"typeDescriptorGenerator", u"finish_CompoundTypeDescriptor",
                             eTree::eTools::_domain2Message(&base), base.functorArity(), members.size());
}

void generate_FunctorArityAndFunctorDesriptors(std::int32_t count, Kind kind,
                                               eList<eMemberDeclaration> members, ISegment* section,
                                               descriptorWords& descriptor, const eDomainInfo& base) {
  descriptor.word(word::functorCount, static_cast<std::uint32_t>(count));
  std::uint32_t functor = 0;
  for (const eMemberDeclaration* member : members)
    descriptor.reference(word::functorCount + ++functor,
                         functorDescriptors::_generate_FunctorDescriptor(member, kind, section, base));
}

void finish_FunctorlessTypeDescriptor(const eDomainInfo& base, Kind kind, const eMemberDeclaration* member,
                                      ISegment* section, descriptorWords& descriptor) {
  descriptor.word(word::typeParameters, base.typeParameterCount());
  if (kind == Kind::inlineType)
    descriptor.word(word::arrayElementCount, base.inlinedSizeInTypeElements());
  else
    descriptor.word(word::functorlessAlignment, base.effectiveAlignment());
  descriptor.reference(kind == Kind::inlineType ? word::arrayElementRecord : word::singleFunctor,
                       functorDescriptors::_generate_FunctorDescriptor(member, kind, section, base));
}

void finish_CompoundTypeDescriptor(const eDomainInfo& base, Kind kind, eList<eMemberDeclaration> members,
                                   ISegment* section, descriptorWords& descriptor) {
  switch (kind) {
  case Kind::compoundType:
    descriptor.word(word::typeParameters, base.typeParameterCount());
    generate_FunctorArityAndFunctorDesriptors(base.functorArity(), kind, members, section, descriptor, base);
    break;
  case Kind::enumericType: {
    descriptor.word(word::typeParameters, 0);
    descriptor.word(word::valueCount, static_cast<std::uint32_t>(base.functorArity()));
    std::uint32_t value = 0;
    for (const eMemberDeclaration* member : members)
      descriptor.text(word::valueCount + ++value, eTree::eTools::_getMemberNameName(member), section);
    break;
  }
  case Kind::classFactsDatabaseType:
    descriptor.word(word::typeParameters, 0);
    generate_FunctorArityAndFunctorDesriptors(base.functorArity(), kind, members, section, descriptor, base);
    classFactsData::generate_ClassFactsDataAll(members);
    break;
  case Kind::objectFactsDatabaseType:
    descriptor.word(runtime::databaseDescriptor::storageBlockOffset,
                    static_cast<std::uint32_t>(base.offsetOfFactDatabase()));
    generate_FunctorArityAndFunctorDesriptors(base.functorArity(), kind, members, section, descriptor, base);
    break;
  default: // a single-functor kind, checked before
    finish_FunctorlessTypeDescriptor(base, kind, members[0], section, descriptor);
    break;
  }
}

} // namespace

cgen::TReferedEntity* _generate_CompoundTypeDescriptor(eDomainInfo& domain, eList<eMemberDeclaration> members,
                                                       ISegment* section) {
  eDomainInfo& base = *domain._getInfoOfBaseDomain();
  const Kind kind = base._gen_GetRunTimeTypeDescriptorKind_compoundType();
  checkKind(base, kind, members);
  checkCount(base, kind, members);
  if (kind != Kind::enumericType)
    for (const eMemberDeclaration* member : members)
      typeReferences::checkArgumentLibraryDescriptors(*eTree::eTools::_getFunctorInfo(member));
  descriptorWords descriptor = typeDescriptorParts::_generate_BaseTypeDescriptor(base, kind, section);
  finish_CompoundTypeDescriptor(base, kind, members, section, descriptor);
  return descriptor.finish();
}

cgen::TReferedEntity* _generate_FunctorlessUnionTypeDescriptor(eDomainInfo& domain, ISegment* section) {
  descriptorWords descriptor =
      typeDescriptorParts::_generate_BaseTypeDescriptor(domain, Kind::functorlessUnionType, section);
  descriptor.word(word::unionDroppedCharacters, static_cast<std::uint32_t>(domain.originalName().size() + 1));
  const eList<eDomainInfo> components = domain.unionComponents();
  descriptor.word(word::unionCount, components.size());
  std::uint32_t alternative = 0;
  for (const eDomainInfo* component : components)
    descriptor.reference(word::unionCount + ++alternative,
                         const_cast<eDomainInfo*>(component)->_gen_GetTypeDescriptorReferedEntity());
  return descriptor.finish();
}

} // namespace cvx::compiler::Generation::compoundTypeDescriptors

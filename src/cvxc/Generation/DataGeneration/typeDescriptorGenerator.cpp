// Type descriptors of the simple kinds (built-in, binary, numeric, predicate and interface
// types), the selection of the domains that get one, static type libraries and the unit's
// type-descriptor dictionary. Compound kinds are written by compoundTypeDescriptors.
#include "cvxc/Generation/DataGeneration/typeDescriptorGenerator.h"

#include "cvxc/Generation/DataGeneration/compoundTypeDescriptors.h"
#include "cvxc/Generation/DataGeneration/constantTermAllocator.h"
#include "cvxc/Generation/DataGeneration/typeDescriptorParts.h"
#include "cvxc/Generation/ObjectFile/cReferedEntitiesManagement.h"
#include "cvxc/Generation/ObjectFile/objectSegment.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eDescriptorKinds.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/typeBoxing/typeBoxing.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/termPool.h"
#include "runtimeCore/typeDescriptorLayout.h"

#include <bit>
#include <vector>

namespace cvx::compiler::Generation::typeDescriptorGenerator {

namespace {

using cgen::ISegment;
using cgen::readOnlyDataAllocator_interface;
using cgen::TReferedEntity;
using eTree::eDomainInfo;
using eTree::eTypeExpression;
using Kind = runtime::TypeKind;
namespace word = runtime::descriptor;

// Writes the type-descriptor blocks of a unit's domains and the one-word static type libraries
// that refer to them. A scope's domains are filtered by needs2ObjectFile_Domain, then dispatched
// on their type's kind to a writer that takes the common header from typeDescriptorParts, appends
// the words of its kind and finishes the block. The placement decides whether a block goes into a
// given section or into a new one that is current while it is written. Finished descriptors
// collect in one static list under full debug information, so the dictionary has to be generated
// after them and clear() called before the next unit.
constexpr std::uint32_t compoundChunkSize = 1024, otherChunkSize = 100, typeLibraryChunkSize = 32;

// Holds the entities in the order they were saved, which is also the order of the dictionary's
// words. The static local is built on first use and lives until the program ends; the list does
// not own what it points to.
std::vector<TReferedEntity*>& typedescriptorre_db() {
  static std::vector<TReferedEntity*> entities;
  return entities;
}

// Runs the writer with a new "CVXInter" section current, its texts flushed after it.
template <class Write> auto inSeparateSection(std::uint32_t chunkSize, Write write) {
  // The chunk size is passed on to the new section, so a caller picks it by how much it expects to
  // write.
  ISegment* section = objectSegment::_mk_TypeDescriptorSeparateSegment(chunkSize);
  ISegment* previous = cgen::GEN_SetCurrentSegment(section);
  // The writer must return a value, since its result is held here until the section is flushed and
  // the previous one restored; a void writer would not compile.
  auto result = write(section);
  // The flush has to follow the writer, because the descriptor's name text is requested from this
  // section while the header is written.
  cgen::GEN_FlushSymbolsToSegment(section);
  cgen::GEN_SetCurrentSegment(previous);
  return result;
}

// Selection, dispatch and the boxing of predicate types all read the type through this one
// accessor, so they judge the same form of it.
const eTypeExpression* typeOf(const eDomainInfo& domain) {
  return domain._getMayBeNormalizedType();
}

// The kinds accepted here must each have a case in _typeDescriptor_2_Segment. One added here alone
// would pass the selection and end in that function's internal error, unless the domain is a
// functorless union.
bool needs2ObjectFile_DomainTE(const eTypeExpression* type) {
  switch (static_cast<eTypeExpression::Kind>(type->kind)) {
  case eTypeExpression::Kind::arrowtype:
  case eTypeExpression::Kind::integraltype:
  case eTypeExpression::Kind::floattype:
  case eTypeExpression::Kind::compoundtype:
  case eTypeExpression::Kind::builtintype:
    return true;
  default:
    return false;
  }
}

// Tells the two binary domains apart by the address of their domain info, not by name. The caller
// therefore has to pass the base domain: a synonym has an info of its own and would match neither
// declaration.
TReferedEntity* _generate_BinaryTypeDescriptor(eDomainInfo& domain, ISegment* section) {
  const auto& builtIns = eTree::builtIn::embeddedScopesBuilder::declarations();
  // Zero stands for neither domain; the branches below set 2 or 1, or report an internal error.
  std::uint32_t atomic = 0;
  if (builtIns.binaryDeclaration && &domain == eTree::eTools::_getDomainInfo(builtIns.binaryDeclaration))
    atomic = 2;
  else if (builtIns.binaryNonAtomicDeclaration &&
           &domain == eTree::eTools::_getDomainInfo(builtIns.binaryNonAtomicDeclaration))
    atomic = 1;
  else
    messageMgr::internalErrorf(domain._getCursor(), u"%s: binary|binaryNonAtomic is expected '%s'",
                               u"typeDescriptorGenerator::generate_BinaryTypeDescriptor",
                               eTree::eTools::_domain2Message(&domain));
  descriptorWords words =
      typeDescriptorParts::_generate_BaseTypeDescriptor(domain, Kind::binaryType, section);
  // The fourth word, right after the three-word header, which makes the block 16 bytes long.
  words.word(word::binaryAtomic, atomic);
  return words.finish();
}

// A synonym of a built-in type is resolved to its base domain first, so the block is placed at the
// base domain's entity and carries the base domain's name. Kinds other than binary consist of the
// header alone.
TReferedEntity* _generate_BuiltInTypeDescriptor(eDomainInfo& domain, Kind kind, ISegment* section) {
  eDomainInfo& base = *domain._getInfoOfBaseDomain();
  if (kind == Kind::binaryType) return _generate_BinaryTypeDescriptor(base, section);
  return typeDescriptorParts::_generate_BaseTypeDescriptor(base, kind, section).finish();
}

// The bounds of an integral domain: one word each, or two (low word first) for an 8-byte domain.
void put_IntegralBounds(descriptorWords& words, const basicTypes::compileTimeInt_ex& min,
                        const basicTypes::compileTimeInt_ex& max, std::uint32_t byteSize) {
  // Negative bounds become two's complement here, and the narrowing below keeps their low 32 bits.
  // A minimum of -128 turns into 0xFFFFFFFFFFFFFF80 and is written as 0xFFFFFF80 for a domain of
  // up to 4 bytes.
  const auto low = static_cast<std::uint64_t>(min.value), high = static_cast<std::uint64_t>(max.value);
  if (byteSize > 4) {
    words.doubleWord(word::wideLowerBound, low);
    words.doubleWord(word::wideUpperBound, high);
  } else {
    words.word(word::lowerBound, static_cast<std::uint32_t>(low));
    words.word(word::upperBound, static_cast<std::uint32_t>(high));
  }
}

// Integral domains take 24 bytes (header, size, two one-word bounds), or 32 when the size is 8 and
// each bound needs two words. Real domains take 36: header, size, two doubles and the digits.
TReferedEntity* _generate_NumericTypeDescriptor(eDomainInfo& domain, ISegment* section) {
  const eDomainInfo::numericProperties& properties = domain._getNumericProperties();
  std::optional<Kind> kind =
      eTree::eTypeTools::_tryGetNumericTypeDescriptorKind(domain.unifyOperationKind(), properties);
  if (!kind)
    messageMgr::internalErrorf(domain._getCursor(), u"%s: Cannot receive kind for domain '%s'",
                               u"typeDescriptorGenerator::generate_NumericTypeDescriptor",
                               eTree::eTools::_domain2Message(&domain));
  descriptorWords words = typeDescriptorParts::_generate_BaseTypeDescriptor(domain, *kind, section);
  if (properties.kind == eDomainInfo::numericProperties::Kind::integralproperties) {
    // The size in memory is derived from the bit size, and the same value selects the width of the
    // bounds, so a reader can tell from the size word how many words follow.
    const std::uint32_t byteSize = eTree::eTools::_bitSizes_2_ByteSizeInMemory(properties.bitSize);
    words.word(word::numericSize, byteSize);
    put_IntegralBounds(words, properties.integralMin, properties.integralMax, byteSize);
  } else {
    words.word(word::numericSize, properties.sizeInBytes);
    // The double's bit pattern is stored unchanged; a numeric cast would drop the fraction.
    words.doubleWord(word::realLowerBound, std::bit_cast<std::uint64_t>(properties.floatMin));
    words.doubleWord(word::realUpperBound, std::bit_cast<std::uint64_t>(properties.floatMax));
    words.word(word::realDigits, properties.digits);
  }
  return words.finish();
}

// Bits 0-2 the calling convention, bit 3 a return value, bits 7-15 the argument count.
std::uint16_t _mk_ArrowTypeFlags(std::uint32_t arguments, eTree::eCallingConvention convention,
                                 bool returnsValue) {
  // Three arguments, a return value and convention 2 give 384 + 8 + 2 = 394 (0x18A). Nine bits are
  // left for the count, so it fits up to 511, and the convention has to stay below 8 to keep clear
  // of the return bit.
  return static_cast<std::uint16_t>((arguments << 7) | (returnsValue ? 8u : 0u) |
                                    static_cast<std::uint32_t>(convention));
}

TReferedEntity* _generate_ArrowTypeDescriptor(eDomainInfo& domain, const eTypeExpression::arrowtype& arrow,
                                              ISegment* section) {
  const eTree::eCallingConvention convention = arrow.info->_getCallingConvention();
  // The convention is recorded twice: roughly in the kind, which separates cc_ravave from the
  // others, and exactly in the low bits of the flags.
  const Kind kind =
      convention == eTree::eCallingConvention::cc_ravave ? Kind::ravaveArrowType : Kind::othersArrowType;
  descriptorWords words = typeDescriptorParts::_generate_BaseTypeDescriptor(domain, kind, section);
  // Parameter size and argument count are both taken from the boxed type, so that they describe
  // the same parameter list; the return value is looked up in the domain's own type.
  const eTypeExpression* boxed = typeBoxing::_boxTypeExpression(typeOf(domain));
  const std::uint16_t parameterSize = typeDescriptorParts::to16Bits(
      eTree::eTypeTools::_getParametersSize_byArrowType(boxed), domain, u"parameter size");
  const std::uint32_t arguments = eTree::eTools::_getArguments_arrowType(boxed).size();
  // Both values share one word, hence the range check on the parameter size above. The block ends
  // after it at 16 bytes.
  words.halfWords(word::arrowCount, parameterSize,
                  _mk_ArrowTypeFlags(arguments, convention,
                                     eTree::eTools::_isReturnType_arrowType(domain._getType()) != nullptr));
  return words.finish();
}

// Must cover whatever needs2ObjectFile_Domain lets through. A functorless union is accepted there
// whatever the kind of its type, which is why it is tested both under compoundtype and in the
// default case.
TReferedEntity* _typeDescriptor_2_Segment(eDomainInfo& domain, const eTypeExpression* type,
                                          ISegment* section) {
  switch (static_cast<eTypeExpression::Kind>(type->kind)) {
  case eTypeExpression::Kind::builtintype:
    return _generate_BuiltInTypeDescriptor(
        domain, as<eTypeExpression::builtintype>(type).attributes->runtimeKind, section);
  case eTypeExpression::Kind::integraltype:
  case eTypeExpression::Kind::floattype:
    return _generate_NumericTypeDescriptor(domain, section);
  case eTypeExpression::Kind::arrowtype:
    return _generate_ArrowTypeDescriptor(domain, as<eTypeExpression::arrowtype>(type), section);
  case eTypeExpression::Kind::compoundtype:
    if (domain.isFunctorlessUnion())
      return compoundTypeDescriptors::_generate_FunctorlessUnionTypeDescriptor(domain, section);
    return compoundTypeDescriptors::_generate_CompoundTypeDescriptor(
        domain, as<eTypeExpression::compoundtype>(type).functors, section);
  default:
    if (domain.isFunctorlessUnion())
      return compoundTypeDescriptors::_generate_FunctorlessUnionTypeDescriptor(domain, section);
    messageMgr::internalErrorf(domain._getCursor(), u"%s: Do not know how to generate domain '%s'",
                               u"typeDescriptorGenerator::typeDescriptor_2_Segment",
                               eTree::eTools::_domain2Message(&domain));
  }
}

// Compound descriptors get the larger chunk; the other kinds written here need at most 36 bytes.
std::uint32_t _getTypeDescriptorSegmentSize(const eTypeExpression* type) {
  return static_cast<eTypeExpression::Kind>(type->kind) == eTypeExpression::Kind::compoundtype
             ? compoundChunkSize
             : otherChunkSize;
}

// With a given section, the block is written straight into it: the current section is not switched
// and the pooled texts are not flushed here, unlike in the separate case.
TReferedEntity* _generate_TypeDescriptor(eDomainInfo& domain, const eTypeExpression* type,
                                         typeDescriptorSegment placement) {
  if (const segment* given = std::get_if<segment>(&placement))
    return _typeDescriptor_2_Segment(domain, type, given->section);
  return inSeparateSection(_getTypeDescriptorSegmentSize(type), [&](ISegment* section) {
    return _typeDescriptor_2_Segment(domain, type, section);
  });
}

// The block holds a reference to the descriptor's entity, not a copy of the descriptor, so the two
// may lie in different sections.
void typeLibrary_2_Segment(eDomainInfo& domain, ISegment* section) {
  readOnlyDataAllocator_interface* block = constantTermAllocator::_createROAllocatorRE(
      section, domain._gen_GetTypeLibraryReferedEntity(), u"typeLibrary_2_Segment");
  block->putReference(domain._gen_GetTypeDescriptorReferedEntity());
  block->finish();
}

} // namespace

bool needs2ObjectFile_Domain(const eDomainInfo& domain) {
  if (domain._getUsed() == eTree::eMemberInfo::isUsedState::unusedstate) return false;
  if (domain.isRetired()) return false;
  // The type's kind is not consulted for a functorless union, since _typeDescriptor_2_Segment can
  // write one under kinds that needs2ObjectFile_DomainTE rejects.
  if (!domain.isFunctorlessUnion() && !needs2ObjectFile_DomainTE(typeOf(domain))) return false;
  // Last: the base domain is found at the end of a chain of synonyms, which may be long.
  return !domain._getInfoOfBaseDomain()->isCompileTimeType();
}

// A scope without scope support yields nothing. The placement is handed on unchanged, so with
// separatesegment each selected domain opens a section of its own.
void generate_ScopeTypeDescriptors(eTree::eScope& scope, typeDescriptorSegment placement) {
  eTree::eScopeSupport* support = scope._scopeSupport();
  if (!support) return;
  support->_getDomain_nd([&](const eTree::eMemberDeclaration* declaration) {
    generate_TypeDescriptorIfNeed(*eTree::eTools::_getDomainInfo(declaration), placement);
    return true;
  });
}

// The domain named by _gen_NeedsStaticTypeLibraryCreation gets the library, and null means that
// none is written. A separate placement gives descriptor and library a section each.
void generate_TypeDescriptorIfNeed(eDomainInfo& domain, typeDescriptorSegment placement) {
  if (!needs2ObjectFile_Domain(domain)) return;
  saveTypeDescriptorRE(_generate_TypeDescriptor(domain, typeOf(domain), placement));
  if (eDomainInfo* owner = domain._gen_NeedsStaticTypeLibraryCreation())
    generate_StaticTypeLibrary(*owner, placement);
}

// Bypasses needs2ObjectFile_Domain: having an interface domain is enough. Header, entity and
// library all belong to the base domain, so a synonym leads to the same descriptor.
void generate_InterfaceTypeDescriptor(eTree::eInterfaceDefinitionScope& interface) {
  const eTree::eMemberDeclaration* interfaceDomain = interface._tryGetInterfaceDomain();
  if (!interfaceDomain) return;
  eDomainInfo& base = *eTree::eTools::_getBaseDomainInfo(interfaceDomain);
  saveTypeDescriptorRE(inSeparateSection(otherChunkSize, [&](ISegment* section) {
    // The header's name is overridden with the original name passed through _deParameterizeName;
    // the arity is stored separately as the last word.
    descriptorWords words = typeDescriptorParts::_generate_BaseTypeDescriptor(
        base, Kind::interfaceType, section, eTree::eTools::_deParameterizeName(base.originalName()));
    words.reference(word::interfaceDescriptor, interface.support().gen_getReferedEntity());
    words.word(word::interfaceArity, interface.arity());
    return words.finish();
  }));
  generate_StaticTypeLibrary(base, separatesegment{});
}

void generate_StaticTypeLibrary(eDomainInfo& domain, typeDescriptorSegment placement) {
  if (const segment* given = std::get_if<segment>(&placement))
    return typeLibrary_2_Segment(domain, given->section);
  // The writer returns true merely because inSeparateSection stores a result; the value is
  // dropped.
  inSeparateSection(typeLibraryChunkSize, [&](ISegment* section) {
    typeLibrary_2_Segment(domain, section);
    return true;
  });
}

// Without full debug information the list stays empty. Nothing filters duplicates, so a descriptor
// saved twice is listed twice.
void saveTypeDescriptorRE(TReferedEntity* descriptor) {
  if (compilerState::isDebugFull()) typedescriptorre_db().push_back(descriptor);
}

void generate_TypeDescriptorsDictionary() {
  if (!compilerState::isDebugFull()) return;
  // fixUpDirect is given no section, so the dictionary's section is made current first and the
  // previous one restored after the loop.
  ISegment* previous = cgen::GEN_SetCurrentSegment(objectSegment::_getTypeDescriptorsDictionarySegment());
  for (TReferedEntity* descriptor : typedescriptorre_db())
    cReferedEntitiesManagement::fixUpDirect(descriptor);
  cgen::GEN_SetCurrentSegment(previous);
}

// The list is static and outlives a unit; entries left in it would be listed in the next unit's
// dictionary.
void clear() {
  typedescriptorre_db().clear();
}

} // namespace cvx::compiler::Generation::typeDescriptorGenerator

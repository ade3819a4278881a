// Type sizes and representations: sizes in memory, in compound terms, on the stack and as
// parameters, bit sizes, literal and inline sizes. Address and functor sizes come from the
// target description; the stack element, output parameters and the default slot are 4 bytes.
#include "cvxc/eTree/eTools/eTypeTools.h"

#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/enumTexts.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eInlineTypes.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeAnswers.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTreeMake.h"

#include <algorithm>

namespace cvx::compiler::eTree::eTools {

// Rounds a bit count up to the next storage size of 1, 2, 4 or 8 bytes: 0 gives 1, 20 gives 4 and
// 33 gives 8. More than 64 bits is an internal error.
std::uint32_t _bitSizes_2_ByteSizeInMemory(std::uint32_t bits) {
  if (bits <= 8) return 1;
  if (bits <= 16) return 2;
  if (bits <= 32) return 4;
  if (bits <= 64) return 8;
  messageMgr::internalErrorf(compilerState::programTreeCursor(), u"%s: Unsupported bits_size attribute '%u'",
                             u"bitSizes_2_ByteSizeInMemory", bits);
}

// The answer decides whether an input argument may be laid out by value in
// `_getTypeSize_InParameters`.
bool isForeignLanguage(eCallingConvention convention) {
  return convention == eCallingConvention::cc_c || convention == eCallingConvention::cc_stdcall ||
         convention == eCallingConvention::cc_apicall;
}

std::u16string_view callingConventionText(eCallingConvention convention) {
  // A predicate with no calling convention of its own is called inside the program: "INNER".
  return enumText<eCallingConvention::cc_ravave, eCallingConvention::cc_nocall>(
      convention, {u"ravave", u"c", u"stdcall", u"apicall", u"INNER"}, u"INNER");
}

} // namespace cvx::compiler::eTree::eTools

namespace cvx::compiler::eTree::eTypeTools {

namespace {

// Bounds the walk in `compute_tryGetOriginalBoxedType`, which answers nullptr when the steps run
// out.
constexpr std::uint32_t maxSteps = 1u << 20;

std::uint32_t addressSize() {
  return compilerState::target().addressSizeInBytes();
}
std::uint32_t functorSize() {
  return compilerState::target().functorSizeInBytes();
}

// Does not return, so the checked operations below hand back only sums and products that fit in 32
// bits.
[[noreturn]] void overflow() {
  messageMgr::internalErrorf(compilerState::programTreeCursor(), u"%s::%s: Size overflow",
                             u"eTree/eTypeTools", u"getTypeSize");
}
std::uint32_t checkedAdd(std::uint32_t a, std::uint32_t b) {
  std::uint32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) overflow();
  return sum;
}
std::uint32_t checkedMul(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product;
  if (__builtin_mul_overflow(a, b, &product)) overflow();
  return product;
}

// Accepts a null name and a name without information, so callers can pass a name that was never
// resolved.
eDomainInfo* declaredDomain(const eTypeName* name) {
  return name && name->info && name->info->isDeclared() ? name->info->domainInfo() : nullptr;
}

// Domains defined by their own names again (or chains deeper than any program writes) end here.
class depthGuard {
public:
  // Counts the size computations open on this thread. Each guard must live as long as its
  // computation, since its destructor takes the count back.
  depthGuard() { ++depth(); }
  ~depthGuard() { --depth(); }
  // True from the 10001st nested guard on. It is more than a test: each true answer also raises
  // the cut count that `_getTypeSize_InMemory` compares.
  bool tooDeep() const {
    if (depth() <= 10000) return false;
    ++cuts();
    return true;
  }
  // How many walks have been cut so far: an answer made while one was cut is not remembered.
  static std::uint64_t cutCount() { return cuts(); }

private:
  static std::uint32_t& depth() {
    static thread_local std::uint32_t value = 0;
    return value;
  }
  static std::uint64_t& cuts() {
    static thread_local std::uint64_t value = 0;
    return value;
  }
};

// None for a null term, for a term without a constant value and for a constant that is not
// integral.
std::optional<std::uint32_t> constantBitSize(const eTerm* term) {
  const eLiteral* literal = term ? eTools::_tryGetConstantValue_eTerm(term) : nullptr;
  if (!literal || !is<eLiteral::integral>(literal)) return std::nullopt;
  return compileTimeIntSupport::_compilerInt2UInt32(as<eLiteral::integral>(literal).value.value);
}

// The union domain behind a domain: itself when it is a functorless union, else the one behind
// its declared super type name.
eDomainInfo* tryGetUnionInfo(eDomainInfo* domain) {
  // Follows only super types written directly as type names; one behind a formal name or box ends
  // the search. A cyclic chain runs out of steps and gives nullptr.
  for (std::uint32_t step = 0; step < 4096 && domain; ++step) {
    if (domain->isFunctorlessUnion()) return domain;
    const eTypeExpression* super = domain->_tryGetSuperType();
    if (!super || !is<eTypeExpression::typename_>(super)) return nullptr;
    domain = declaredDomain(as<eTypeExpression::typename_>(super).name);
  }
  return nullptr;
}

// Numeric properties come first: an integral domain of 20 bits takes 4 bytes, a float its stated
// size. None tells `domainSize` to measure the native type instead.
std::optional<std::uint32_t> ownSize(eDomainInfo* base) {
  if (const eDomainInfo::numericProperties* p = base->_tryGetNumericProperties())
    return p->kind == eDomainInfo::numericProperties::Kind::integralproperties
               ? eTools::_bitSizes_2_ByteSizeInMemory(p->bitSize)
               : p->sizeInBytes;
  if (base->isEnumeric()) return functorSize();
  if (base->isFunctorlessUnion()) return base->unionSizeInBytes();
  return std::nullopt;
}

// The union search comes first, so a domain whose super types lead to a functorless union takes
// that union's size. If the base domain has no size of its own, control goes back to
// `_getTypeSize_InMemory` with the native type; this is the recursion that `depthGuard` bounds.
std::uint32_t domainSize(eDomainInfo* domain) {
  if (eDomainInfo* u = tryGetUnionInfo(domain)) return u->unionSizeInBytes();
  if (std::optional<std::uint32_t> own = ownSize(_getInfoOfBaseDomain(domain))) return *own;
  return _getTypeSize_InMemory(_getNativeType_domainInfo(domain));
}

// An input flow of no position, kept outside every region (regions are released between runs).
const eFlow* inputFlow() {
  static const eFlow::input input = [] {
    eFlow::input flow{};
    flow.ntype = nodeType::eFlow;
    flow.kind = static_cast<std::uint8_t>(eFlow::Kind::input);
    flow.info = nullptr;
    return flow;
  }();
  return &input;
}

// The flow of the n-th argument: from the written pattern, input where the pattern says none.
const eFlow* flowOf(const eFlowPattern* pattern, std::uint32_t index) {
  // A pattern of neither kind leaves the list empty, so every argument counts as input. With two
  // written flows, index 2 is input as well.
  eList<eFlow> flows;
  if (is<eFlowPattern::flowpattern>(pattern)) flows = as<eFlowPattern::flowpattern>(pattern).flows;
  if (is<eFlowPattern::flowpatternwithellipsis>(pattern))
    flows = as<eFlowPattern::flowpatternwithellipsis>(pattern).flows;
  return index < flows.size() ? flows[index] : inputFlow();
}

} // namespace

// Follows formal names, bound meta-variables, boxes and type names to the type a domain is
// defined by; a bounded number of steps stops a cyclic definition.
const eTypeExpression* _definingType(const eTypeExpression* type) {
  // Each round strips the wrappers and then replaces a declared name by its domain's base type or,
  // without one, its possibly normalised type. A domain that is defined by the very same node ends
  // the walk at once; longer cycles end at the step limit with whatever type was reached.
  for (int steps = 0; steps < 10000; ++steps) {
    type = eTools::_getEffectiveType(type);
    if (is<eTypeExpression::boxtype>(type)) return type;
    const eTypeName* name = nullptr;
    if (is<eTypeExpression::typename_>(type))
      name = as<eTypeExpression::typename_>(type).name;
    else if (is<eTypeExpression::typeapplication>(type))
      name = as<eTypeExpression::typeapplication>(type).name;
    if (!name || !name->info || !name->info->isDeclared()) return type;
    const eDomainInfo* domain = name->info->domainInfo();
    const eTypeExpression* next = domain->_tryGetBaseType();
    if (!next) next = domain->_getMayBeNormalizedType();
    if (next == type) return type;
    type = next;
  }
  return type;
}

namespace {
// A type-library type is opened once and its content followed to its defining type again. The
// result is nullptr unless the walk ends at a built-in type.
const eTypeAttributes* compute_tryGet_eTypeAttributes(const eTypeExpression* type) {
  type = _definingType(type);
  if (is<eTypeExpression::typelibtype>(type))
    type = _definingType(as<eTypeExpression::typelibtype>(type).type);
  return is<eTypeExpression::builtintype>(type) ? as<eTypeExpression::builtintype>(type).attributes : nullptr;
}
typeAnswers::memo<const eTypeAttributes*> typeAttributes;
} // namespace

const eTypeAttributes* _tryGet_eTypeAttributes(const eTypeExpression* type) {
  // Asked for each operand's built-in kind: the walk to the defining type is remembered.
  return typeAttributes(type, [&] { return compute_tryGet_eTypeAttributes(type); });
}

namespace {
// Boxes are not among the wrappers stepped over here, so the first box met is the answer and its
// content is returned unstripped. Domain names are followed to their native types; a domain that
// is its own native type has no box.
const eTypeExpression* compute_tryGetOriginalBoxedType(const eTypeExpression* type) {
  for (std::uint32_t step = 0; step < maxSteps; ++step) {
    type = _beneathWrappers(type);
    if (is<eTypeExpression::boxtype>(type)) return as<eTypeExpression::boxtype>(type).type;
    if (is<eTypeExpression::typename_>(type)) {
      eDomainInfo* domain = declaredDomain(as<eTypeExpression::typename_>(type).name);
      if (!domain) return nullptr;
      const eTypeExpression* native = _getNativeType_domainInfo(domain);
      if (native == type) return nullptr;
      type = native;
    } else {
      return nullptr;
    }
  }
  return nullptr;
}
typeAnswers::memo<const eTypeExpression*> originalBoxedTypes;
} // namespace

const eTypeExpression* _tryGetOriginalBoxedType(const eTypeExpression* type) {
  // Accelerate the answers that need no walk, before the remembered answers: a box's content,
  // and none for a type that is no box, formal name, meta-variable or domain name.
  if (is<eTypeExpression::boxtype>(type)) return as<eTypeExpression::boxtype>(type).type;
  // These are the kinds that the computation can look through. If it learns to follow another
  // kind, this test must let that kind pass too, or the answer stays nullptr.
  if (!is<eTypeExpression::formallynamedtype>(type) && !is<eTypeExpression::typemetavariable>(type) &&
      !is<eTypeExpression::typename_>(type))
    return nullptr;
  return originalBoxedTypes(type, [&] { return compute_tryGetOriginalBoxedType(type); });
}

// Asks the base domain, so a domain derived from an enumeration counts as one as well. An
// undeclared name gives false.
bool is_EnumericType(const eTypeExpression* type) {
  eDomainInfo* domain = _tryGetNamedDomainInfo(type);
  return domain && _getInfoOfBaseDomain(domain)->isEnumeric();
}

// --- Sizes ----------------------------------------------------------------------------------------

std::uint32_t _alignSize2StackElement(std::uint32_t size) {
  // Rounds up to a multiple of 4 and never below 4: 0 gives 4 and 5 gives 5 + 3 = 8. The outer
  // remainder keeps 8 at 8, where 4 - 0 would otherwise add a whole element.
  if (size <= 4) return 4;
  return checkedAdd(size, (4 - size % 4) % 4);
}

// The functors are alternatives that share the same memory, so the largest one counts, and no
// functors give 0. The kind test must precede the cast, as only functor members are read as
// `eFunctorInfo`.
std::uint32_t _getMaxFunctorSize(eList<eMemberDeclaration> functors) {
  std::uint32_t largest = 0;
  for (const eMemberDeclaration* functor : functors)
    if (is<eMemberDeclaration::functor>(functor))
      largest = std::max(largest, static_cast<const eFunctorInfo*>(functor->info)->sizeInBytes());
  return largest;
}

// For a text the element is one character rather than the text value: 2 bytes in a string, 1 in a
// string8.
std::uint32_t _getSizeOfTypeElement(const eTypeExpression* elementType) {
  if (is_StringType(elementType)) return 2;
  if (is_String8Type(elementType)) return 1;
  return _getTypeSize_InMemory(elementType);
}

// An inline string of count 10 takes 10 * 2 = 20 bytes. For a compound domain that is functorless
// or a union, the size comes from the domain and `count` plays no part.
std::uint32_t _getTypeSize_InMemory_inlinedType(const eTypeExpression* elementType, std::uint32_t count) {
  if (eDomainInfo* domain = _tryGetNamedDomainInfo(elementType);
      domain && domain->isFunctorlessOrUnion() && is<eTypeExpression::compoundtype>(domain->_getType())) {
    if (domain->isFunctorlessUnion()) return domain->unionSizeInBytes();
    return _getMaxFunctorSize(as<eTypeExpression::compoundtype>(domain->_getType()).functors);
  }
  return checkedMul(count, _getSizeOfTypeElement(elementType));
}

namespace {
// Measures by the kind that remains once the wrappers are gone, and re-enters through `domainSize`
// for named domains. Names met here must already carry their information, since it is read without
// a test.
std::uint32_t compute_getTypeSize_InMemory(const eTypeExpression* type) {
  depthGuard guard;
  // The address size stands in for a size that cannot be finished; the cut is recorded, so the
  // callers above do not remember what they build on it.
  if (guard.tooDeep()) return addressSize();
  using K = eTypeExpression::Kind;
  type = _beneathWrappers(type, {.boxes = true, .mustBeBound = true});
  switch (static_cast<K>(type->kind)) {
  case K::notypeexpression:
    return 0;
  case K::typename_:
    return domainSize(as<eTypeExpression::typename_>(type).name->info->domainInfo());
  case K::typeapplication: {
    const auto& application = as<eTypeExpression::typeapplication>(type);
    // An application to one type may be an inline type, whose size depends on the argument. Any
    // other application is measured by its domain alone, whatever its parameters.
    if (application.parameters.size() == 1)
      if (std::optional<std::uint32_t> count = _tryGetInlinedTypeSize_eTypeName(application.name))
        return _getTypeSize_InMemory_inlinedType(application.parameters[0], *count);
    return domainSize(application.name->info->domainInfo());
  }
  case K::arrowtype:
    // A `ravave` arrow value takes two addresses, 16 bytes where an address is 8; every other
    // convention takes one.
    return as<eTypeExpression::arrowtype>(type).info->_getCallingConvention() == eCallingConvention::cc_ravave
               ? checkedMul(2, addressSize())
               : addressSize();
  case K::integraltype: {
    const auto& integral = as<eTypeExpression::integraltype>(type);
    // A constant bit size wins over the base name: 16 bits give 2 bytes even when a base is
    // written. With neither, the size is 4.
    if (std::optional<std::uint32_t> bits = constantBitSize(integral.sizeInBits))
      return eTools::_bitSizes_2_ByteSizeInMemory(*bits);
    if (!integral.base) return 4;
    return domainSize(integral.base->info->domainInfo());
  }
  case K::floattype:
    return as<eTypeExpression::floattype>(type).info->sizeInBytes();
  case K::compoundtype:
    return _getMaxFunctorSize(as<eTypeExpression::compoundtype>(type).functors);
  case K::builtintype:
    return as<eTypeExpression::builtintype>(type).attributes->sizeInMemory;
  case K::typevariable:
  case K::typelibtype:
  case K::objecttype:
  case K::formallynamedtype: // what a cyclic binding leaves
  case K::boxtype:
  case K::typemetavariable:
    return addressSize();
  }
  return addressSize();
}
typeAnswers::memo<std::uint32_t> memorySizes;
} // namespace

std::uint32_t _getTypeSize_InMemory(const eTypeExpression* type) {
  // Asked for each numeric conversion's both sides. A size cut short by the depth guard (a domain
  // defined by itself) is not remembered: asked again from a shallower place it may differ.
  std::uint64_t cutsBefore = depthGuard::cutCount();
  // Equal counts before and after mean that no walk was cut during this computation, so the size
  // does not depend on how deep the call was.
  return memorySizes(
      type, [&] { return compute_getTypeSize_InMemory(type); },
      [&](std::uint32_t) { return depthGuard::cutCount() == cutsBefore; });
}

// The tests run from specific to general: built-in attributes, numeric properties, enumerations,
// inline types, and last the 4-byte slot. A number wider than 4 bytes lies in the term itself
// unless the functor requires boxing, in which case the term holds only an address.
std::uint32_t _getTypeSize_InCompoundTerm(const eFunctorInfo& functor, const eTypeExpression* type) {
  if (const eTypeAttributes* attributes = _tryGet_eTypeAttributes(type)) {
    using R = runtime::TypeKind;
    switch (attributes->runtimeKind) {
    case R::characterType:
      return attributes->sizeInMemory;
    // Numbers described by attributes alone are laid out as numbers with properties are.
    case R::signedIntegralType:
    case R::unsignedIntegralType:
    case R::signed64IntegralType:
    case R::unsigned64IntegralType:
    case R::floatType:
      // An 8-byte number takes an address in a functor that requires boxing and 8 bytes elsewhere;
      // a 4-byte number takes 4 in both.
      return attributes->sizeInMemory > 4 && functor.isBoxingRequired() ? addressSize()
                                                                        : attributes->sizeInMemory;
    default:
      return 4;
    }
  }
  if (std::optional<numericTypeProperties> numeric = tryGetNumericTypeProperties(type)) {
    const eDomainInfo::numericProperties& p = *numeric->properties;
    if (p.kind == eDomainInfo::numericProperties::Kind::floatproperties)
      return p.sizeInBytes == 8 && functor.isBoxingRequired() ? addressSize() : p.sizeInBytes;
    const std::uint32_t bytes = eTools::_bitSizes_2_ByteSizeInMemory(p.bitSize);
    if (bytes <= 4) return bytes;
    return functor.isBoxingRequired() ? addressSize() : bytes;
  }
  if (is_EnumericType(type)) return functorSize();
  if (std::optional<inlinedTypeInfo> inlined = tryGetInlinedTypeInfo(type))
    return _getTypeSize_InMemory_inlinedType(inlined->elementType, inlined->count);
  return 4;
}

namespace {
// The box test must come first: a boxed 64-bit number takes 4 bytes here, while an unboxed one
// takes 8. Integral sizes are rounded to whole stack elements, so 8 bits also take 4; float sizes
// are used as they are.
std::uint32_t compute_getTypeSize_InStack(const eTypeExpression* type) {
  if (is_BoxedType(type)) return 4;
  if (std::optional<numericTypeProperties> numeric = tryGetNumericTypeProperties(type)) {
    const eDomainInfo::numericProperties& p = *numeric->properties;
    if (p.kind == eDomainInfo::numericProperties::Kind::floatproperties) return p.sizeInBytes;
    return _alignSize2StackElement(eTools::_bitSizes_2_ByteSizeInMemory(p.bitSize));
  }
  return 4;
}
typeAnswers::memo<std::uint32_t> stackSizes;
// A domain name's stack size is its domain's: whether it boxes and its numeric properties are read
// from the domain alone. Most variables have a type node of their own that names a domain, so the
// size is kept by the domain and asked once per domain rather than once per node.
typeAnswers::memo<std::uint32_t> domainStackSizes;
} // namespace

std::uint32_t _getTypeSize_InStack(const eTypeExpression* type) {
  // Boxes are deliberately not stripped here. A box around a domain name goes to the memo kept per
  // node, so its size is never stored as the size of the domain itself.
  if (const eTypeExpression* named = _beneathWrappers(type); is<eTypeExpression::typename_>(named)) {
    const eTypeName* name = as<eTypeExpression::typename_>(named).name;
    if (name && name->info && name->info->isDeclared())
      return domainStackSizes(name->info->domainInfo(), [&] { return compute_getTypeSize_InStack(type); });
  }
  return stackSizes(type, [&] { return compute_getTypeSize_InStack(type); });
}

// Looks through formal names only; a box or a meta-variable around the name gives false. An
// argument that is not input is never forced by value.
bool isParameterForcedByValue(const eTypeExpression* type, const eFlow* flow) {
  if (!is<eFlow::input>(flow)) return false;
  while (is<eTypeExpression::formallynamedtype>(type))
    type = as<eTypeExpression::formallynamedtype>(type).type;
  return is<eTypeExpression::typename_>(type) && as<eTypeExpression::typename_>(type).name->info &&
         as<eTypeExpression::typename_>(type).name->info->isByValue();
}

// Anything but input takes 4 bytes whatever its type. A by-value input in a foreign call takes its
// whole memory size in stack elements, so 6 bytes become 8; all other inputs take their ordinary
// stack size.
std::uint32_t _getTypeSize_InParameters(const eTypeExpression* type, const eFlow* flow, bool isForeign) {
  if (!is<eFlow::input>(flow)) return 4;
  if (isForeign && isParameterForcedByValue(type, flow))
    return _alignSize2StackElement(_getTypeSize_InMemory(type));
  return _getTypeSize_InStack(type);
}

// Types and flows are paired by position, so lists of different length are an internal error
// rather than being cut to the shorter one.
std::uint32_t _getParametersSize(eList<eTypeExpression> types, eList<eFlow> flows, bool isForeign) {
  if (types.size() != flows.size())
    messageMgr::internalErrorf(compilerState::programTreeCursor(), u"%s::%s: Not synchronized input lists",
                               u"eTree/eTypeTools", u"getParametersSize");
  std::uint32_t total = 0;
  for (std::uint32_t i = 0; i < types.size(); ++i)
    total = checkedAdd(total, _getTypeSize_InParameters(types[i], flows[i], isForeign));
  return total;
}

// Unlike `_getParametersSize`, this accepts a pattern with fewer flows than arguments and takes
// the missing ones as input. For a `ravave` arrow with a 64-bit integral input and one output the
// total is 8 + 4 = 12; an ellipsis adds one address.
std::uint32_t _getParametersSize_byArrowType(const eTypeExpression* arrow) {
  if (!is<eTypeExpression::arrowtype>(arrow))
    messageMgr::internalErrorf(
        eTools::_getCursor_eTypeExpression(arrow), u"%s: Arrow type expression is expected: '%s'",
        u"eTypeTools::getParametersSize_byArrowType", eTools::_typeExpression2Message(arrow));
  const auto& a = as<eTypeExpression::arrowtype>(arrow);
  const eList<eTypeExpression> types = a.arguments->list();
  const bool isForeign = eTools::isForeignLanguage(a.info->_getCallingConvention());
  std::uint32_t total = 0;
  for (std::uint32_t i = 0; i < types.size(); ++i)
    total = checkedAdd(total, _getTypeSize_InParameters(types[i], flowOf(a.flowPattern, i), isForeign));
  if (is<eEllipsisType::ellipsis>(a.ellipsis)) total = checkedAdd(total, addressSize());
  return total;
}

// Integral types give their exact bit count, so 20 bits stay 20 and are not rounded to 32.
// Everything else is a byte size times 8, and a type that matches none of the tests counts as one
// address.
std::uint32_t _getTypeBitSize_InUncheckedConvert(const eTypeExpression* type) {
  if (std::optional<numericTypeProperties> numeric = tryGetNumericTypeProperties(type)) {
    const eDomainInfo::numericProperties& p = *numeric->properties;
    if (p.kind == eDomainInfo::numericProperties::Kind::integralproperties) return p.bitSize;
    return checkedMul(8, p.sizeInBytes);
  }
  if (const eTypeAttributes* attributes = _tryGet_eTypeAttributes(type))
    return checkedMul(8, attributes->sizeInMemory);
  if (std::optional<inlinedTypeInfo> inlined = tryGetInlinedTypeInfo(type))
    return checkedMul(8, _getTypeSize_InMemory_inlinedType(inlined->elementType, inlined->count));
  return checkedMul(8, addressSize());
}

// A string counts 2 bytes per unit plus one extra unit: "abc" gives (3 + 1) * 2 = 8. Binaries
// count just their bytes, and other literals have no size here.
std::optional<std::uint32_t> _tryGetLiteralSize_InMemory(const eLiteral* literal) {
  if (is<eLiteral::string>(literal))
    return checkedMul(2,
                      checkedAdd(static_cast<std::uint32_t>(as<eLiteral::string>(literal).value.size()), 1));
  if (is<eLiteral::binary>(literal)) return as<eLiteral::binary>(literal).bytes.size();
  if (is<eLiteral::nativebinary>(literal)) return as<eLiteral::nativebinary>(literal).value.size;
  return std::nullopt;
}

// A constant text or binary is measured by its content, which the type alone cannot tell. Other
// constants, such as integers, and terms without a constant value fall back to the memory size of
// the type.
std::uint32_t _getSourceSizeInBytes_uncheckedConvert2InlineType(const eTerm* term,
                                                                const eTypeExpression* type) {
  if (const eLiteral* literal = eTools::_tryGetConstantValue_eTerm(term))
    if (std::optional<std::uint32_t> size = _tryGetLiteralSize_InMemory(literal)) return *size;
  return _getTypeSize_InMemory(type);
}

std::uint32_t _getSourceBitSize_uncheckedConvert2InlineType(const eTerm* term, const eTypeExpression* type) {
  return checkedMul(8, _getSourceSizeInBytes_uncheckedConvert2InlineType(term, type));
}

// Compares sizes in memory only; types of different kinds with the same size are equal here.
bool is_SameTypeSize(const eTypeExpression* a, const eTypeExpression* b) {
  return _getTypeSize_InMemory(a) == _getTypeSize_InMemory(b);
}

// Tests the defining type, so a domain name that stands for an arrow type counts too.
bool is_ArrowType(const eTypeExpression* type) {
  return is<eTypeExpression::arrowtype>(_definingType(type));
}

// The inline test must come first, because a later test could otherwise claim a value that lies in
// the term. Pointers, interfaces and arrows count as pointers even when represented by value;
// other by-value types do so only if boxing is required and possible.
bool isFunctorArgumentTreatedAsPointer(const eTypeExpression* type, bool boxingRequired) {
  if (tryGetInlinedTypeInfo(type)) return false; // the value lies in the term
  if (!is_TypeRepresentedByValue(type)) return true;
  if (is_PointerType(type) || _tryGetInterface_eTypeExpression(type) || is_ArrowType(type)) return true;
  return boxingRequired && typeCanBeBoxed(type);
}

// Steps through formal names and boxes in any nesting, but not through meta-variables: one bound
// to a type variable gives false.
bool isTypeVariable(const eTypeExpression* type) {
  for (;;) {
    if (is<eTypeExpression::formallynamedtype>(type))
      type = as<eTypeExpression::formallynamedtype>(type).type;
    else if (is<eTypeExpression::boxtype>(type))
      type = as<eTypeExpression::boxtype>(type).type;
    else
      return is<eTypeExpression::typevariable>(type);
  }
}

} // namespace cvx::compiler::eTree::eTypeTools

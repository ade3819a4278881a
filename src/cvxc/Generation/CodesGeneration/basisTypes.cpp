// The basis types of values: the rows kept for the phase and the rules that give the row of
// a type expression, a type name, a run-time type kind, a term, a literal and a location.
#include "cvxc/Generation/CodesGeneration/genTools.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeAnswers.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

#include <array>

namespace cvx::compiler::Generation::genTools {

using namespace eTree;
using cgen::basisType::registersKind;
using cgen::basisType::size;
using unify = cgen::basicTypes::unifyOperationKind;

namespace {

// The rows asked for by name, in the order `initiate` fills them.
enum cachedRow { float8, real4, address, dword, word, byte, functor, erroneousValue, int64, cachedRowCount };
// The rows are null until `initiate` runs, and the getters return them unchecked, so `initiate`
// has to come before the first question about a basis type. Enumerators double as indexes, with
// cachedRowCount last to give the array its size.
std::array<const basisType*, cachedRowCount> cached{};

// Only the four widths listed have a size; others, such as 24 or 128, end in an internal error.
// Callers that start from a declared bit count first turn it into a size in memory.
size sizeOfBits(std::uint32_t bits) {
  switch (bits) {
  case 8:
    return size::bit_8_size;
  case 16:
    return size::bit_16_size;
  case 32:
    return size::bit_32_size;
  case 64:
    return size::bit_64_size;
  default:
    messageMgr::internalErrorf(compilerState::programTreeCursor(), u"%s: Unsupport size",
                               u"basisTypesManagement::size2size");
  }
}

const basisType* row(registersKind kind, std::uint32_t bits, unify how) {
  return cgen::GEN_CreateBasisType(kind, sizeOfBits(bits), how);
}

// As this never returns, callers can end a switch case or a function with it and need no return
// value.
[[noreturn]] void unsupported(const eTypeExpression* type) {
  messageMgr::internalError(eTools::_getCursor_eTypeExpression(type), u"getBasisType_eTypeExpression",
                            u": Unsupported type expression '", eTools::_typeExpression2Message(type), u"'");
}

// An integral literal held by a constant term, or none.
const basicTypes::compileTimeInt_ex* integralConstant(const eTerm* term) {
  // A null term is accepted and gives null, like a term that is no integral constant. The pointer
  // returned points into the literal itself, so it is valid only as long as the term.
  if (!term || !is<eTerm::constant>(term)) return nullptr;
  const eLiteral* literal = as<eTerm::constant>(term).literal;
  if (!is<eLiteral::integral>(literal)) return nullptr;
  return &as<eLiteral::integral>(literal).value;
}

// An integral type with a constant bit size and a constant lower bound: unsigned when the lower
// bound is zero or positive. The upper bound never decides.
const basisType* tryGetBasisType_integralType(const eTypeExpression::integraltype& type) {
  const basicTypes::compileTimeInt_ex* bits = integralConstant(type.sizeInBits);
  const basicTypes::compileTimeInt_ex* lower = type.range ? integralConstant(type.range->lower) : nullptr;
  // Without a constant size or a constant lower bound there is no row, which includes a type with
  // no range at all. The caller then reports the type as unsupported.
  if (!bits || !lower) return nullptr;
  // Checked before the cast to 32 bits below, which would otherwise silently drop the upper bits
  // and choose a row for another size.
  if (bits->value < 0 || bits->value > 0xFFFFFFFFLL)
    messageMgr::internalErrorf(eTools::_getCursor_eTypeExpression(&type), u"%s: Bit size % is out of range",
                               u"tryGetBasisType_integralType", bits->value);
  // The declared size is turned into the bytes it takes in memory and back into bits, so the row
  // describes the storage: 4 bytes give the 32-bit row.
  std::uint32_t bytes = eTools::_bitSizes_2_ByteSizeInMemory(static_cast<std::uint32_t>(bits->value));
  // An unsigned bound counts as non-negative without a look at its value. A lower bound of 0 gives
  // an unsigned row, one of -1 a signed row.
  bool positiveOrNull = !lower->isSigned || lower->value >= 0;
  return _createBasisType__Integral(bytes * 8, !positiveOrNull);
}

// For a domain the signedness comes from its unify kind, not from its bounds as in
// tryGetBasisType_integralType. A float of 8 bytes gets the float8 row, and any other float size
// real4.
const basisType* basisTypeOfNumericProperties(basicTypes::unifyOperationKind how,
                                              const eDomainInfo::numericProperties& properties) {
  if (properties.kind == eDomainInfo::numericProperties::Kind::floatproperties)
    return properties.sizeInBytes == 8 ? cached[float8] : cached[real4];
  return _createBasisType__Integral(eTools::_bitSizes_2_ByteSizeInMemory(properties.bitSize) * 8,
                                    how == basicTypes::unifyOperationKind::unifyas_signed);
}

// The row of each declared domain, asked for nearly every value coded: the answer walks synonyms
// and base domains, and stays the same while the domain lives. A few recent answers are kept in
// a small table by address; a domain lives in the run or the file region, so the table is
// forgotten when either is released (and at `initiate`).
class domainRows {
public:
  // Has to be called before `remember`, since the check for stale entries is made only here.
  // _getBasisType_typeName keeps that order.
  const basisType* find(const eDomainInfo* domain) {
    forgetIfStale();
    const slot& s = slots_[slotOf(domain)];
    // The full address is compared, so two domains that share a slot cause a miss and never a
    // wrong row.
    return s.domain == domain ? s.row : nullptr;
  }
  // Replaces whatever the slot held; the displaced domain is simply computed again when next asked
  // for.
  void remember(const eDomainInfo* domain, const basisType* row) { slots_[slotOf(domain)] = {domain, row}; }
  void clear() { slots_.fill({}); }

private:
  struct slot {
    const eDomainInfo* domain = nullptr;
    const basisType* row = nullptr;
  };
  static std::size_t slotOf(const eDomainInfo* domain) {
    // Addresses that differ only in their low four bits share a slot. For example, 0x1000 gives
    // 256 % 64 = 0 and 0x1010 gives 1, while 0x1400 gives 320 % 64 = 0 and displaces 0x1000.
    return (reinterpret_cast<std::uintptr_t>(domain) >> 4) % slotCount;
  }
  void forgetIfStale() {
    eRegion* run = &runRegion();
    eRegion* file = &fileRegion();
    // Both the region objects and their release counts are compared, because another region could
    // happen to have the same count. Without this check, a new domain placed at a released
    // domain's address would get the old one's row. The region pointers start as null, so the
    // first call clears the table and records the current state.
    if (run == run_ && file == file_ && run->releaseCount() == runReleases_ &&
        file->releaseCount() == fileReleases_)
      return;
    clear();
    run_ = run;
    file_ = file;
    runReleases_ = run->releaseCount();
    fileReleases_ = file->releaseCount();
  }

  static constexpr std::size_t slotCount = 64;
  std::array<slot, slotCount> slots_{};
  const eRegion* run_ = nullptr;
  const eRegion* file_ = nullptr;
  std::uint64_t runReleases_ = 0;
  std::uint64_t fileReleases_ = 0;
};
domainRows knownDomainRows;

const basisType* computeBasisType_domain(eDomainInfo* domain) {
  const eDomainInfo* base = domain->_getInfoOfBaseDomain();
  // Numeric properties are read from the base domain, which settles numbers at once. Other domains
  // are answered through their native type, and that question may lead back to
  // _getBasisType_typeName for another domain.
  if (const eDomainInfo::numericProperties* numeric = base->_tryGetNumericProperties())
    return basisTypeOfNumericProperties(base->unifyOperationKind(), *numeric);
  return _getBasisType_eTypeExpression(eTypeTools::_getNativeType_domainInfo(domain));
}

} // namespace

void initiate() {
  // Remembered rows may come from the previous filling of `cached`, whose address and functor
  // widths depend on the target, so they are dropped before the rows are made again.
  knownDomainRows.clear();
  std::uint32_t addressBits = compilerState::target().addressSizeInBytes() * 8;
  std::uint32_t functorBits = compilerState::target().functorSizeInBytes() * 8;
  cached[float8] = _createBasisType__Real(64);
  cached[real4] = _createBasisType__Real(32);
  // The width follows the target: an address of 4 bytes gives a 32-bit row. The dword, word and
  // byte rows keep their widths on each target.
  cached[address] = _createBasisType__Integral(addressBits, false);
  cached[dword] = _createBasisType__Integral(32, false);
  cached[word] = _createBasisType__Integral(16, false);
  cached[byte] = _createBasisType__Integral(8, false);
  cached[functor] = _createBasisType__Integral(functorBits, false);
  cached[erroneousValue] = _createBasisType__Integral(addressBits, false);
  cached[int64] = _createBasisType__Integral(64, true);
}

const basisType* _getBasisType_Float8() {
  return cached[float8];
}
const basisType* _getBasisType_Real4() {
  return cached[real4];
}
const basisType* _getBasisType_Int64() {
  return cached[int64];
}
const basisType* _getBasisType_Address() {
  return cached[address];
}
const basisType* _getBasisType_DWord() {
  return cached[dword];
}
const basisType* _getBasisType_Word() {
  return cached[word];
}
const basisType* _getBasisType_Byte() {
  return cached[byte];
}
const basisType* _getBasisType_Functor() {
  return cached[functor];
}
const basisType* _getBasisType_ErroneousValue() {
  return cached[erroneousValue];
}
const basisType* _getBasisType_Binary() {
  // The width is fixed at 32 bits and doesn't follow the target's address size. The String and
  // String8 rows have the same register kind and width, so only the unify kind tells the three
  // apart.
  return row(registersKind::integerregister, 32, unify::unifyas_binary);
}

const basisType* _createBasisType__Integral(std::uint32_t bits, bool isSigned) {
  return row(registersKind::integerregister, bits,
             isSigned ? unify::unifyas_signed : unify::unifyas_unsigned);
}
const basisType* _createBasisType__Real(std::uint32_t bits) {
  return row(registersKind::floatregister, bits, unify::unifyas_real);
}
const basisType* _createBasisType__Char() {
  // The same description as the word row: a character is an unsigned 16-bit integer.
  return row(registersKind::integerregister, 16, unify::unifyas_unsigned);
}
const basisType* _createBasisType__String() {
  return row(registersKind::integerregister, 32, unify::unifyas_string);
}
const basisType* _createBasisType__String8() {
  return row(registersKind::integerregister, 32, unify::unifyas_string8);
}

namespace {
// Wrappers such as named formals and meta variables are peeled off by asking again for the type
// inside, until a kind is reached that has a row of its own.
const basisType* compute_getBasisType_eTypeExpression(const eTypeExpression* type) {
  using K = eTypeExpression::Kind;
  switch (static_cast<K>(type->kind)) {
  case K::formallynamedtype:
    return _getBasisType_eTypeExpression(as<eTypeExpression::formallynamedtype>(type).type);
  case K::typename_:
    return _getBasisType_typeName(as<eTypeExpression::typename_>(type).name);
  case K::typemetavariable:
    return _getBasisType_eTypeExpression(as<eTypeExpression::typemetavariable>(type).info->_getType());
  case K::typeapplication: {
    const auto& application = as<eTypeExpression::typeapplication>(type);
    // An inline type is held as its argument is, so it takes the argument's row. The parameter
    // count is tested because parameters[0] is read next; other applications depend on the type
    // name alone.
    if (eTypeTools::_isInlineTypeName(application.name) && application.parameters.size() == 1)
      return _getBasisType_eTypeExpression(application.parameters[0]);
    return _getBasisType_typeName(application.name);
  }
  case K::integraltype:
    if (const basisType* found = tryGetBasisType_integralType(as<eTypeExpression::integraltype>(type)))
      return found;
    unsupported(type);
  case K::floattype:
    return as<eTypeExpression::floattype>(type).info->sizeInBytes() == 8 ? cached[float8] : cached[real4];
  case K::builtintype:
    return _getBasisType_tdKind(as<eTypeExpression::builtintype>(type).attributes->runtimeKind);
  case K::boxtype:
    // A boxed float4 has the real4 row, not that of an address; each other boxed type is held as
    // an address.
    return eTypeTools::isFloat4Type(as<eTypeExpression::boxtype>(type).type) ? cached[real4]
                                                                             : cached[address];
  case K::typevariable:
  case K::arrowtype:
  case K::compoundtype:
  case K::typelibtype:
  case K::objecttype:
    return cached[address];
  case K::notypeexpression:
    // Leaves the switch for the error below, together with any kind value outside the enumeration.
    break;
  }
  unsupported(type);
}
} // namespace

typeAnswers::memo<const basisType*> detail::basisTypesOfTypes;
const basisType* detail::computeBasisType_eTypeExpression(const eTypeExpression* type) {
  // Computes the answer for the outermost type directly. Types nested in it are asked for through
  // _getBasisType_eTypeExpression again.
  return compute_getBasisType_eTypeExpression(type);
}

const basisType* _getBasisType_typeName(const eTypeName* name) {
  eTypeNameInfo* info = name->info;
  // A name that isn't declared has no domain to ask, so it is answered as an address before
  // domainInfo() is called, and nothing is remembered for it.
  if (!info->isDeclared()) return cached[address];
  eDomainInfo* domain = info->domainInfo();
  if (const basisType* known = knownDomainRows.find(domain)) return known;
  // The computation may itself look up and remember other domains, even one in the same slot, so
  // the result is stored only after it is complete.
  const basisType* found = computeBasisType_domain(domain);
  knownDomainRows.remember(domain, found);
  return found;
}

const basisType* _getBasisType_tdKind(runtime::TypeKind kind) {
  switch (kind) {
  case runtime::TypeKind::stringType:
    return _createBasisType__String();
  case runtime::TypeKind::string8Type:
    return _createBasisType__String8();
  case runtime::TypeKind::characterType:
    return _createBasisType__Char();
  case runtime::TypeKind::binaryType:
    return _getBasisType_Binary();
  // A handle is always 32 bits, whereas kinds not listed here are as wide as an address.
  case runtime::TypeKind::handleType:
    return cached[dword];
  default:
    return cached[address];
  }
}

const basisType* _getBasisType_eTerm(const eTerm* term) {
  switch (static_cast<eTerm::Kind>(term->kind)) {
  case eTerm::Kind::location:
    return _getBasisType_eLocation(as<eTerm::location>(term).where);
  case eTerm::Kind::constant: {
    const auto& constant = as<eTerm::constant>(term);
    return _getBasisType_eLiteral(constant.info, constant.literal);
  }
  case eTerm::Kind::termreference:
    // A reference has the row of the term it refers to, and chains of references are followed by
    // the recursion.
    return _getBasisType_eTerm(as<eTerm::termreference>(term).info->term());
  case eTerm::Kind::typelib:
  case eTerm::Kind::erroneousvalue:
    return cached[address];
  default:
    return _getBasisType_eTypeExpression(eTools::_getType(term));
  }
}

const basisType* _getBasisType_eLiteral(eTermInfo* info, const eLiteral* literal) {
  switch (static_cast<eLiteral::Kind>(literal->kind)) {
  case eLiteral::Kind::predicate:
    return cached[address];
  case eLiteral::Kind::integral:
  case eLiteral::Kind::float_:
    // The context type decides, so a number has the width and signedness of the place where it is
    // used. Characters and binaries have fixed rows and don't look at `info`.
    return _getBasisType_eTypeExpression(info->_getContextType());
  case eLiteral::Kind::character:
    return _createBasisType__Char();
  case eLiteral::Kind::string:
    // A string literal used as a symbol is an address here, which agrees with the basis type
    // code_String loads it with.
    return eTypeTools::is_SymbolType(info->_getContextType()) ? cached[address] : _createBasisType__String();
  case eLiteral::Kind::binary:
  case eLiteral::Kind::nativebinary:
    return _getBasisType_Binary();
  }
  return cached[address];
}

const basisType* _getBasisType_eLocation(const eLocation* location) {
  // A location holds values of its type as they are, so the type alone decides the row.
  return _getBasisType_eTypeExpression(eTools::_getType_eLocation(location));
}

} // namespace cvx::compiler::Generation::genTools

// Constant terms laid block by block with an explicit stack of open blocks.
#include "cvxc/Generation/DataGeneration/constantTermLayout.h"

#include "cvxc/Generation/DataGeneration/constantTermAllocator.h"
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/eLiteralRanges.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/termPool.h"
#include "cvxcgen/backend/translation.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace cvx::compiler::Generation::constantTermLayout {

namespace {

using namespace eTree;
using cgen::readOnlyDataAllocator_interface;
using cgen::TReferedEntity;

constexpr char16_t fileName[] = u"Generation/DataGeneration/constantTermAllocator";
constexpr std::uint32_t referenceSize = 4;

void zeros(readOnlyDataAllocator_interface& block, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) block.putByte(0);
}

// An integral value in a field of `size` bytes. A value outside a 1- or 2-byte field is the
// literal range error, and the field is laid as zeros so that generation can go on.
void layIntegral(readOnlyDataAllocator_interface& block, const basicTypes::compileTimeInt_ex& value,
                 std::uint32_t size, const eTypeExpression* type, const cursor& position) {
  if (size > 4) return block.putQword(static_cast<std::uint64_t>(value.value));
  if (size > 2) return block.putDword(static_cast<std::uint32_t>(value.value));
  const std::int64_t lowest = size == 1 ? -128 : -32768;
  const std::int64_t highest = size == 1 ? 255 : 65535;
  bool fits = (value.isSigned || value.value >= 0) && value.value >= lowest && value.value <= highest;
  if (!fits) {
    eTypeTools::error_ValueIsOutOfRange(position, type, compileTimeIntSupport::_compilerInt2String_ex(value));
    return zeros(block, size);
  }
  if (size == 1) return block.putByte(static_cast<std::uint8_t>(value.value));
  block.putWord(static_cast<std::uint16_t>(value.value));
}

void layReal(readOnlyDataAllocator_interface& block, double value, const eTypeExpression* type,
             const cursor& position) {
  if (eTypeTools::_getTypeSize_InMemory(type) > 4) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return block.putQword(bits);
  }
  if (eTypeTools::isReal32Value(value))
    return block.putDword(static_cast<std::uint32_t>(cgen::Double2Real(value)));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  std::string text = buffer;
  eTypeTools::error_ValueIsOutOfRange(position, type, std::u16string(text.begin(), text.end()));
  block.putDword(0);
}

void layString(readOnlyDataAllocator_interface& block, const eLiteral::string& literal,
               const eTypeExpression* type, const cursor& position) {
  std::optional<eTypeTools::inlinedTypeInfo> inlined = eTypeTools::tryGetInlinedTypeInfo(type);
  if (!inlined) return block.putWideString(literal.value);
  const auto length = static_cast<std::uint32_t>(literal.value.size() + 1);
  if (length > inlined->count)
    messageMgr::internalErrorf(position, u"%s::%s: Too large (%u) inlined string %s", fileName,
                               u"allocate_StringLiteral", length, eTools::_literal2Message(&literal));
  for (char16_t unit : literal.value) block.putWord(unit);
  for (std::uint32_t i = length - 1; i < inlined->count; ++i) block.putWord(0);
}

const eMemberDeclaration* memberOf(const eTerm* term) {
  return eTools::_tryGetMemberDeclaration_eTerm(term);
}

eFunctorInfo* tryFunctorOf(const eTerm* applied) {
  const eMemberDeclaration* member = memberOf(applied);
  return member && member->info ? dynamic_cast<eFunctorInfo*>(member->info) : nullptr;
}

// A class predicate's value: its code address, followed by the object word 0 when the predicate
// has the compiled convention (such a value is a pointer to this pair).
void layClassPredicateValue(readOnlyDataAllocator_interface& block, const eMemberDeclaration* member) {
  block.putReference(eTools::_getPredicateInfo(member)->gen_GetReferedEntity());
  if (eTools::_getCallingConvention_eMemberDeclaration(member) == eCallingConvention::cc_ravave)
    block.putDword(0);
}

// The base domain of the domain a type-expression term names; an internal error for another name.
eDomainInfo* typeExpressionDomain(const eTerm* term) {
  const eTypeExpression* named = as<eTerm::typeexpressionterm>(term).type;
  const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTypeExpression(named);
  if (!member || !is<eMemberDeclaration::domain>(member))
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(term),
                               u"%s::%s: Don't know how to build type expression '%s'", fileName,
                               u"allocate_TypeExpression", eTools::_term2Message(term));
  return eTools::_getDomainInfo(member)->_getInfoOfBaseDomain();
}

// The value a type-expression term stands for where a fact database is expected: {library, 0}.
void layFactDbValue(readOnlyDataAllocator_interface& block, eDomainInfo* domain, const eTerm* term) {
  if (!domain->isClassFactDB())
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(term), u"%s::%s: Not class fact database '%s'",
                               fileName, u"validate_ClassFactDb", eTools::_term2Message(term));
  block.putReference(domain->_gen_GetTypeLibraryReferedEntity());
  block.putDword(0);
}

// The type whose value a box holds: the box's own content type, or the boxed term's type when
// the content is a type variable (a generic argument).
const eTypeExpression* boxedValueType(const eTypeExpression* type, const eTerm* boxed) {
  const eTypeExpression* content = eTypeTools::_tryGetOriginalBoxedType(type);
  if (!content) return type;
  while (is<eTypeExpression::formallynamedtype>(content))
    content = as<eTypeExpression::formallynamedtype>(content).type;
  if (is<eTypeExpression::typevariable>(content)) return eTools::_getType(boxed);
  return content;
}

} // namespace

TReferedEntity* _tryGetSharedTermRE(const eTerm* term, const eTypeExpression* type, bool isPrivate) {
  // A domain's value, and a type named where no fact database is expected, is its type library; a
  // named constant is the constant, laid once per unit.
  if (is<eTerm::namedterm>(term)) {
    const eMemberDeclaration* member = memberOf(term);
    if (member && is<eMemberDeclaration::domain>(member))
      return eTools::_getDomainInfo(member)->_getInfoOfBaseDomain()->_gen_GetTypeLibraryReferedEntity();
    if (member && is<eMemberDeclaration::constant>(member)) {
      eConstantInfo& constant = *eTools::_getConstantInfo(member);
      return constantTermAllocator::_createConstant(&constant, eTools::_getActualConstantType(constant),
                                                    eTools::_getActualConstantValue(constant));
    }
    return nullptr;
  }
  if (is<eTerm::typeexpressionterm>(term) && !eTypeTools::is_FactDbType(type))
    return typeExpressionDomain(term)->_gen_GetTypeLibraryReferedEntity();
  if (!is<eTerm::constant>(term)) return nullptr;
  const eLiteral* literal = as<eTerm::constant>(term).literal;
  if (!is<eLiteral::string>(literal)) return nullptr;
  eText text = as<eLiteral::string>(literal).value;
  const eTypeExpression* context = as<eTerm::constant>(term).info->_getContextType();
  if (eTypeTools::is_SymbolType(type) || (context && eTypeTools::is_SymbolType(context)))
    return constantTermAllocator::_createSymbol(text);
  if (TReferedEntity* symbol = constantTermAllocator::_tryGetSymbol(text)) return symbol;
  if (isPrivate) return constantTermAllocator::_tryGetString(text);
  return nullptr;
}

namespace {

bool isBinaryValue(const eTerm* term, const eTypeExpression* type) {
  if (eTypeTools::is_BinaryType(type)) return true;
  if (!is<eTerm::constant>(term)) return false;
  const eLiteral* literal = as<eTerm::constant>(term).literal;
  return is<eLiteral::binary>(literal) || is<eLiteral::nativebinary>(literal);
}

// One block being laid: a compound term's arguments are laid one step at a time, so that an
// argument that needs a block of its own opens a frame above this one.
struct frame {
  readOnlyDataAllocator_interface* block;
  bool ownsBlock; // false: a compound laid in place in its parent's block
  const eTerm* term;
  const eTypeExpression* type;
  eFunctorInfo* functor = nullptr; // null: the frame lays a single datum
  std::size_t next = 0;            // the next argument
  std::uint32_t offset = 0;        // bytes laid so far in this term
  std::uint32_t start = 0;         // where the waiting argument starts
  std::uint32_t slot = 0;          // bytes the waiting argument occupies
};

class layoutWalk {
public:
  explicit layoutWalk(cgen::ISegment* section) : section_(section) {}

  // `top`: the allocator of the outermost block, or null for a new 4-aligned one.
  TReferedEntity* run(const eTerm* term, const eTypeExpression* type,
                      readOnlyDataAllocator_interface* top = nullptr) {
    top_ = top;
    openBlock(term, type);
    TReferedEntity* result = nullptr;
    while (!stack_.empty()) {
      if (stepCompound()) continue;
      result = close();
    }
    return result;
  }

private:
  cgen::readOnlyDataAllocator_interface* newBlock() {
    cgen::readOnlyDataAllocator_interface* block =
        constantTermAllocator::_createROAllocator(section_, u"createConstantDataInSegment");
    block->setAlign(true);
    return block;
  }

  // A box's value is the address of a block that holds the boxed value: the block of that value.
  void openBlock(const eTerm* term, const eTypeExpression* type) {
    while (is<eTerm::box>(term)) {
      term = as<eTerm::box>(term).value;
      type = boxedValueType(type, term);
    }
    if (eTypeTools::is_BoxedType(type)) type = boxedValueType(type, term);
    readOnlyDataAllocator_interface* block = top_ ? top_ : newBlock();
    top_ = nullptr;
    stack_.push_back(frame{block, true, term, type});
    begin(stack_.back());
  }

  // Lays what the term lays before its arguments: the whole of a datum, or a functor word. A named
  // constant held in place is its value.
  void begin(frame& f) {
    while (is<eTerm::namedterm>(f.term) && memberOf(f.term) &&
           is<eMemberDeclaration::constant>(memberOf(f.term)))
      f.term = eTools::_getActualConstantValue(*eTools::_getConstantInfo(memberOf(f.term)));
    const eTerm* term = f.term;
    if (is<eTerm::constant>(term)) return layLiteral(*f.block, as<eTerm::constant>(term), f.type);
    if (is<eTerm::termapplication>(term)) {
      const auto& application = as<eTerm::termapplication>(term);
      f.functor = tryFunctorOf(application.applied);
      if (!f.functor)
        messageMgr::internalErrorf(eTools::_getCursor_eTerm(application.applied),
                                   u"%s::%s: Don't know how to built term application '%s'", fileName,
                                   u"allocate_TermApplication", eTools::_term2Message(application.applied));
      if (f.functor->hasFunctorValue()) {
        f.block->putDword(f.functor->functorValue());
        f.offset = 4;
      }
      return;
    }
    if (is<eTerm::namedterm>(term)) return layNamedTerm(*f.block, term);
    if (is<eTerm::typeexpressionterm>(term)) {
      eDomainInfo* domain = typeExpressionDomain(term);
      if (eTypeTools::is_FactDbType(f.type)) return layFactDbValue(*f.block, domain, term);
      return f.block->putReference(domain->_gen_GetTypeLibraryReferedEntity());
    }
    if (is<eTerm::conversionoperation>(term)) return layConversion(*f.block, term, f.type);
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(term),
                               u"%s: Don't know how to allocate constant term '%s'",
                               u"constantTermAllocator::allocate_Term", eTools::_term2Message(term));
  }

  // A nullary functor is its functor word (nothing for a domain without one); a domain its type
  // library; a class predicate its value.
  void layNamedTerm(readOnlyDataAllocator_interface& block, const eTerm* term) {
    const eMemberDeclaration* member = memberOf(term);
    if (member && is<eMemberDeclaration::functor>(member)) {
      const eFunctorInfo* functor = eTools::_getFunctorInfo(member);
      if (functor->hasFunctorValue()) block.putDword(functor->functorValue());
      return;
    }
    if (member && is<eMemberDeclaration::domain>(member))
      return block.putReference(
          eTools::_getDomainInfo(member)->_getInfoOfBaseDomain()->_gen_GetTypeLibraryReferedEntity());
    if (member && is<eMemberDeclaration::predicate>(member) &&
        as<eMemberDeclaration::predicate>(member).memberKind == eMemberKind::classmember)
      return layClassPredicateValue(block, member);
    messageMgr::internalErrorf(eTools::_getCursor_eTerm(term),
                               u"%s::%s: Don't know how to build constant named term for '%s'", fileName,
                               u"allocate_NamedTerm", eTools::_term2Message(term));
  }

  // An integral constant converted without check: its value in the size of the target type.
  void layConversion(readOnlyDataAllocator_interface& block, const eTerm* term,
                     const eTypeExpression* expected) {
    const auto& conversion = as<eTerm::conversionoperation>(term);
    const eLiteral* value = eTools::_tryGetConstantValue_eTerm(conversion.term);
    if (!value || !is<eLiteral::integral>(value) || eTypeTools::is_FloatingPointType(expected) ||
        eTypeTools::is_BoxedType(expected))
      messageMgr::internalError(eTools::_getCursor_eTerm(term), u"allocate_conversionOpertaion",
                                u" Don't know how to allocate conversion for term ",
                                eTools::_term2Message(conversion.term), u" to type ",
                                eTools::_typeExpression2Message(conversion.type));
    layIntegral(block, as<eLiteral::integral>(value).value,
                eTypeTools::_getTypeSize_InMemory(conversion.type), conversion.type,
                eTools::_getCursor_eTerm(term));
  }

  void layLiteral(readOnlyDataAllocator_interface& block, const eTerm::constant& constant,
                  const eTypeExpression* type) {
    const cursor position = constant.info->_getCursor();
    const eLiteral* literal = constant.literal;
    switch (static_cast<eLiteral::Kind>(literal->kind)) {
    case eLiteral::Kind::integral: {
      const auto& value = as<eLiteral::integral>(literal).value;
      if (eTypeTools::is_FloatingPointType(type))
        return layReal(block, value.isSigned ? double(value.value) : double(std::uint64_t(value.value)), type,
                       position);
      return layIntegral(block, value, eTypeTools::_getTypeSize_InMemory(type), type, position);
    }
    case eLiteral::Kind::float_:
      return layReal(block, as<eLiteral::float_>(literal).value, type, position);
    case eLiteral::Kind::character:
      return block.putWord(as<eLiteral::character>(literal).value);
    case eLiteral::Kind::string:
      return layString(block, as<eLiteral::string>(literal), type, position);
    case eLiteral::Kind::binary:
      return layBinaryElements(block, as<eLiteral::binary>(literal).bytes, position);
    case eLiteral::Kind::nativebinary: {
      const eBinary& binary = as<eLiteral::nativebinary>(literal).value;
      block.putDword(binary.size + 4);
      return block.putBinary(std::as_bytes(std::span<const std::uint8_t>(binary.bytes, binary.size)));
    }
    case eLiteral::Kind::predicate:
      return layPredicateLiteral(block, as<eLiteral::predicate>(literal), position);
    }
    messageMgr::internalErrorf(position, u"%s: Unknown literal kind",
                               u"constantTermAllocator::allocate_Literal");
  }

  // A class predicate selected without an object: its predicate value.
  void layPredicateLiteral(readOnlyDataAllocator_interface& block, const eLiteral::predicate& literal,
                           const cursor& position) {
    const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eSelector(literal.selector);
    if (!is<eTerm::noterm>(literal.object) || !member || !is<eMemberDeclaration::predicate>(member) ||
        as<eMemberDeclaration::predicate>(member).memberKind != eMemberKind::classmember)
      messageMgr::internalError(position, u"Illegal member in predicate literal ",
                                member ? eTools::_member2Message(member)
                                       : std::u16string(literal.selector->name.text));
    layClassPredicateValue(block, member);
  }

  // Lays the next argument of the top frame's compound term; false when it has none left.
  bool stepCompound() {
    frame& f = stack_.back();
    if (!f.functor) return false;
    const auto& application = as<eTerm::termapplication>(f.term);
    eList<eTypeExpression> formals = f.functor->_getArgumentTypes();
    if (f.next >= formals.size() || f.next >= application.arguments.size()) {
      if (formals.size() != application.arguments.size())
        messageMgr::internalErrorf(eTools::_getCursor_eTerm(f.term),
                                   u"%s::%s: Number of actual parameters differs from number of formal "
                                   u"parameters for functor '%s::%s'",
                                   fileName, u"allocate_FunctorArguments", f.functor->originalName(),
                                   f.functor->getOwnScope() ? f.functor->getOwnScope()->_message()
                                                            : std::u16string());
      return false;
    }
    const std::size_t index = f.next++;
    const eTerm* argument = application.arguments[index];
    const eTypeExpression* formal = formals[index];
    const auto at = static_cast<std::uint32_t>(
        f.functor->_gen_GetArgumentOffset(static_cast<basicTypes::argumentNumber>(index + 1)));
    if (at < f.offset)
      messageMgr::internalErrorf(eTools::_getCursor_eTerm(argument), u"%s: argument offset %u below %u",
                                 u"constantTermAllocator::allocate_FunctorArguments", at, f.offset);
    zeros(*f.block, at - f.offset);
    f.offset = at;
    if (eTypeTools::is_BoxedType(formal) && !eTypeTools::is_TypeRepresentedByValue(formal)) {
      // A boxed argument holds a value that fits its word in place; any other value (a box term,
      // a wider number, a term held through a pointer) is a block of its own.
      const std::uint32_t slot = eTypeTools::_getTypeSize_InCompoundTerm(*f.functor, formal);
      const eTypeExpression* actual = boxedValueType(formal, argument);
      if (!is<eTerm::box>(argument) && eTypeTools::is_TypeRepresentedByValue(actual) &&
          eTypeTools::_getTypeSize_InMemory(actual) <= slot) {
        // A functor of an enumeration: its functor word in place, as the run time holds it.
        if (is<eTerm::termapplication>(argument)) return openInPlace(f, argument, actual, at, slot);
        frame datum{f.block, false, argument, actual};
        begin(datum);
        zeros(*f.block, slot - eTypeTools::_getTypeSize_InMemory(actual));
        f.offset = at + slot;
        return true;
      }
      return referTo(f, argument, actual, at);
    }
    if (eTypeTools::is_TypeRepresentedByValue(formal)) {
      const std::uint32_t slot = eTypeTools::_getTypeSize_InCompoundTerm(*f.functor, formal);
      if (is<eTerm::termapplication>(argument)) return openInPlace(f, argument, formal, at, slot);
      frame datum{f.block, false, argument, formal};
      begin(datum);
      f.offset = at + slot;
      return true;
    }
    return referTo(f, argument, formal, at);
  }

  // A compound held in place at `at`, in `slot` bytes: its arguments follow in this block.
  bool openInPlace(frame& f, const eTerm* argument, const eTypeExpression* type, std::uint32_t at,
                   std::uint32_t slot) {
    f.start = at;
    f.slot = slot;
    stack_.push_back(frame{f.block, false, argument, type});
    begin(stack_.back());
    return true;
  }

  // The argument at `at` as a reference: to a shared entity, or to a block of its own laid first.
  bool referTo(frame& f, const eTerm* argument, const eTypeExpression* type, std::uint32_t at) {
    if (TReferedEntity* shared = _tryGetSharedTermRE(
            argument, type, section_ == constantTermAllocator::_getReadOnlyDataSegment())) {
      f.block->putReference(shared);
      f.offset = at + referenceSize;
      return true;
    }
    f.start = at;
    f.slot = referenceSize;
    openBlock(argument, type);
    return true;
  }

  // Ends the top frame: a union component's gap, then its block; the parent takes the reference.
  TReferedEntity* close() {
    frame done = stack_.back();
    stack_.pop_back();
    if (done.functor && done.functor->isUnionComponent()) zeros(*done.block, done.functor->gapSizeInBytes());
    TReferedEntity* entity = nullptr;
    if (done.ownsBlock) {
      entity = done.block->finish();
      if (isBinaryValue(done.term, done.type)) entity = cgen::GEN_CreateReferedEntityBasedFromRE(entity, 4);
      if (!stack_.empty()) stack_.back().block->putReference(entity);
    }
    if (!stack_.empty()) stack_.back().offset = stack_.back().start + stack_.back().slot;
    return entity;
  }

  cgen::ISegment* section_;
  readOnlyDataAllocator_interface* top_ = nullptr;
  std::vector<frame> stack_;

public:
  // A value laid in place in `block`: a datum, or a compound held in place (a functor of an
  // enumeration, a boolean) whose arguments, if any, follow in the same block.
  void layDatum(readOnlyDataAllocator_interface& block, const eTerm* term, const eTypeExpression* type) {
    if (is<eTerm::box>(term))
      messageMgr::internalErrorf(eTools::_getCursor_eTerm(term), u"%s: Not a value held in place '%s'",
                                 u"constantTermAllocator::allocate_AnyTerm", eTools::_term2Message(term));
    stack_.push_back(frame{&block, false, term, type});
    begin(stack_.back());
    while (!stack_.empty())
      if (!stepCompound()) close();
  }
};

} // namespace

TReferedEntity* layTermBlock(cgen::ISegment* section, const eTerm* term, const eTypeExpression* type) {
  cgen::ISegment* previous = cgen::GEN_SetCurrentSegment(section);
  TReferedEntity* entity = layoutWalk(section).run(term, type);
  cgen::GEN_SetCurrentSegment(previous);
  return entity;
}

TReferedEntity* layTermInto(readOnlyDataAllocator_interface& block, cgen::ISegment* section,
                            const eTerm* term, const eTypeExpression* type) {
  cgen::ISegment* previous = cgen::GEN_SetCurrentSegment(section);
  TReferedEntity* entity = layoutWalk(section).run(term, type, &block);
  cgen::GEN_SetCurrentSegment(previous);
  return entity;
}

void layValueInPlace(readOnlyDataAllocator_interface& block, const eTerm* term, const eTypeExpression* type) {
  layoutWalk(constantTermAllocator::_getReadOnlyDataSegment()).layDatum(block, term, type);
}

void layBinaryElements(readOnlyDataAllocator_interface& block, eList<eTerm> elements,
                       const cursor& position) {
  block.putDword(static_cast<std::uint32_t>(elements.size() + 4));
  for (const eTerm* element : elements) {
    const eLiteral* literal = is<eTerm::constant>(element) ? as<eTerm::constant>(element).literal : nullptr;
    if (!literal || !is<eLiteral::integral>(literal))
      messageMgr::internalErrorf(element ? eTools::_getCursor_eTerm(element) : position,
                                 u"%s::%s: Illegal binary element '%s'", fileName, u"allocate_Binary",
                                 eTools::_term2Message(element));
    const basicTypes::compileTimeInt_ex& value = as<eLiteral::integral>(literal).value;
    if (value.value < 0 || value.value > 255) {
      messageMgr::errorAndContinue(eTools::_getCursor_eTerm(element),
                                   message::literalrange(compileTimeIntSupport::_compilerInt2String_ex(value),
                                                         u"[ 0 .. 255 ]", u"byte"));
      block.putByte(0);
      continue;
    }
    block.putByte(static_cast<std::uint8_t>(value.value));
  }
}

} // namespace cvx::compiler::Generation::constantTermLayout

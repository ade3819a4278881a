// The unit's constant data: the tables of texts, the blocks of constants and the allocators of
// every run-time data generator.
#include "cvxc/Generation/DataGeneration/constantTermAllocator.h"

#include "cvxc/Generation/DataGeneration/constantTermLayout.h"
#include "cvxc/Generation/DataGeneration/stringTable.h"
#include "cvxc/Generation/ObjectFile/cReferedEntitiesManagement.h"
#include "cvxc/Generation/ObjectFile/objectSegment.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxcgen/backend/generation.h"
#include "cvxcgen/backend/termPool.h"

#include <array>
#include <memory>
#include <vector>

namespace cvx::compiler::Generation::constantTermAllocator {

namespace {

using cgen::ISegment;
using cgen::TReferedEntity;

// The data of one unit, made by initiate and dropped by clear. Everything laid through this
// namespace goes through it, so that equal texts and functor values can be found again while the
// unit is generated.
struct unitState {
  ISegment* readOnlyData = nullptr;
  std::unique_ptr<symbolTable> symbols;
  std::unique_ptr<stringTable> strings;
  // The functor values laid so far, each with its entity; a unit uses few values (the empty list).
  std::vector<std::pair<std::uint32_t, TReferedEntity*>> functorValues;
};

// Constant-initialized: read for every text laid, so without a guard for first use.
constinit std::unique_ptr<unitState> theUnit;

std::unique_ptr<unitState>& state() {
  return theUnit;
}

// The checked way to the unit's state. Internal errors do not return, so callers can use the
// result without a null check; a call before initiate or after clear ends here.
unitState& current() {
  if (!state())
    messageMgr::internalErrorf(compilerState::programTreeCursor(),
                               u"%s: used outside the generation of a unit", u"constantTermAllocator");
  return *state();
}

// One block in the unit's read-only data at a multiple of 4, filled by `lay`.
TReferedEntity* layBlock(const std::function<void(cgen::readOnlyDataAllocator_interface&)>& lay) {
  // The caller's current segment is saved here and put back after finish, so a block can be laid
  // in the middle of other output. Entities that `lay` refers to are made before the call wherever
  // they need blocks of their own, so that one block is closed before the next is opened.
  ISegment* section = current().readOnlyData;
  ISegment* previous = cgen::GEN_SetCurrentSegment(section);
  cgen::readOnlyDataAllocator_interface* block = _createROAllocator(section, u"createConstantDataInSegment");
  // Set before anything is put, since it governs where the block starts.
  block->setAlign(true);
  lay(*block);
  TReferedEntity* entity = block->finish();
  cgen::GEN_SetCurrentSegment(previous);
  return entity;
}

// The names a system loader calls, exported without an ordinal of their own.
constexpr std::array<std::u16string_view, 5> privateExports = {u"dllregisterserver", u"dllregisterserverex",
                                                               u"dllunregisterserver", u"dllgetclassobject",
                                                               u"dllcanunloadnow"};

// A view of the text's own bytes, not a copy: the text must outlive the span.
std::span<const std::byte> bytesOf(std::string_view text) {
  return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

// Goes through unsigned char because plain char may be signed: byte 0xE9 becomes 0x00E9, where a
// direct conversion could give 0xFFE9. The result is used for messages, not for the exported name
// itself.
std::u16string widen(std::string_view text) {
  std::u16string wide;
  for (char c : text) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  return wide;
}

// Does not return null: a type name without a domain is an internal error at the place of its
// declaration, so callers chain on the result.
eTree::eDomainInfo* domainOfTypeName(const eTree::eTypeName* name) {
  eTree::eDomainInfo* domain = eTree::eTools::_getDomainInfo_eTypeName(name);
  if (!domain)
    messageMgr::internalErrorf(name->info->_getCursor(), u"%s: No domain for type name '%s'",
                               u"constantTermAllocator::createTypeLibraryValue",
                               std::u16string(name->name.text));
  return domain;
}

// The static type library of the named domain, or null when the domain has none.
TReferedEntity* tryGetStaticTypeLibraryRE(const eTree::eTypeName* name) {
  // The domain that answers is the one whose library is taken, which need not be assumed to be the
  // named one. Callers ask this just for names without arguments, as a library with arguments
  // depends on them.
  eTree::eDomainInfo* owner = domainOfTypeName(name)->_gen_NeedsStaticTypeLibraryCreation();
  return owner ? owner->_gen_GetTypeLibraryReferedEntity() : nullptr;
}

// Each argument of a static library must itself be a type library term, as its reference has to be
// known now; a library that is computed at run time is an internal error.
const eTree::eTerm* checkedTypeLibraryArgument(const eTree::eTerm* argument) {
  if (!eTree::is<eTree::eTerm::typelib>(argument))
    messageMgr::internalErrorf(
        eTree::eTools::_getCursor_eTerm(argument), u"%s: Statically unknown type library '%s'",
        u"constantTermAllocator::create_TypeLibrary_Argument", eTree::eTools::_term2Message(argument));
  return argument;
}

// Lays {descriptor, argument references} of each library that needs a block of its own, nested
// ones first, without recursion (a type may nest arbitrarily deep).
TReferedEntity* layTypeLibrary(const eTree::eTypeName* name, eTree::eList<eTree::eTerm> arguments) {
  // One library whose block waits for its arguments. `references` holds the results for the
  // arguments before `next`, in their order.
  struct pending {
    const eTree::eTypeName* name;
    eTree::eList<eTree::eTerm> arguments;
    std::size_t next = 0; // the argument whose reference is worked out next
    std::vector<TReferedEntity*> references;
  };
  // The explicit stack. For T{U{V}, W}, where V and W have static libraries: T is pushed, then U;
  // V's library goes into U's references; U's block {U, V} is laid and popped; its entity goes to
  // T, followed by W's; last comes T's block {T, U's block, W}.
  std::vector<pending> work;
  work.push_back({name, arguments, 0, {}});
  TReferedEntity* finished = nullptr;
  for (;;) {
    // Fetched anew on each turn, because push_back may move the elements and pop_back removes this
    // one. After either of them `top` must not be used.
    pending& top = work.back();
    // A result from the previous turn, either a shared library or a nested block just laid,
    // belongs to the argument at `next` of the entry now on top.
    if (finished) {
      top.references.push_back(finished);
      finished = nullptr;
      ++top.next;
    }
    if (top.next < top.arguments.size()) {
      const auto& argument =
          eTree::as<eTree::eTerm::typelib>(checkedTypeLibraryArgument(top.arguments[top.next]));
      // An argument without parameters may use its domain's static library. With parameters, or
      // with no such library, it gets an entry of its own and this one resumes when that block is
      // laid.
      if (argument.parameterLibraries.size() == 0)
        if (TReferedEntity* shared = tryGetStaticTypeLibraryRE(argument.name)) {
          finished = shared;
          continue;
        }
      work.push_back({argument.name, argument.parameterLibraries, 0, {}});
      continue;
    }
    // All arguments are resolved. The descriptor is the base domain's, so a domain defined through
    // another one refers to the descriptor of the domain beneath it.
    TReferedEntity* descriptor =
        domainOfTypeName(top.name)->_getInfoOfBaseDomain()->_gen_GetTypeDescriptorReferedEntity();
    finished = layBlock([&](cgen::readOnlyDataAllocator_interface& block) {
      block.putReference(descriptor);
      for (TReferedEntity* reference : top.references) block.putReference(reference);
    });
    // Popped after the block is laid, since the lambda reads top.references. When the stack is
    // empty the block was the outermost library's, which is the result.
    work.pop_back();
    if (work.empty()) return finished;
  }
}

// The type expression under formal names, boxes, type-library types and bound meta-variables,
// whose type library is the inner one's.
const eTree::eTypeExpression* typeLibraryForm(const eTree::eTypeExpression* type) {
  using TE = eTree::eTypeExpression;
  // Wrappers may be stacked in any order, so the loop runs until none is on top. A meta-variable
  // without a type is returned as it is and ends in noStaticTypeLibrary.
  for (;;) {
    if (eTree::is<TE::formallynamedtype>(type))
      type = eTree::as<TE::formallynamedtype>(type).type;
    else if (eTree::is<TE::boxtype>(type))
      type = eTree::as<TE::boxtype>(type).type;
    else if (eTree::is<TE::typelibtype>(type))
      type = eTree::as<TE::typelibtype>(type).type;
    else if (eTree::is<TE::typemetavariable>(type) &&
             eTree::as<TE::typemetavariable>(type).info->_tryGetType())
      type = eTree::as<TE::typemetavariable>(type).info->_tryGetType();
    else
      return type;
  }
}

[[noreturn]] void noStaticTypeLibrary(const eTree::eTypeExpression* type) {
  messageMgr::internalErrorf(
      eTree::eTools::_getCursor_eTypeExpression(type), u"%s: Cannot built static type library for type '%s'",
      u"constantTermAllocator::allocate_TypeLibraryByTE", eTree::eTools::_typeExpression2Message(type));
}

// {descriptor, one reference per argument type}: an argument's static library where it has one,
// else a block of its own laid before this one (type expressions nest only as deep as written).
TReferedEntity* layTypeLibraryByTypeExpression(TReferedEntity* descriptor,
                                               eTree::eList<eTree::eTypeExpression> arguments) {
  // The arguments' libraries are collected first, as each may lay a block, and this block is
  // opened when all are known. An empty list gives a block with the descriptor alone.
  std::vector<TReferedEntity*> references;
  references.reserve(arguments.size());
  for (const eTree::eTypeExpression* argument : arguments)
    eTree::deepStack::call([&] { references.push_back(_createTypeLibraryByTypeExpression(argument)); });
  return layBlock([&](cgen::readOnlyDataAllocator_interface& block) {
    block.putReference(descriptor);
    for (TReferedEntity* reference : references) block.putReference(reference);
  });
}

} // namespace

// Finds or lays the static library of a type expression, calling itself through
// layTypeLibraryByTypeExpression for argument types. Type names, type applications and object
// types of interfaces have one; every other form is an internal error.
TReferedEntity* _createTypeLibraryByTypeExpression(const eTree::eTypeExpression* written) {
  using TE = eTree::eTypeExpression;
  const TE* type = typeLibraryForm(written);
  if (eTree::is<TE::typename_>(type)) {
    const eTree::eTypeName* name = eTree::as<TE::typename_>(type).name;
    // A synonym has no library of its own here: the type it stands for is followed, which may be a
    // synonym again or an application with arguments.
    if (const TE* synonym = domainOfTypeName(name)->_tryGetSynonymType())
      return _createTypeLibraryByTypeExpression(synonym);
    if (TReferedEntity* shared = tryGetStaticTypeLibraryRE(name)) return shared;
    return layTypeLibraryByTypeExpression(
        domainOfTypeName(name)->_getInfoOfBaseDomain()->_gen_GetTypeDescriptorReferedEntity(), {});
  }
  if (eTree::is<TE::typeapplication>(type)) {
    const auto& application = eTree::as<TE::typeapplication>(type);
    return layTypeLibraryByTypeExpression(
        domainOfTypeName(application.name)->_getInfoOfBaseDomain()->_gen_GetTypeDescriptorReferedEntity(),
        application.parameters);
  }
  if (eTree::is<TE::objecttype>(type)) {
    const auto& object = eTree::as<TE::objecttype>(type);
    // An object type is named by the interface's own domain. A missing scope, a scope that is not
    // an interface, or an interface without that domain all end in the internal error below.
    eTree::eInterfaceDefinition* interface = object.scope ? object.scope->_isInterfaceDefinition() : nullptr;
    const eTree::eMemberDeclaration* interfaceDomain =
        interface ? interface->_tryGetInterfaceDomain() : nullptr;
    if (!interfaceDomain) noStaticTypeLibrary(written);
    eTree::eDomainInfo* domain = eTree::eTools::_getBaseDomainInfo(interfaceDomain);
    // Without parameters the domain's library entity is referred to directly and no block is laid;
    // with parameters a block is needed to hold their libraries.
    if (object.parameters.size() == 0) return domain->_gen_GetTypeLibraryReferedEntity();
    return layTypeLibraryByTypeExpression(domain->_gen_GetTypeDescriptorReferedEntity(), object.parameters);
  }
  // Reports the type as written, not the form left after unwrapping, so the message matches the
  // source.
  noStaticTypeLibrary(written);
}

// Call before any other function that uses the unit's data. A second call replaces the state, and
// texts and functor values laid before it are no longer found.
void initiate() {
  state() = std::make_unique<unitState>();
  state()->symbols.reset(symbolTable::_create());
  state()->strings.reset(stringTable::_create());
  state()->readOnlyData = objectSegment::_getReadOnlyDataSegment();
}

void clear() {
  state().reset();
}

// Takes the expected numbers of texts. Each text counts as one entry in both of the object file's
// lists: 100 strings and 20 symbols reserve room for 120 and 120.
void reserveTexts(std::size_t strings, std::size_t symbols) {
  unitState& unit = current();
  unit.strings->reserve(strings);
  unit.symbols->reserve(symbols);
  cgen::GEN_ReserveRoom(strings + symbols, strings + symbols);
}

TReferedEntity* _createSymbol(std::u16string_view text) {
  return current().symbols->_addString(text);
}
TReferedEntity* _createString(std::u16string_view text) {
  return current().strings->_addString(text);
}
TReferedEntity* _tryGetSymbol(std::u16string_view text) {
  return current().symbols->_tryGetStringRE(text);
}
TReferedEntity* _tryGetString(std::u16string_view text) {
  return current().strings->_tryGetStringRE(text);
}
void getSymbol_nd(const std::function<bool(std::u16string_view, TReferedEntity*)>& visit) {
  current().symbols->getStringInfo_nd(visit);
}

ISegment* _getReadOnlyDataSegment() {
  return current().readOnlyData;
}

// Not pooled, unlike _createString and _createSymbol: two calls with the same text lay two blocks.
TReferedEntity* _createString8(std::string_view text) {
  return layBlock([&](cgen::readOnlyDataAllocator_interface& block) { block.putString8(text); });
}

// Equal values share one block. The search is linear, which suits the few values a unit has.
TReferedEntity* _createFunctorValue(std::uint32_t functorValue) {
  auto& laid = current().functorValues;
  for (const auto& [value, entity] : laid)
    if (value == functorValue) return entity;
  TReferedEntity* entity =
      layBlock([&](cgen::readOnlyDataAllocator_interface& block) { block.putDword(functorValue); });
  laid.emplace_back(functorValue, entity);
  return entity;
}

// A predicate value of two parts: the reference to the code, then a zero word.
TReferedEntity* _createClassRavavePredicateValue(TReferedEntity* code) {
  return layBlock([&](cgen::readOnlyDataAllocator_interface& block) {
    block.putReference(code);
    block.putDword(0);
  });
}

TReferedEntity* _createNativeBinary(std::span<const std::byte> data) {
  TReferedEntity* start = layBlock([&](cgen::readOnlyDataAllocator_interface& block) {
    // The length word counts itself: 10 bytes of data are laid as 14 followed by the data. The
    // entity returned lies 4 bytes into the block, at the data, so the length is found just before
    // it.
    block.putDword(static_cast<std::uint32_t>(data.size() + 4));
    block.putBinary(data);
  });
  return cgen::GEN_CreateReferedEntityBasedFromRE(start, 4);
}

TReferedEntity* _createTerm(const eTree::eTerm* term, const eTree::eTypeExpression* type) {
  // Read before the search for a shared term, so that use outside a unit is reported even when no
  // block would be laid.
  ISegment* section = current().readOnlyData;
  if (TReferedEntity* shared = constantTermLayout::_tryGetSharedTermRE(term, type, true)) return shared;
  return constantTermLayout::layTermBlock(section, term, type);
}

TReferedEntity* _createBinary(eTree::eList<eTree::eTerm> elements) {
  TReferedEntity* start = layBlock([&](cgen::readOnlyDataAllocator_interface& block) {
    constantTermLayout::layBinaryElements(block, elements, compilerState::programTreeCursor());
  });
  // As for a native binary, the value's entity is 4 bytes into the block, not at its start.
  return cgen::GEN_CreateReferedEntityBasedFromRE(start, 4);
}

TReferedEntity* _createTypeLibraryValue(const eTree::eTypeName* name, eTree::eList<eTree::eTerm> arguments) {
  if (arguments.size() == 0)
    if (TReferedEntity* shared = tryGetStaticTypeLibraryRE(name)) return shared;
  return layTypeLibrary(name, arguments);
}

// Gives the constant's entity, laying its value on first use. The constant may end up with another
// entity than it began with, so callers must use the result, not one they fetched earlier.
TReferedEntity* _createConstant(eTree::eConstantInfo* constant, const eTree::eTypeExpression* type,
                                const eTree::eTerm* value) {
  TReferedEntity* entity = constant->gen_GetReferedEntity();
  // Already laid: a second block would define the same entity twice.
  if (cReferedEntitiesManagement::is_DefinedReferedEntity(entity)) return entity;
  eTree::eScope* scope = constant->getOwnScope();
  // A constant of an implementation is private to the unit. This decides both which shared terms
  // may stand for it and which section it goes to.
  bool isPrivate = scope && scope->isImplement();
  if (TReferedEntity* shared = constantTermLayout::_tryGetSharedTermRE(value, type, isPrivate)) {
    constant->gen_ResetReferedEntity(shared);
    return shared;
  }
  // Private constants go with the unit's other read-only data; those of interfaces and class
  // declarations get a constant segment made for them. Any other scope, or none, is an internal
  // error.
  ISegment* section = nullptr;
  if (isPrivate)
    section = current().readOnlyData;
  else if (scope && (scope->isInterface() || scope->isClass()))
    section = objectSegment::_mk_ConstantSegment();
  else
    messageMgr::internalErrorf(constant->_getCursor(), u"%s::%s: Unknown kind of scope '%s'",
                               u"Generation/DataGeneration/constantTermAllocator", u"getConstantSegment",
                               scope ? eTree::eTools::_scope2NameArity(scope) : std::u16string());
  ISegment* previous = cgen::GEN_SetCurrentSegment(section);
  // The block is opened on the constant's own entity, so references already made to that entity
  // lead to this data.
  cgen::readOnlyDataAllocator_interface* block = _createROAllocatorRE(section, entity, u"createConstant");
  TReferedEntity* actual = constantTermLayout::layTermInto(*block, section, value, type);
  cgen::GEN_SetCurrentSegment(previous);
  // The layout may place the value's entity elsewhere than at the one given; the constant is then
  // pointed at the actual one.
  if (actual != entity) constant->gen_ResetReferedEntity(actual);
  return actual;
}

// Tells whether a value of the type fits in the second word of a universal value itself. A 2-byte
// integer does, an 8-byte real does not. A predicate type does so just when its calling convention
// is of a foreign language, whatever its size says.
bool is_AnyTermByValue(const eTree::eTypeExpression* valueType) {
  if (eTree::eTypeTools::tryGetInlinedTypeInfo(valueType)) return false;
  if (eTree::eTypeTools::is_NumericType(valueType) && eTree::eTypeTools::_getTypeSize_InMemory(valueType) > 4)
    return false;
  if (eTree::eTypeTools::is_ArrowType(valueType))
    return eTree::eTools::isForeignLanguage(eTree::eTools::_getCallingConvention_arrowType(valueType));
  return eTree::eTypeTools::is_TypeRepresentedByValue(valueType) &&
         eTree::eTypeTools::_getTypeSize_InMemory(valueType) <= 4;
}

// Lays two words: the type library, then the value or a reference to it. The referred term is laid
// before this block is opened.
TReferedEntity* _createUniversalTypeValue(TReferedEntity* typeLibrary, const eTree::eTerm* value,
                                          const eTree::eTypeExpression* valueType) {
  if (!is_AnyTermByValue(valueType)) {
    TReferedEntity* referred = _createTerm(value, valueType);
    return layBlock([&](cgen::readOnlyDataAllocator_interface& block) {
      block.putReference(typeLibrary);
      block.putReference(referred);
    });
  }
  return layBlock([&](cgen::readOnlyDataAllocator_interface& block) {
    block.putReference(typeLibrary);
    constantTermLayout::layValueInPlace(block, value, valueType);
    // Fills the value up to a full word: a 1-byte value is followed by three zeros, a 4-byte one
    // by none. Larger values do not get here, as is_AnyTermByValue refuses them.
    for (std::uint32_t size = eTree::eTypeTools::_getTypeSize_InMemory(valueType); size < 4; ++size)
      block.putByte(0);
  });
}

// The comparison is exact and the list is in lower case, so the key must be the lower-case form of
// the name.
bool isPrivatelyExportedSpecialName(std::u16string_view memberNameKey) {
  for (std::u16string_view name : privateExports)
    if (name == memberNameKey) return true;
  return false;
}

// The blank at the end separates this directive from the next one in the section. PRIVATE keeps
// the name out of the import library while the DLL still exports it.
std::u16string_view _getLinkerExportDirectivePostfix(std::u16string_view memberNameKey) {
  return isPrivatelyExportedSpecialName(memberNameKey) ? u",PRIVATE " : u" ";
}

void addLinkerExportDirective(std::string_view externalName, std::u16string_view memberNameKey) {
  // The linker ends a name at a blank and reads a quoted name up to the next quote: a name with a
  // quote or a NUL has no written form, a name with a blank or a comma is written quoted.
  if (externalName.empty() ||
      externalName.find_first_of(std::string_view("\"\0", 2)) != std::string_view::npos) {
    // The error is reported and no directive is written; compilation goes on, so further bad names
    // are reported too.
    messageMgr::errorAndContinue(
        compilerState::programTreeCursor(),
        message::illegalexternalpredicatename(widen(externalName), std::u16string(memberNameKey)));
    return;
  }
  // A comma would otherwise start the directive's options. The name `my name` is written as
  // /EXPORT:"my name" and a plain DllRegisterServer with its key as
  // /EXPORT:DllRegisterServer,PRIVATE, each followed by a blank.
  bool quoted = externalName.find_first_of(" ,\t\r\n") != std::string_view::npos;
  ISegment* section = objectSegment::_getLinkerDirectiveSegment();
  ISegment* previous = cgen::GEN_SetCurrentSegment(section);
  cgen::readOnlyDataAllocator_interface* block = _createROAllocator(section, u"addLinkerExportDirective");
  block->putData(bytesOf("/EXPORT:"));
  if (quoted) block->putData(bytesOf("\""));
  block->putData(bytesOf(externalName));
  if (quoted) block->putData(bytesOf("\""));
  std::string postfix;
  // Both postfixes are plain ASCII, so narrowing each unit to a char loses nothing.
  for (char16_t unit : _getLinkerExportDirectivePostfix(memberNameKey)) postfix += static_cast<char>(unit);
  block->putData(bytesOf(postfix));
  block->finish();
  cgen::GEN_SetCurrentSegment(previous);
}

} // namespace cvx::compiler::Generation::constantTermAllocator

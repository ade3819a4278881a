// Type texts and generic class parameters (see typeNames.h). The generic-parameter table of a
// class: {u32 count, count x {name address, offset in the object of its type library's address}},
// reached from the object through its virtual table, locator and class information.
#include "cvxdebug/core/typeNames.h"

#include "platform/textCase.h"

namespace cvx::debug {

namespace {

// Type texts nest no deeper than the local libraries they describe; this bounds damaged ones.
constexpr unsigned typeTextDepthLimit = 256;
// A generic-parameter table lists at most this many parameters.
constexpr std::uint32_t parameterLimit = 256;

// A scope that starts with an underscore is hidden, so "_x" gives no prefix, while "core" gives
// "core::".
std::u16string scopePrefix(const std::u16string& scope) {
  return !scope.empty() && scope[0] == u'_' ? u"" : scope + u"::";
}

// The owner's name is cut at its last opening brace, so the owner "box{@T}" with the member "item"
// gives "box::item". An owner starting with '_' or '@' is left out altogether, and a descriptor
// with no owner gets a bare "::" in front.
std::u16string qualifiedName(const localDescriptor& d) {
  std::u16string owner = d.owner ? d.owner->name : u"";
  if (std::size_t brace = owner.rfind(u'{'); brace != std::u16string::npos) owner.resize(brace);
  std::u16string text;
  if (owner.empty() || (owner[0] != u'_' && owner[0] != u'@')) text = owner + u"::";
  return text + d.name;
}

std::u16string typeTextAt(typeMap& types, typeProxy& p, unsigned depth);

// Writes n argument types separated by commas and leaves the brackets to the caller. The depth
// grows only here, so the limit in typeTextAt counts nested arguments.
void typeArguments(typeMap& types, const localTypeLibrary& library, std::uint32_t n, std::u16string& text,
                   unsigned depth) {
  for (std::uint32_t k = 0; k < n; ++k) {
    if (k) text += u',';
    const typeRef& argument = library.argument(k);
    // A tagged argument is not a plain library that could be named, so a fixed word stands in for
    // it and the recursion stops there.
    if (argument.tagged()) {
      text += argument.how == typeRef::form::enclosing ? u"self" : u"??? no support TL";
    } else {
      typeProxy inner = typeProxy::fromLocal(argument);
      text += typeTextAt(types, inner, depth + 1);
    }
  }
}

// Names carried by the proxy win, display names before lookup names, and then the type is not
// resolved at all. Only a proxy without a usable scope goes on to its descriptor. A type that
// cannot be named yields a message as its text, not an error.
std::u16string typeTextAt(typeMap& types, typeProxy& p, unsigned depth) {
  if (depth > typeTextDepthLimit) return u"<!!!very deep!!!>";
  if (p.displayScope && !p.displayScope->empty())
    return scopePrefix(*p.displayScope) + p.displayDomain.value_or(u"");
  if (p.scope && !p.scope->empty()) return scopePrefix(*p.scope) + p.domain.value_or(u"");
  typeRef r = resolve(types, p);
  if (!r.isLibrary()) return u" D025 Invalid type library ";
  const localDescriptor* d = r.library->descriptor;
  if (!d) return u" D024 Unknown type (no descriptor) ";
  switch (d->kind) {
  case compoundType:
  case functorlessType:
  case alignedFunctorlessType: {
    // A list shows its element type and an asterisk in place of its own name, as in
    // "core::integer*". Other generic types show name and arguments, as in "core::pair{a,b}". Word
    // 3 is the number of type arguments; when it is zero no bracket is written.
    bool isList = d->isList();
    std::u16string text = isList ? u"" : qualifiedName(*d);
    if (std::uint32_t n = d->word(3)) {
      if (!isList) text += u'{';
      typeArguments(types, *r.library, n, text, depth);
      text += isList ? u'*' : u'}';
    }
    return text;
  }
  case inlineType: {
    // An inline type is shown under the name of the type it wraps, which is the first argument of
    // its first record. That argument may be a place-holder, so it is made concrete in this
    // library before its descriptor is read.
    typeRef inlined = instantiateTypeRef(types, r.library, d->record(1).argument(0));
    const localDescriptor* a = descriptorOf(inlined);
    return a ? qualifiedName(*a) : u"";
  }
  case interfaceType:
    // Interfaces keep their argument count in word 4, not word 3. The declared name is cut at its
    // first brace so that the actual arguments replace the formal ones: "iBox{@T}" becomes "iBox{"
    // plus the arguments and "}".
    if (std::uint32_t n = d->word(4)) {
      std::u16string text = d->name.substr(0, d->name.find(u'{')) + u'{';
      typeArguments(types, *r.library, n, text, depth);
      return text + u'}';
    }
    return qualifiedName(*d);
  default:
    return qualifiedName(*d);
  }
}

// The result is zero when the class has no table; callers must test for that before they read a
// count from it.
std::uint32_t parameterTable(memoryProvider& memory, std::uint32_t object) {
  std::uint32_t table = memory.readDword(object);
  std::uint32_t locator = memory.readDword(table - 4);
  std::uint32_t x = memory.readDword(locator + 8);
  return memory.readDword(x - 12);
}

} // namespace

// Turns damaged debuggee data into the unknown-type text; other exceptions pass to the caller.
std::u16string typeText(typeMap& types, typeProxy& p) {
  try {
    return typeTextAt(types, p, 0);
  } catch (const badDebuggeeData&) {
    return u" D024 Unknown type (no descriptor) ";
  }
}

std::u16string typeTextByAccessWay(typeMap& types, threadContext& thread, const accessWay& way,
                                   std::uint32_t frameBase) {
  memoryProvider& memory = types.memory();
  // The frame base register takes the caller's frameBase, so the answer follows the frame asked
  // about and not the thread's present register.
  auto registerValue = [&](std::int32_t number) {
    return number == static_cast<std::int32_t>(frameBaseRegister)
               ? frameBase
               : thread.registerValue(static_cast<unsigned>(number));
  };
  std::uint32_t address = 0;
  if (way.how == accessWay::registerBase) {
    address = registerValue(way.number);
    // Each offset is added and the sum is read through, so the last word read is the library
    // address. With a register of 0x1000 and offsets 8 and 4, the word at 0x1008 is read; if that
    // is 0x2000, the result is the word at 0x2004. Negative offsets work by unsigned wrap-around.
    for (std::int32_t offset : way.offsets)
      address = memory.readDword(address + static_cast<std::uint32_t>(offset));
  } else if (way.how == accessWay::valueInRegister) {
    address = registerValue(way.number);
  } else if (way.how == accessWay::ebpRegisterBase) {
    // Here the number is an offset from the frame base, not a register number.
    address = memory.readDword(frameBase + static_cast<std::uint32_t>(way.number));
  }
  // Zero means that no library was located, also for a kind of access way not handled above.
  if (address == 0) return {};
  try {
    typeProxy p = typeProxy::fromDebuggee(address);
    if (resolve(types, p).how == typeRef::form::none) return {};
    return typeTextAt(types, p, 0);
  } catch (...) {
    return u"<UNKNOWN TYPE> (D042 Incorrect type library)";
  }
}

int isInterface(typeMap& types, typeProxy* p) {
  if (!p) return 0;
  // kindOf reports pointerType for a type without a descriptor, so the descriptor is tested first
  // and such a type counts as kind 0.
  std::uint32_t kind = descriptorOf(resolve(types, *p)) ? kindOf(types, *p) : 0;
  return kind == factDbType || kind == ravaveArrowType || kind == interfaceType ? 1 : 0;
}

bool isValueInRegister(const typeProxy* p) {
  return p && p->inRegister;
}

std::optional<std::uint32_t> findGenericParameter(typeMap& types, const std::u16string& name,
                                                  std::uint32_t object) {
  memoryProvider& memory = types.memory();
  std::uint32_t table = parameterTable(memory, object);
  if (table == 0) return {};
  std::uint32_t count = memory.readDword(table);
  // Entries are 8 bytes long after the 4-byte count, so entry 1 has its name address at table + 12
  // and its offset at table + 16. The limit bounds the loop when the count is damaged, and a zero
  // name address ends the search.
  for (std::uint32_t i = 0; i < count && i < parameterLimit; ++i) {
    std::uint32_t nameAddress = memory.readDword(table + 4 + 8 * i);
    std::uint32_t offset = memory.readDword(table + 8 + 8 * i);
    if (nameAddress == 0) return {};
    if (platform::equalIgnoringCase(memory.readWideTextAnyLength(nameAddress), name))
      return memory.readDword(object + offset);
  }
  return {};
}

typeRef genericParameterTypeLibrary(typeMap& types, const std::u16string& name, std::uint32_t object) {
  std::optional<std::uint32_t> library = findGenericParameter(types, name, object);
  if (!library) return {};
  typeProxy p = typeProxy::fromDebuggee(*library);
  return resolve(types, p);
}

// Falls back to the parameter's own name, as the caller spelled it, when the parameter is not
// found or its type has no descriptor.
std::u16string genericParameterTypeImage(typeMap& types, const std::u16string& name, std::uint32_t object) {
  std::optional<std::uint32_t> library = findGenericParameter(types, name, object);
  if (!library) return name;
  typeProxy p = typeProxy::fromDebuggee(*library);
  if (!descriptorOf(resolve(types, p))) return name;
  return typeText(types, p);
}

std::u16string classNameWithParameters(typeMap& types, valueFormatter& formatter, std::uint32_t object) {
  memoryProvider& memory = types.memory();
  std::u16string name = formatter.classNameOfObject(object);
  // A name without a brace belongs to a class shown as it is, so its parameter table is not read.
  std::size_t brace = name.rfind(u'{');
  if (brace == std::u16string::npos) return name;
  std::uint32_t table = parameterTable(memory, object);
  std::uint32_t count = table ? memory.readDword(table) : 0;
  if (count == 0) return name;
  std::u16string text = name.substr(0, brace) + u'{';
  for (std::uint32_t i = 0; i < count && i < parameterLimit; ++i) {
    if (i) text += u',';
    std::uint32_t nameAddress = memory.readDword(table + 4 + 8 * i);
    typeProxy p = typeProxy::fromDebuggee(memory.readDword(object + memory.readDword(table + 8 + 8 * i)));
    // Each parameter falls back separately: one whose type has no descriptor shows its formal name
    // while the others still show actual types. For "box{@T}" the result is "box{core::integer}"
    // when the type is known, else the name stored in the table.
    text += descriptorOf(resolve(types, p)) ? typeText(types, p) : memory.readWideTextAnyLength(nameAddress);
  }
  return text + u'}';
}

} // namespace cvx::debug

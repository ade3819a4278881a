// Variable access and value records (see variableAccess.h).
#include "cvxdebug/core/variableAccess.h"

#include "cvxdebug/core/typeNames.h"

#include <algorithm>

namespace cvx::debug {

namespace {

enum displayKind : unsigned {
  noDisplay = 0,
  typedValue = 1,
  byImage = 2,
  argumentList = 3,
  inaccessibleValue = 4
};
// Type expressions and debuggee type libraries nest no deeper than this.
constexpr unsigned expressionDepthLimit = 64;
constexpr unsigned registerTen = 10;

bool startsWithAt(const std::u16string& name) {
  return !name.empty() && name[0] == u'@';
}

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool isSpace(char16_t c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The whole text as a decimal 64-bit number, read as the C library reads one (leading white
// space and a sign allowed, overflow clamped); an empty text is 0.
std::optional<std::int64_t> wholeDecimal(const std::u16string& text) {
  std::size_t at = 0;
  while (at < text.size() && isSpace(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  std::size_t digitsStart = at;
  // Accumulated up to 2^63, where both signs have clamped.
  constexpr std::uint64_t limit = 0x8000000000000000ull;
  std::uint64_t magnitude = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    unsigned digit = text[at] - u'0';
    // The test is made before multiplying, so the product cannot wrap. With 922337203685477580 so
    // far, a digit 7 gives 2^63 - 1, a digit 8 gives exactly the limit, and a 9 is clamped to it.
    // Once at the limit, further digits leave it there.
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  if (text.empty()) return 0;
  // A sign or white space without digits is no number, and neither is a text with anything after
  // its digits, such as trailing blanks.
  if (at == digitsStart || at != text.size()) return {};
  // The limit is handled apart because 2^63 has no positive counterpart in a signed 64-bit number
  // that could be negated.
  if (negative) return magnitude == limit ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
  return magnitude == limit ? INT64_MAX : static_cast<std::int64_t>(magnitude);
}

std::u16string digitsIn(std::uint64_t value, unsigned radix) {
  std::u16string digits;
  // The body runs at least once, so 0 gives "0" and not an empty text. For 255 in radix 16 the
  // remainders are 15 and 15, which gives "FF".
  do {
    unsigned digit = static_cast<unsigned>(value % radix);
    digits.insert(digits.begin(), static_cast<char16_t>(digit < 10 ? u'0' + digit : u'A' + digit - 10));
    value /= radix;
  } while (value);
  return digits;
}

} // namespace

// The working state of one request. valueWord is the address of the value's word, or the value
// itself when inRegister is set; display stays noDisplay until a step has found something to show.
struct variableAccess::query {
  unsigned display = noDisplay;
  threadContext* thread = nullptr;
  browseInfo* browse = nullptr;
  std::uint32_t valueWord = 0;
  std::uint32_t frameBase = 0;
  std::optional<typeProxy> proxy;
  typeObject* type = nullptr;
  std::u16string image;
  bool inRegister = false;
};

std::uint32_t variableAccess::frameBaseOf(threadContext& thread) {
  memoryProvider& memory = types.memory();
  std::uint32_t word = memory.readDword(thread.instructionPointer());
  // Read as a little-endian word, the bytes 8D 6C 24 90 are 0x90246C8D: the low three bytes match
  // and the top byte is the displacement. It is signed, so 0x90 means the stack pointer minus 112.
  // Until that instruction has run, the frame register does not yet hold this frame's base.
  if (memory.ok() && (word & 0xFFFFFF) == 0x246C8D)
    return thread.stackPointer() + static_cast<std::uint32_t>(static_cast<std::int8_t>(word >> 24));
  return thread.frameRegister();
}

std::uint32_t variableAccess::registerValue(query& q, std::int32_t number) {
  // The base comes from the query and not from the thread, since the caller may have supplied it
  // or frameBaseOf may have computed it ahead of the register. Without a thread, other registers
  // read as 0.
  if (number == static_cast<std::int32_t>(frameBaseRegister)) return q.frameBase;
  return q.thread ? q.thread->registerValue(static_cast<unsigned>(number)) : 0;
}

// Gives the address of a type library in the debuggee, or 0 when the expression leads to none.
// Callers must have set valueWord and, for frame-relative ways, frameBase.
std::uint32_t variableAccess::typeLibraryAddress(query& q, const typeExpression& e, std::uint32_t object) {
  memoryProvider& memory = types.memory();
  if (e.how == typeExpression::typeLibrary) {
    const accessWay& way = e.way;
    if (way.how == accessWay::ebpRegisterBase)
      return memory.readDword(q.frameBase + static_cast<std::uint32_t>(way.number));
    if (way.how == accessWay::registerBase) {
      std::uint32_t a;
      if (way.offsets.size() > 1) {
        a = registerValue(q, way.number);
        // With several offsets each one is followed by a read, the last included, because the
        // result is the library pointer stored there. locate differs: it only adds its last
        // offset, as it wants the address of the value.
        for (std::int32_t offset : way.offsets) a = memory.readDword(a + static_cast<std::uint32_t>(offset));
        return a;
      }
      std::int32_t first = way.offsets.empty() ? 0 : way.offsets[0];
      // A single offset counts from the value word and not from the register. For register ten a
      // negative offset is turned round, so -8 reads at valueWord + 8.
      a = q.valueWord +
          static_cast<std::uint32_t>(
              way.number == static_cast<std::int32_t>(registerTen) && first < 0 ? -first : first);
      return memory.readDword(a);
    }
    return 0;
  }
  if (e.how == typeExpression::typeVariable && startsWithAt(e.variable) && object != 0)
    return findGenericParameter(types, e.variable, object).value_or(0);
  return 0;
}

// Reduces an expression to its domain descriptor and drops the type arguments, which typeLibraryOf
// collects separately. A synonym is followed one step, and all four parts of the name are replaced
// together so that scope and parameter counts keep matching the domain.
localDescriptor* variableAccess::descriptorFor(query& q, const typeExpression& e, std::uint32_t object) {
  const typeExpression* named = e.how == typeExpression::typeApplication ? e.applied : &e;
  if (named && named->how == typeExpression::typeName) {
    std::u16string scope = named->scope, domain = named->domain;
    std::uint32_t scopeParameters = named->scopeParameters, domainParameters = named->domainParameters;
    if (!domain.empty() && q.browse)
      if (typeObject* synonym = q.browse->lookUpType(scope, scopeParameters, domain, domainParameters)) {
        const typeExpression* s = synonym->expression();
        if (s && s->how == typeExpression::typeApplication) s = s->applied;
        if (s && s->how == typeExpression::typeName)
          scope = s->scope, scopeParameters = s->scopeParameters, domain = s->domain,
          domainParameters = s->domainParameters;
      }
    return types.findDomainDescriptor(scope, domain, types.currentScopeNameMap(), domainParameters);
  }
  if (e.how == typeExpression::typeVariable || e.how == typeExpression::typeLibrary) {
    std::uint32_t a = typeLibraryAddress(q, e, object);
    return a ? types.typeLibraryDescriptor(a) : nullptr;
  }
  return nullptr;
}

// Copies a type library from the debuggee into a local one, argument by argument. The argument
// pointers start one word after the address: with two parameters they lie at address + 4 and
// address + 8. The depth limit ends the recursion on libraries that refer to themselves, and
// descriptorLimit bounds a damaged parameter count.
typeRef variableAccess::libraryFromDebuggee(std::uint32_t address, unsigned depth) {
  if (depth > expressionDepthLimit) return {};
  localDescriptor* d = types.typeLibraryDescriptor(address);
  std::vector<typeRef> arguments;
  if (d && (d->kind == compoundType || d->kind == functorlessType))
    for (std::uint32_t k = 1, n = d->word(3); k <= n && k <= typeMap::descriptorLimit; ++k)
      arguments.push_back(libraryFromDebuggee(types.memory().readDword(address + 4 * k), depth + 1));
  return typeRef::of(types.newLibrary(d, std::move(arguments)));
}

// Builds a local type library for an expression, recursing into its type arguments. An empty
// reference means the type could not be determined or the nesting went past the limit.
typeRef variableAccess::typeLibraryOf(query& q, const typeExpression& e, std::uint32_t object,
                                      unsigned depth) {
  if (depth > expressionDepthLimit) return {};
  if (e.how == typeExpression::typeVariable && startsWithAt(e.variable) && object != 0)
    return genericParameterTypeLibrary(types, e.variable, object);
  localDescriptor* d = descriptorFor(q, e, object);
  if (!d) return {};
  bool generic = d->kind == compoundType || d->kind == functorlessType || d->kind == inlineType;
  // An interface named without type arguments gets a library without any, although its descriptor
  // may declare parameters.
  if (d->kind == interfaceType && e.how != typeExpression::typeApplication &&
      e.how != typeExpression::typeLibrary)
    return typeRef::of(types.newLibrary(d));
  if (d->kind != interfaceType && !generic) return typeRef::of(types.newLibrary(d));
  // The parameter count sits in a different descriptor word for interfaces than for the generic
  // domain kinds.
  std::uint32_t n = d->kind == interfaceType ? d->word(4) : d->word(3);
  // Slots that nothing below fills stay empty references, so each argument keeps its position.
  std::vector<typeRef> arguments(std::min<std::uint32_t>(n, typeMap::descriptorLimit));
  if (e.how == typeExpression::typeLibrary) {
    std::uint32_t library = typeLibraryAddress(q, e, object);
    for (std::uint32_t k = 1; k <= arguments.size(); ++k)
      arguments[k - 1] = libraryFromDebuggee(types.memory().readDword(library + 4 * k), depth + 1);
  }
  const typeExpression* application = e.how == typeExpression::typeApplication ? &e : nullptr;
  // descriptorFor has already gone through a synonym to the domain behind it, but lost the
  // arguments on the way. If the name stands for an application, the arguments are taken from that
  // application here.
  if (generic && e.how == typeExpression::typeName && q.browse)
    if (typeObject* named = q.browse->lookUpType(e.scope, e.scopeParameters, e.domain, e.domainParameters))
      if (const typeExpression* s = named->expression(); s && s->how == typeExpression::typeApplication)
        application = s;
  if (application)
    for (std::size_t k = 0; k < arguments.size() && k < application->arguments.size(); ++k)
      if (application->arguments[k])
        arguments[k] = typeLibraryOf(q, *application->arguments[k], object, depth + 1);
  return typeRef::of(types.newLibrary(d, std::move(arguments)));
}

void variableAccess::makeValueProxy(query& q, const variableInfo& info, std::uint32_t object) {
  if (!info.type) return;
  // The looked-up type's own expression takes precedence over the variable's. The branch below
  // still goes by the variable's expression; for a type variable both are the same, since q.type
  // is only looked up for a type name.
  const typeExpression* e = q.type && q.type->expression() ? q.type->expression() : info.type;
  if (info.type->how != typeExpression::typeVariable) {
    typeRef library = typeLibraryOf(q, *e, object, 0);
    if (library.how != typeRef::form::none) q.proxy = typeProxy::fromLocal(library);
    return;
  }
  std::uint32_t a = typeLibraryAddress(q, *e, object);
  if (info.way.how == accessWay::ebpRegisterBase ||
      (info.way.how == accessWay::registerBase &&
       info.way.number == static_cast<std::int32_t>(frameBaseRegister)))
    q.proxy = typeProxy::fromDebuggee(a);
  else if (info.way.how == accessWay::valueInRegister)
    types.debugHost().message(u"D026 Unsupport variable access: varValueInRegister ");
}

// Fills the query for a variable in a frame. The order matters: image and inaccessible variables
// have no address, and the proxy is made last because it may need valueWord. Without browse
// information or a frame base the display kind stays noDisplay.
void variableAccess::locate(query& q, const variableInfo& info) {
  memoryProvider& memory = types.memory();
  if (!q.browse) return;
  if (info.type && info.type->how == typeExpression::typeName)
    q.type = q.browse->lookUpType(info.type->scope, info.type->scopeParameters, info.type->domain,
                                  info.type->domainParameters);
  if (q.frameBase == 0 && q.thread) q.frameBase = frameBaseOf(*q.thread);
  if (q.frameBase == 0) return;
  const accessWay& way = info.way;
  if (way.how == accessWay::valueByImage) {
    q.image = way.image;
    q.display = byImage;
    return;
  }
  if (way.how == accessWay::inaccessible) {
    q.display = inaccessibleValue;
    return;
  }
  if (info.name == u"...") {
    // The slot holds a pointer to the argument list, so it is read once here, while
    // factArgumentValue passes its address on as it is.
    q.valueWord = memory.readDword(q.frameBase + static_cast<std::uint32_t>(way.number));
    q.display = argumentList;
    return;
  }
  if (way.how == accessWay::ebpRegisterBase) {
    q.valueWord = q.frameBase + static_cast<std::uint32_t>(way.number);
  } else if (way.how == accessWay::valueInRegister) {
    q.valueWord = registerValue(q, way.number);
    q.inRegister = true;
  } else if (way.how == accessWay::registerBase) {
    std::uint32_t a = registerValue(q, way.number);
    // All offsets but the last are followed through memory. With offsets 8, 4 and 12 the steps are
    // a = [a + 8], a = [a + 4], then a + 12 without a read.
    for (std::size_t k = 0; k + 1 < way.offsets.size(); ++k) {
      std::uint32_t next = memory.readDword(a + static_cast<std::uint32_t>(way.offsets[k]));
      if (!memory.ok()) break; // the address computed so far stays
      a = next;
    }
    if (!way.offsets.empty()) a += static_cast<std::uint32_t>(way.offsets.back());
    q.valueWord = a;
  }
  makeValueProxy(q, info, 0);
  if (q.proxy) {
    q.proxy->inRegister = q.inRegister;
    q.display = typedValue;
  }
}

std::u16string variableAccess::imageText(const std::u16string& text) {
  if (std::optional<std::int64_t> number = wholeDecimal(text)) {
    unsigned radix = types.debugHost().radix();
    if (radix == 10 || radix < 2 || radix > 36) return text;
    // The cast shows a negative number as its 64-bit pattern: in radix 16, 255 becomes 0xFF and -1
    // becomes 0x followed by sixteen F digits.
    return (radix == 16 ? u"0x" : u"0o") + digitsIn(static_cast<std::uint64_t>(*number), radix);
  }
  if (text.find_first_of(u"\t\n\r\"\\") == std::u16string::npos) return text;
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // A quote at either end delimits the text and stays as it is; one inside is escaped.
    if (c == u'"' && (i == 0 || i + 1 == text.size()))
      out += c;
    else if (c == u'\t')
      out += u"\\t";
    else if (c == u'\n')
      out += u"\\n";
    else if (c == u'\r')
      out += u"\\r";
    else if (c == u'\\' || c == u'"')
      out += std::u16string(u"\\") + c;
    else
      out += c;
  }
  return out;
}

// The word at address points to a description with the argument count at offset 4 and the type
// libraries from offset 8, while the values follow the word itself. For i = 1 the library is read
// at q + 12 and the value at address + 8. If the description cannot be read, the text is "_".
std::u16string variableAccess::argumentListText(std::uint32_t address) {
  memoryProvider& memory = types.memory();
  if (address == 0) return u"_";
  std::uint32_t q = memory.readDword(address);
  if (!memory.ok()) return u"_";
  std::uint32_t count = memory.readDword(q + 4);
  if (!memory.ok()) return u"_";
  std::u16string out;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t library = memory.readDword(q + 8 + 4 * i);
    if (!memory.ok()) break;
    typeProxy p = typeProxy::fromDebuggee(library);
    std::u16string text = formatter.valueText(p, address + 4 + 4 * i, false, true);
    if (i) {
      // The two checks keep the text shorter than the limit, so the unsigned subtraction cannot
      // wrap. They also bound the loop when the count is damaged, as each element after the first
      // adds at least the two separator characters.
      if (argumentListLimit - out.size() <= 2) break;
      out += u", ";
    }
    if (text.size() >= argumentListLimit - out.size()) break;
    out += text;
  }
  return out;
}

std::u16string variableAccess::displayText(query& q, bool boxed, bool indirect) {
  switch (q.display) {
  case typedValue:
    return formatter.valueText(*q.proxy, q.valueWord, boxed, indirect);
  case byImage:
    return imageText(q.image);
  case argumentList:
    return argumentListText(q.valueWord);
  // Covers both inaccessible variables and those for which nothing was found.
  default:
    return u"???";
  }
}

bool variableAccess::withinStack(threadContext* thread, std::uint32_t address) {
  // Both bounds are excluded, and without a thread no address counts as on the stack.
  return thread && address > thread->stackLower() && address < thread->stackUpper();
}

valueRecord variableAccess::variableValue(threadContext* thread, browseInfo* browse, const variableInfo& info,
                                          std::uint32_t frameBase) {
  query q;
  q.thread = thread, q.browse = browse, q.frameBase = frameBase;
  locate(q, info);
  bool indirect = !q.inRegister;
  if (q.proxy && kindOf(types, *q.proxy) == inlineType) {
    const localDescriptor* d = descriptorOf(q.proxy->local);
    typeRef inlined = instantiateTypeRef(types, libraryOf(types, *q.proxy), d->record(1).argument(0));
    // For an inline type whose inner type resolves, the stack test replaces the register rule: a
    // value word inside the thread's stack is the address of the value's word, any other is taken
    // as the value. subTerms applies a matching test.
    if (descriptorOf(inlined)) indirect = withinStack(thread, q.valueWord);
  }
  bool boxed = info.type && info.type->how == typeExpression::typeLibrary;
  std::u16string display;
  try {
    display = displayText(q, boxed, indirect);
  } catch (const badDebuggeeData&) {
    // The record is still returned with its name, type and address; only the text is lost.
    display = u"???";
  }
  return {info.name, q.proxy, q.type, q.valueWord, display};
}

// Needs no frame, as the caller supplies the address. The object lets type variables starting with
// @ be resolved. The text is made boxed and indirect, so an 8-byte argument is read through the
// pointer stored in its slot.
valueRecord variableAccess::factArgumentValue(threadContext* thread, browseInfo* browse,
                                              const variableInfo& info, std::uint32_t argumentAddress,
                                              std::uint32_t object) {
  query q;
  q.thread = thread, q.browse = browse, q.valueWord = argumentAddress;
  if (browse) {
    if (info.type && info.type->how == typeExpression::typeName)
      q.type = browse->lookUpType(info.type->scope, info.type->scopeParameters, info.type->domain,
                                  info.type->domainParameters);
    if (info.way.how == accessWay::valueByImage) {
      q.image = info.way.image;
      q.display = byImage;
    } else if (info.way.how == accessWay::inaccessible) {
      q.display = inaccessibleValue;
    } else if (info.name == u"...") {
      q.display = argumentList;
    } else {
      makeValueProxy(q, info, object);
      if (q.proxy) q.display = typedValue;
    }
  }
  return {info.name, q.proxy, q.type, argumentAddress, displayText(q, true, true)};
}

std::uint32_t variableAccess::numOfSubTerms(const valueRecord& value) {
  // These presentation kinds count as one sub-term even without a proxy, so they are tested first.
  if (value.type && (value.type->presentationKind() == 2 || value.type->presentationKind() == 4)) return 1;
  if (!value.proxy) return 0;
  typeProxy p = *value.proxy;
  return subTermCount(types, p, value.valueWord);
}

std::u16string variableAccess::subTermName(query& parent, std::uint32_t i) {
  if (!parent.proxy || !parent.type) return {};
  memoryProvider& memory = types.memory();
  const localDescriptor* d = descriptorOf(resolve(types, *parent.proxy));
  if (!d) return {};
  std::uint32_t functor = 0;
  if (d->kind == compoundType) {
    // Two reads: the value word leads to the term, and the term's first word is the functor
    // number.
    functor = memory.readDword(memory.readDword(parent.valueWord));
  } else if (d->kind == functorlessType || d->kind == alignedFunctorlessType) {
    functor = 1;
  } else if (d->kind == inlineType && parent.browse) {
    typeRef inlined = instantiateTypeRef(types, libraryOf(types, *parent.proxy), d->record(1).argument(0));
    const localDescriptor* a = descriptorOf(inlined);
    if (!a || (a->kind != functorlessType && a->kind != alignedFunctorlessType)) return {};
    std::u16string scope = a->owner ? a->owner->name : u"";
    std::uint32_t scopeParameters = 0;
    // The parameter count comes from the owner's name: a{b,c} has one comma after the brace and so
    // two parameters, and a name without a brace has none.
    if (std::size_t brace = scope.find(u'{'); brace != std::u16string::npos)
      scopeParameters = static_cast<std::uint32_t>(std::count(
                            scope.begin() + static_cast<std::ptrdiff_t>(brace), scope.end(), u',')) +
                        1;
    typeObject* inner = parent.browse->lookUpType(scope, scopeParameters, a->name, a->word(3));
    return inner ? inner->argumentName(1, i).value_or(u"") : u"";
  } else {
    return {};
  }
  return parent.type->argumentName(functor, i).value_or(u"");
}

std::vector<valueRecord> variableAccess::subTerms(threadContext* thread, browseInfo* browse,
                                                  const valueRecord& value) {
  std::vector<valueRecord> records;
  query parent;
  parent.thread = thread, parent.browse = browse, parent.type = value.type, parent.proxy = value.proxy;
  parent.valueWord = value.valueWord;
  try {
    if (parent.proxy && kindOf(types, *parent.proxy) == inlineType) {
      const localDescriptor* d = descriptorOf(parent.proxy->local);
      const localDescriptor* a =
          descriptorOf(instantiateTypeRef(types, libraryOf(types, *parent.proxy), d->record(1).argument(0)));
      if (a &&
          (a->kind == functorlessType || a->kind == alignedFunctorlessType ||
           a->kind == functorlessUnionType) &&
          withinStack(thread, value.valueWord)) {
        // The stack slot holds a pointer to the structure, so the parent moves on to what it
        // points at before any sub-term is located.
        std::uint32_t w = 0;
        types.memory().readDwordInto(w, value.valueWord);
        parent.valueWord = w;
      }
    }
    if (parent.proxy)
      if (auto elements =
              listElementValues(browse, types, formatter, *parent.proxy, parent.valueWord, value.name))
        return *elements;
    // The count has to use the moved address as well; a copy leaves the caller's record unchanged.
    valueRecord shifted = value;
    shifted.valueWord = parent.valueWord;
    std::uint32_t n = numOfSubTerms(shifted);
    bool boxed = false;
    if (parent.proxy) {
      std::uint32_t kind = kindOf(types, *parent.proxy);
      // Inside these parents an 8-byte part is reached through a pointer, which the formatter has
      // to be told.
      boxed = kind == compoundType || kind == anyType || isGenericInstance(types, *parent.proxy);
    }
    for (std::uint32_t i = 0; i < n; ++i) {
      subTerm part = parent.proxy ? subTermOf(types, *parent.proxy, parent.valueWord, i, false) : subTerm{};
      // A part without a proxy still gets its record, so positions in the result match the
      // sub-term numbers.
      valueRecord record{subTermName(parent, i), part.proxy, nullptr, part.valueWord, u"???"};
      if (part.proxy) {
        record.type = typeObjectOf(browse, types, *part.proxy);
        // For an inline part the value word already is the value, so the formatter must not read
        // through it.
        bool indirect = !(kindOf(types, *part.proxy) == inlineType || part.proxy->inlineBlock);
        record.display = formatter.valueText(*part.proxy, part.valueWord, boxed, indirect);
      }
      records.push_back(std::move(record));
    }
  } catch (const badDebuggeeData&) {
    // Damaged data: the sub-terms found so far.
  }
  return records;
}

} // namespace cvx::debug

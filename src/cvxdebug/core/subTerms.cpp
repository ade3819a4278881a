// Sub-terms of values (see subTerms.h). Compound terms are pointers to {functor number,
// arguments}; lists are cells {1, head, tail} ended by a cell whose first word is 2; structs are
// blocks of argument words (at their offsets for aligned ones); an `any` value points to {type
// library, value}; predicate values and fact databases point to {code or data, object}.
#include "cvxdebug/core/subTerms.h"

#include "cvxdebug/core/typeNames.h"

namespace cvx::debug {

namespace {

// Counts the parts of a debuggee value and finds the type and address of each, guided by the
// descriptor of the value's type. subTermCount and subTermOf resolve the type, then hand over to
// countOf and subTermAt, which switch over the same kinds and must agree on them: an index is
// meant to lie below the count. listElementValues instead walks a whole list once and formats each
// element. All of them read debuggee memory through the type map's provider, so cyclic lists and
// nested inline types are bounded by limits.
constexpr std::uint32_t listCell = 1;
// Inline types of inline types nest no deeper than this.
constexpr unsigned inlineDepthLimit = 64;

const char16_t* const listLimitMessage = u"D044 List too long or cyclic";

// The argument's type is instantiated against the library of the value that holds it, so it is
// expressed for that particular type.
typeProxy argumentProxy(typeMap& types, typeProxy& p, const typeRef& argument) {
  return typeProxy::fromLocal(instantiateTypeRef(types, libraryOf(types, p), argument));
}

std::uint32_t countOf(typeMap& types, typeProxy& p, std::uint32_t v, unsigned depth) {
  memoryProvider& memory = types.memory();
  const localDescriptor* d = descriptorOf(resolve(types, p));
  if (!d) return 0;
  switch (d->kind) {
  case compoundType: {
    // In a register, v is already the term pointer. Otherwise it is the address of the word that
    // holds it.
    std::uint32_t t = p.inRegister ? v : memory.readDword(v);
    if (t == 0) return 0;
    std::uint32_t n = memory.readDword(t);
    if (n == 0) return 0;
    if (d->isList()) {
      std::uint32_t count = 0;
      for (std::uint32_t cell = t; memory.readDword(cell) == listCell && memory.ok();
           cell = memory.readDword(cell + 8)) {
        // Reached only when one more cell follows, so a list of exactly listCellLimit cells gives
        // no message. A longer one reports the limit as its count.
        if (count == listCellLimit) {
          types.debugHost().message(listLimitMessage);
          break;
        }
        ++count;
      }
      return count;
    }
    // Functor numbers start at 1, and one above the descriptor's word 4 counts as having no
    // arguments.
    return n <= d->word(4) ? d->record(n).arity : 0;
  }
  case functorlessType:
  case alignedFunctorlessType:
    return d->record(1).arity;
  case factDbType:
  case ravaveArrowType:
    // The second word of the pair is the object; without one there is nothing to show.
    return memory.readDword(memory.readDword(v) + 4) != 0 ? 1 : 0;
  case interfaceType:
    return 1;
  case inlineType: {
    if (depth >= inlineDepthLimit) return 0;
    // v goes on unchanged: the wrapping type adds no indirection of its own.
    typeProxy inner = argumentProxy(types, p, d->record(1).argument(0));
    return countOf(types, inner, v, depth + 1);
  }
  case functorlessUnionType:
    return d->word(4);
  case anyType:
    return 2;
  default:
    return 0;
  }
}

// Follows the object's first word to its method table, the word just before that table to a
// locator, the locator's first word to the class descriptor, and that descriptor's second word to
// the name.
std::u16string classNameByDescriptor(memoryProvider& memory, std::uint32_t object) {
  std::uint32_t table = memory.readDword(object);
  std::uint32_t locator = memory.readDword(table - 4);
  std::uint32_t classDescriptor = memory.readDword(locator);
  return memory.readWideTextAnyLength(memory.readDword(classDescriptor + 4));
}

subTerm subTermAt(typeMap& types, typeProxy& p, std::uint32_t v, std::uint32_t i, bool inlineBlock,
                  unsigned depth) {
  memoryProvider& memory = types.memory();
  localDescriptor* d = descriptorOf(p.local);
  if (!d) return {};
  switch (d->kind) {
  case compoundType: {
    std::uint32_t t = memory.readDword(v);
    if (d->isList()) {
      subTerm element{argumentProxy(types, p, d->record(1).argument(0)), 0};
      std::uint32_t cell = t;
      // Walks from the head on every call. For i = 2 it follows two tails and takes the third
      // cell's head at cell + 4. If the list ends or a read fails sooner, valueWord stays 0 while
      // the element type is still returned.
      for (std::uint32_t k = 0; k <= i && memory.readDword(cell) == listCell && memory.ok(); ++k) {
        if (k == i) element.valueWord = cell + 4;
        cell = memory.readDword(cell + 8);
      }
      return element;
    }
    std::uint32_t n = memory.readDword(t);
    if (n < 1 || n > d->word(4) || i >= d->record(n).arity) return {};
    // Arguments follow the functor word, so argument 1 lies at t + 8.
    return {argumentProxy(types, p, d->record(n).argument(i)), t + 4 + 4 * i};
  }
  case functorlessType: {
    // An inline block starts at v itself; otherwise v holds a pointer to it.
    std::uint32_t block = inlineBlock || p.inlineBlock ? v : memory.readDword(v);
    return {argumentProxy(types, p, d->record(1).argument(i)), block + 4 * i};
  }
  case alignedFunctorlessType: {
    typeProxy argument = argumentProxy(types, p, d->record(1).argument(i));
    const localDescriptor* a = descriptorOf(argument.local);
    bool eightBytes = a && ((a->kind == floatType && a->word(3) > 4) || a->kind == signed64IntegralType ||
                            a->kind == unsigned64IntegralType);
    // Besides inline blocks, an eight-byte argument of a generic instance is also taken from v
    // directly, without following a pointer.
    std::uint32_t block =
        inlineBlock || p.inlineBlock || (isGenericInstance(types, p) && eightBytes) ? v : memory.readDword(v);
    return {argument, block + d->record(1).offset(i)};
  }
  case inlineType: {
    if (depth >= inlineDepthLimit) return {};
    typeProxy inner = argumentProxy(types, p, d->record(1).argument(0));
    // Passing true makes a struct behind the inline type be read in place at v.
    return subTermAt(types, inner, v, i, true, depth + 1);
  }
  case functorlessUnionType: {
    if (i >= d->alternatives.size() || !d->alternatives[i]) return {};
    // The alternative gets a library of its own with the union's library as its argument. The
    // value word remains v, so each alternative is another view of the same word.
    localTypeLibrary* library = types.newLibrary(d->alternatives[i], {typeRef::of(types.newLibrary(d))});
    return {typeProxy::fromLocal(typeRef::of(library), inlineBlock), v};
  }
  case anyType: {
    std::uint32_t w = memory.readDword(v);
    if (i == 0) return {typeProxy::byNames(u"_builtIn", u"pointer"), w};
    // The first word of the pair names the type at run time, and the value follows at w + 4.
    return {typeProxy::fromLocal(types.convertTypeLibraryRef(memory.readDword(w))), w + 4};
  }
  case factDbType:
  case ravaveArrowType: {
    std::uint32_t w = memory.readDword(v);
    // The type shown is the class the object turns out to have at run time, so its name is read
    // from the object.
    return {typeProxy::byNames(u"_global", classNameByDescriptor(memory, memory.readDword(w + 4))), w + 4};
  }
  default:
    return {};
  }
}

} // namespace

std::uint32_t subTermCount(typeMap& types, typeProxy& p, std::uint32_t valueWord) {
  try {
    if (!descriptorOf(resolve(types, p))) return 0;
    return countOf(types, p, valueWord, 0);
  } catch (...) {
    // Any exception at all counts as no sub-terms, whereas subTermOf absorbs only badDebuggeeData.
    return 0;
  }
}

subTerm subTermOf(typeMap& types, typeProxy& p, std::uint32_t valueWord, std::uint32_t i, bool inlineBlock) {
  try {
    // Needed for its effect on p: subTermAt reads p.local without resolving it.
    resolve(types, p);
    return subTermAt(types, p, valueWord, i, inlineBlock, 0);
  } catch (const badDebuggeeData&) {
    return {};
  }
}

std::optional<std::vector<valueRecord>> listElementValues(browseInfo* browse, typeMap& types,
                                                          valueFormatter& formatter, typeProxy& p,
                                                          std::uint32_t valueWord,
                                                          const std::u16string& baseName) {
  const localDescriptor* d = descriptorOf(resolve(types, p));
  // A type that is not a list gives no value, while an empty list gives an empty vector.
  if (!d || d->kind != compoundType || !d->isList()) return {};
  memoryProvider& memory = types.memory();
  typeProxy element = argumentProxy(types, p, d->record(1).argument(0));
  typeObject* elementType = typeObjectOf(browse, types, element);
  std::vector<valueRecord> records;
  std::uint32_t cell = p.inRegister ? valueWord : memory.readDword(valueWord);
  // One pass over the cells, where asking subTermOf for each index would start from the head every
  // time. Numbering starts at 1, so the first record is named with " [1]". A failed read or the
  // limit ends the walk and keeps the records gathered so far.
  for (std::uint32_t n = 1; memory.readDword(cell) == listCell && memory.ok(); ++n) {
    if (n > listCellLimit) {
      types.debugHost().message(listLimitMessage);
      break;
    }
    std::u16string display = formatter.valueText(element, cell + 4, true, true);
    records.push_back({baseName + u" [" + decimalText(n) + u"]", element, elementType, cell + 4, display});
    cell = memory.readDword(cell + 8);
  }
  return records;
}

} // namespace cvx::debug

// The debugger's local copies of the debugged program's type descriptors: descriptors with their
// names, owners, functor and fact records copied out of the debuggee, and local type references
// (a type library with its type arguments, or a place-holder for the enclosing library or one of
// its arguments). Every index into a copy is checked: a wrong one throws badDebuggeeData.
#pragma once

#include "runtimeCore/typeDescriptorKinds.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace cvx::debug {

// Debuggee data that does not hold together (an index beyond a copied block).
struct badDebuggeeData : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Descriptor kinds, compared with the words of the copies as they are.
using namespace runtime::typeKinds;

// The owner record of a domain: its class or interface.
struct localOwner {
  std::u16string name;
  std::u16string secondText;
};

struct localTypeLibrary;

// A local type reference, tagged as in the debuggee: a plain library (tag 0), a pair {descriptor,
// one argument} (tag 1), an instance {descriptor, its arguments} (tag 2), or tag 3: the enclosing
// library (enclosing) or its type argument k (argument). none is an unknown type.
struct typeRef {
  enum class form : std::uint8_t { none, library, pair, instance, enclosing, argument };
  form how = form::none;
  localTypeLibrary* library = nullptr;
  std::uint32_t argument = 0;

  static typeRef of(localTypeLibrary* library, form how = form::library) {
    return library ? typeRef{how, library, 0} : typeRef{};
  }
  bool isLibrary() const { return how == form::library || how == form::pair || how == form::instance; }
  bool tagged() const { return how != form::library; }
};

// A functor record (kinds 11, 12, 23), an aligned functor record (13, with the arguments'
// offsets) or a fact record (15, 16, with its representation and data offset).
struct localRecord {
  std::u16string name;
  std::uint16_t arity = 0;
  std::vector<typeRef> arguments;
  std::vector<std::uint16_t> offsets;
  std::uint32_t representation = 0;
  std::uint32_t dataOffset = 0;

  const typeRef& argument(std::size_t i) const {
    if (i >= arguments.size()) throw badDebuggeeData("argument index beyond the record");
    return arguments[i];
  }
  std::uint16_t offset(std::size_t i) const {
    if (i >= offsets.size()) throw badDebuggeeData("offset index beyond the record");
    return offsets[i];
  }
};

struct localDescriptor {
  std::uint32_t address = 0; // in the debuggee
  std::uint32_t kind = 0;
  std::u16string name;
  const localOwner* owner = nullptr;
  std::vector<std::uint32_t> words;           // as read, header included
  std::vector<localRecord*> records;          // functors or facts, in order
  std::vector<std::u16string> valueNames;     // kind 14
  std::vector<localDescriptor*> alternatives; // kind 24

  std::uint32_t word(std::size_t i) const {
    if (i >= words.size()) throw badDebuggeeData("word index beyond the descriptor");
    return words[i];
  }
  // Functor or fact number n, counting from 1.
  const localRecord& record(std::size_t n) const {
    if (n == 0 || n > records.size() || !records[n - 1]) throw badDebuggeeData("no such functor");
    return *records[n - 1];
  }
  std::uint32_t typeParameters() const {
    if (kind == compoundType || kind == functorlessType || kind == alignedFunctorlessType ||
        kind == inlineType)
      return word(3);
    if (kind == interfaceType) return word(4);
    return 0;
  }
  // A compound domain whose first functor's name begins with "|" is a list.
  bool isList() const {
    return (kind == compoundType || kind == functorlessType || kind == alignedFunctorlessType) &&
           !records.empty() && records[0] && !records[0]->name.empty() && records[0]->name[0] == u'|';
  }
};

struct localTypeLibrary {
  localDescriptor* descriptor = nullptr;
  std::vector<typeRef> arguments;

  const typeRef& argument(std::size_t k) const {
    if (k >= arguments.size()) throw badDebuggeeData("type argument beyond the library");
    return arguments[k];
  }
};

} // namespace cvx::debug

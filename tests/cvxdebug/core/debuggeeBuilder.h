// Lays out the debugged program's run-time data by hand in a sparse image: texts, owner records,
// type descriptors of every kind with their functor, aligned functor and fact records, type
// libraries and tagged references, dictionaries, list cells, and objects with their virtual
// table, locator, class record, parts table and generic-parameter table.
#pragma once

#include "cvxdebug/core/sparseImage.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace cvx::debug::testing {

class debuggeeBuilder {
public:
  sparseImage memory;

  // A fresh 4-aligned block of the given size, zero-filled.
  std::uint32_t allocate(std::uint32_t bytes) {
    std::uint32_t at = next;
    next += (bytes + 3) & ~3u;
    memory.reserve(at, bytes ? bytes : 4);
    return at;
  }
  std::uint32_t words(const std::vector<std::uint32_t>& values) {
    std::uint32_t at = allocate(static_cast<std::uint32_t>(4 * values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
      memory.place32(at + 4 * static_cast<std::uint32_t>(i), values[i]);
    return at;
  }
  std::uint32_t text(std::u16string_view value) {
    std::uint32_t at = allocate(static_cast<std::uint32_t>(2 * value.size() + 2));
    memory.placeWide(at, value);
    return at;
  }
  // An owner record: {0, name, 0, second text, 0, 0}.
  std::uint32_t owner(std::u16string_view name) { return words({0, text(name), 0, text(u""), 0, 0}); }
  // A descriptor {kind, name, owner, rest...}.
  std::uint32_t descriptor(std::uint32_t kind, std::u16string_view name, std::uint32_t owner,
                           std::vector<std::uint32_t> rest = {}) {
    std::vector<std::uint32_t> all = {kind, text(name), owner};
    all.insert(all.end(), rest.begin(), rest.end());
    return words(all);
  }
  // Functor record {name, u16 arity, u16 0, references}.
  std::uint32_t functor(std::u16string_view name, std::vector<std::uint32_t> references) {
    std::vector<std::uint32_t> all = {text(name), static_cast<std::uint32_t>(references.size())};
    all.insert(all.end(), references.begin(), references.end());
    return words(all);
  }
  // Aligned functor record {name, u16 arity, u16 0, offsets table, references}.
  std::uint32_t alignedFunctor(std::u16string_view name, const std::vector<std::uint16_t>& offsets,
                               std::vector<std::uint32_t> references) {
    std::uint32_t table = allocate(static_cast<std::uint32_t>(2 * offsets.size()));
    for (std::size_t i = 0; i < offsets.size(); ++i)
      memory.place16(table + 2 * static_cast<std::uint32_t>(i), offsets[i]);
    std::vector<std::uint32_t> all = {text(name), static_cast<std::uint32_t>(references.size()), table};
    all.insert(all.end(), references.begin(), references.end());
    return words(all);
  }
  // Fact record {name, u16 arity, u16 0, representation, data offset, references}.
  std::uint32_t factRecord(std::u16string_view name, std::uint32_t representation, std::uint32_t dataOffset,
                           std::vector<std::uint32_t> references) {
    std::vector<std::uint32_t> all = {text(name), static_cast<std::uint32_t>(references.size()),
                                      representation, dataOffset};
    all.insert(all.end(), references.begin(), references.end());
    return words(all);
  }
  // A type library {descriptor, arguments...}.
  std::uint32_t library(std::uint32_t descriptor, std::vector<std::uint32_t> arguments = {}) {
    std::vector<std::uint32_t> all = {descriptor};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return words(all);
  }
  std::uint32_t dictionary(std::vector<std::uint32_t> descriptors) {
    descriptors.push_back(0xFFFFFFFEu);
    return words(descriptors);
  }
  // A list of cells {1, head, tail} ended by {2}; the heads are the given words.
  std::uint32_t list(const std::vector<std::uint32_t>& heads) {
    std::uint32_t cell = words({2, 0, 0});
    for (std::size_t i = heads.size(); i-- > 0;) cell = words({1, heads[i], cell});
    return cell;
  }
  // An object of the named class: object {table, fields...}; table - 4 holds the locator
  // {class descriptor, 0, x}; the class information x is preceded by the generic-parameter table,
  // the part offset and the class record; the class record's word 1 is the name, word 8 its parts
  // table; the class descriptor's word 1 is the name too.
  struct objectLayout {
    std::uint32_t object, classRecord, partsTable;
  };
  objectLayout object(std::u16string_view className, std::vector<std::uint32_t> fields = {},
                      std::uint32_t genericTable = 0, std::uint32_t partsTable = 0) {
    std::uint32_t name = text(className);
    std::uint32_t classRecord = words({0, name, 0, 0, 0, 0, 0, 0, partsTable, 0});
    std::uint32_t info = words({genericTable, 0, classRecord, 0}) + 12;
    std::uint32_t classDescriptor = words({0, name});
    std::uint32_t locator = words({classDescriptor, 0, info});
    std::uint32_t table = words({locator, 0}) + 4;
    fields.insert(fields.begin(), table);
    return {words(fields), classRecord, partsTable};
  }

private:
  std::uint32_t next = 0x00500000;
};

} // namespace cvx::debug::testing

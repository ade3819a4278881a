// Objects and facts (see objectsAndFacts.h). From an address o inside an object: t = [o], the
// locator l = [t - 4], the class information x = [l + 8]; the object starts at o - ([l + 4] +
// [x - 8]) and its class record is [x - 4]. A class record's word 8 is its parts table: {own part
// size, base count, one entry per base: the address of a word holding the base's class record}.
#include "cvxdebug/core/objectsAndFacts.h"

#include "cvxdebug/core/browseRecords.h"
#include "cvxdebug/core/typeNames.h"
#include "cvxdebug/core/valueFormatter.h"

#include <cstdio>
#include <unordered_set>

namespace cvx::debug {

namespace {

constexpr std::uint32_t chainStorage = 3, singleStorage = 4;
// The data word of a single fact that has no value; the other storage modes compare with 0.
constexpr std::uint32_t unsetSingleFact = 0xCCCCCCCCu;
// A chain is checked for a repeated item every this many items.
constexpr std::size_t chainCheckInterval = 500;

// Collects part addresses by walking the class record before its bases, in table order. running is
// where the next part begins, and each class moves it on by its own part size. From 0x1000, a
// class of 16 bytes with bases of 8 and 12 gives 0x1000, 0x1010 and 0x1018.
struct partsWalk {
  memoryProvider& memory;
  std::vector<std::uint32_t> starts;
  std::uint32_t running;
  bool stopped = false;

  void walk(std::uint32_t classRecord, unsigned depth) {
    if (stopped) return;
    // Checked before the part is recorded, so a cyclic hierarchy ends at the depth limit and a
    // very wide one, or a damaged base count, at the part limit.
    if (depth >= classDepthLimit || starts.size() >= classPartLimit) return stop();
    starts.push_back(running);
    std::uint32_t parts = memory.readDword(classRecord + 32);
    // A record without a parts table ends the whole walk, not just this branch: its size is
    // unknown, so later parts could not be placed. Its own start stays in the list, and no limit
    // is reported.
    if (parts == 0) return stop(false);
    running += memory.readDword(parts);
    std::uint32_t bases = memory.readDword(parts + 4);
    // Each entry is read twice, since it points to a word that holds the class record. For k = 1
    // the entry lies at parts + 12.
    for (std::uint32_t k = 0; k < bases && !stopped; ++k)
      walk(memory.readDword(memory.readDword(parts + 8 + 4 * k)), depth + 1);
  }
  void stop(bool limited = true) {
    stopped = true;
    limitReached = limited;
  }
  bool limitReached = false;
};

std::u16string deadlockMessage(std::uint32_t object, std::uint32_t address, std::uint32_t item) {
  char text[128];
  std::snprintf(text, sizeof text, "D027: Deadlock in fact address list (Obj:%08X  AZ:%08X  BadAddr:%08X)\n",
                object, address, item);
  return asciiText(text);
}

// Both pointers are null when no descriptor was found; database alone is set when the fact's index
// has no record. A record thus implies a database, which dataAddress relies on.
struct foundFact {
  localDescriptor* database = nullptr;
  const localRecord* record = nullptr;
};

foundFact findFact(typeMap& types, factInfo& fact) {
  localDescriptor* d =
      types.findDomainDescriptor(fact.className(), fact.sectionName(), types.currentScopeNameMap(), -1);
  if (!d) return {};
  std::uint32_t index = fact.indexInSection();
  if (index >= d->records.size() || !d->records[index]) return {d, nullptr};
  return {d, d->records[index]};
}

std::uint32_t dataAddress(const foundFact& found, std::uint32_t object) {
  if (!found.record) return 0;
  // With no object, dataOffset is the whole address. Otherwise it is relative to the object:
  // object 0x2000, word(3) 0x10 and dataOffset 8 give 0x2018.
  return object == 0 ? found.record->dataOffset : object + found.database->word(3) + found.record->dataOffset;
}

bool arityOneDereference(typeMap& types, factInfo& fact, const foundFact& found, std::uint32_t object) {
  const typeExpression* declared = fact.argumentType(0);
  // An object fact declared with a type variable starting with '@' takes its type from the
  // object's own generic parameters. If that gives no descriptor, the type in the fact's record
  // decides below.
  if (fact.declarationKind() == 2 && object != 0 && declared &&
      declared->how == typeExpression::typeVariable && !declared->variable.empty() &&
      declared->variable[0] == u'@') {
    typeRef parameter = genericParameterTypeLibrary(types, declared->variable, object);
    // No fact record is passed here, so a pointer or interface parameter answers false.
    if (descriptorOf(parameter))
      return isDetermFactOfArity1AccessRequireDereference_byTL(types, parameter, nullptr);
  }
  typeRef type = instantiateTypeRef(types, types.newLibrary(found.database), found.record->argument(0));
  return isDetermFactOfArity1AccessRequireDereference_byTL(types, type, found.record);
}

} // namespace

std::vector<std::uint32_t> objectSubObjects(typeMap& types, std::uint32_t object) {
  memoryProvider& memory = types.memory();
  std::uint32_t table = memory.readDword(object);
  std::uint32_t locator = memory.readDword(table - 4);
  std::uint32_t info = memory.readDword(locator + 8);
  // With object 0x5008, [locator + 4] = 8 and [info - 8] = 0, the object starts at 0x5000.
  std::uint32_t start = object - (memory.readDword(locator + 4) + memory.readDword(info - 8));
  std::uint32_t classRecord = memory.readDword(info - 4);
  if (classRecord == 0) return {};
  partsWalk walk{memory, {}, start};
  walk.walk(classRecord, 0);
  // The parts collected before the limit are still returned after the message.
  if (walk.limitReached) types.debugHost().message(u"D045 Class hierarchy too deep or cyclic");
  return walk.starts;
}

bool isDetermFactOfArity1AccessRequireDereference_byTL(typeMap& types, const typeRef& type,
                                                       const localRecord* factRecord) {
  const localDescriptor* d = descriptorOf(type);
  // A type without a descriptor is handled as kind 0.
  switch (d ? d->kind : 0) {
  case characterType:
  case signedIntegralType:
  case unsignedIntegralType:
  case enumericType:
  case othersArrowType:
  case handleType:
    return true;
  case floatType:
    return d->word(3) <= 4;
  case pointerType:
  case interfaceType:
    // The type alone does not settle these; the record must exist and have representation 3.
    return factRecord && factRecord->representation == 3;
  case stringType:
  case symbolType:
  case string8Type:
  case binaryType:
  case factDbType:
  case compoundType:
  case functorlessType:
  case alignedFunctorlessType:
  case classFactsDatabaseType:
  case objectFactsDatabaseType:
  case ravaveArrowType:
  case signed64IntegralType:
  case unsigned64IntegralType:
  case functorlessUnionType:
  case anyType:
    return false;
  default:
    // An inline type or an unknown one cannot be a fact's argument type: the address is shown.
    types.debugHost().message(u"isDetermFactOfArity1AccessRequireDereference_byTL: unknown or invalid type");
    return false;
  }
}

factLocation factAddress(typeMap& types, factInfo& fact, std::uint32_t object, scopeNameMap* map) {
  // Must come before findFact, which looks the fact up with the current map. The setting outlasts
  // this call and also serves a later factDataAddress.
  types.setCurrentScopeNameMap(map);
  foundFact found = findFact(types, fact);
  if (!found.record) return {};
  // Dereferencing is the default. Representation 1 turns it off, and 2 or 3 with one argument
  // leaves it to the argument's type; with two arguments it stays on.
  factLocation location{dataAddress(found, object), true};
  auto representation = static_cast<std::int32_t>(found.record->representation);
  if (representation == 1)
    location.dereference = false;
  else if ((representation == 2 || representation == 3) && found.record->arity == 1)
    location.dereference = arityOneDereference(types, fact, found, object);
  return location;
}

std::uint32_t factDataAddress(typeMap& types, factInfo& fact, std::uint32_t object) {
  return dataAddress(findFact(types, fact), object);
}

std::vector<std::uint32_t> factValueList(typeMap& types, factInfo& fact, std::uint32_t object,
                                         scopeNameMap* map) {
  memoryProvider& memory = types.memory();
  std::uint32_t mode = fact.storageMode();
  std::uint32_t unset = mode == singleStorage ? unsetSingleFact : 0;
  factLocation location = factAddress(types, fact, object, map);
  std::uint32_t w = memory.readDword(location.address);
  std::vector<std::uint32_t> values;
  if (mode == chainStorage) {
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t item = w; item != 0;) {
      // A chain's items are listed as they are; location.dereference matters only for a single
      // value.
      values.push_back(item);
      bool repeated = !seen.insert(item).second;
      std::uint32_t next = memory.readDword(item + 4);
      // An item linked to itself is caught at once. A longer loop is noticed only when the count
      // is a multiple of 500 and the current item was seen before: two items linked in a ring give
      // 500 values, repeats included, before the message.
      if (next == item || (values.size() % chainCheckInterval == 0 && repeated)) {
        types.debugHost().message(deadlockMessage(object, location.address, item));
        break;
      }
      item = next;
    }
  } else if (w != unset) {
    values.push_back(location.dereference ? w : location.address);
  }
  return values;
}

} // namespace cvx::debug

// Reading and completing type descriptors, converting type-library references and the scope-name
// maps (see typeMap.h). Descriptor layouts by kind: three header words {kind, name, owner}, then
// the words the kind needs; functor records {name, u16 arity, u16, references}, aligned functor
// records {name, u16 arity, u16, offsets table, references}, fact records {name, u16 arity, u16,
// representation, data offset, references}. References carry a tag in their two low bits.
#include "cvxdebug/core/typeMap.h"

#include "platform/textCase.h"

#include <algorithm>

namespace cvx::debug {

namespace {

constexpr std::uint32_t dictionaryEnd = 0xFFFFFFFEu;
// References of tags 2 and 3 below this are small values, never addresses.
constexpr std::uint32_t smallReferenceLimit = 4096;
const char16_t* const nestingMessage = u"D043 Type descriptors nested too deep";

// Counts one level of nesting for the life of the object.
class nestingLevel {
public:
  explicit nestingLevel(unsigned& depth) : depth(depth) { ++depth; }
  // Runs while an exception unwinds too, so a nested read that throws leaves the type map's depth
  // count as it was.
  ~nestingLevel() { --depth; }
  nestingLevel(const nestingLevel&) = delete;
  nestingLevel& operator=(const nestingLevel&) = delete;

private:
  unsigned& depth;
};

std::u16string decimal(std::uint64_t value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

} // namespace

std::u16string lowerCase(const std::u16string& text) {
  return platform::toLowerCase(text);
}

// The pointers stay good while scopes are added, because each scope is held by its own unique_ptr
// and only those pointers move when the vector grows.
std::vector<scopeNameMap::scope*> scopeNameMap::find(const std::u16string& lowerName) const {
  std::vector<scope*> found;
  for (auto [it, end] = byName.equal_range(lowerName); it != end; ++it) found.push_back(it->second);
  // Entered order, whatever order the hash map keeps equal keys in.
  std::sort(found.begin(), found.end(), [](scope* a, scope* b) { return a->number < b->number; });
  return found;
}

// Does not look for an existing scope of that name: two owners with the same name get two scopes,
// told apart by their numbers, which start at 1.
scopeNameMap::scope& scopeNameMap::add(const std::u16string& lowerName, const localOwner* owner) {
  entered.push_back(std::make_unique<scope>());
  entered.back()->owner = owner;
  entered.back()->number = entered.size();
  byName.emplace(lowerName, entered.back().get());
  return *entered.back();
}

// Compares addresses only and never reads through the argument, which may point anywhere.
bool typeMap::ownsScopeNameMap(const scopeNameMap* map) const {
  for (const scopeNameMap& own : mapStore)
    if (&own == map) return true;
  return false;
}

localTypeLibrary* typeMap::newLibrary(localDescriptor* descriptor, std::vector<typeRef> arguments) {
  // A deque keeps its elements in place as it grows at the end, so library pointers held in type
  // references stay valid. The set serves ownsLibrary, and descriptor may be null for a type that
  // could not be read.
  libraryStore.push_back({descriptor, std::move(arguments)});
  libraries.insert(&libraryStore.back());
  return &libraryStore.back();
}

std::vector<std::uint32_t> typeMap::readWords(std::uint32_t address, std::uint32_t bytes) {
  std::vector<std::uint8_t> raw(bytes);
  provider.read(address, raw.data(), bytes);
  // Words are put together little-endian, whatever the host's byte order: bytes 78 56 34 12 give
  // 0x12345678. The top byte is cast first, since shifting a promoted int of 0x80 or more by 24
  // would reach the sign bit.
  std::vector<std::uint32_t> words(bytes / 4);
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = raw[4 * i] | raw[4 * i + 1] << 8 | raw[4 * i + 2] << 16 |
               static_cast<std::uint32_t>(raw[4 * i + 3]) << 24;
  return words;
}

std::uint32_t typeMap::typeDescriptorSize(std::uint32_t address, std::uint32_t kind) {
  // Fixed part plus one word per entry, with the count at offset 16. 64-bit arithmetic keeps a
  // damaged count from wrapping: 0x40000000 entries would come to 0 extra bytes in 32 bits.
  auto counted = [&](std::uint64_t fixed) -> std::uint64_t {
    return fixed + 4ull * provider.readDword(address + 16);
  };
  std::uint64_t size = 0;
  switch (kind) {
  case stringType:
  case symbolType:
  case string8Type:
  case characterType:
  case binaryType:
  case pointerType:
  case factDbType:
  case handleType:
  case anyType:
    size = 12;
    break;
  case signedIntegralType:
  case unsignedIntegralType:
    size = 24;
    break;
  case floatType:
    size = 36;
    break;
  case ravaveArrowType:
  case othersArrowType:
    size = 16;
    break;
  case interfaceType:
    size = 20;
    break;
  case signed64IntegralType:
  case unsigned64IntegralType:
    size = 32;
    break;
  case compoundType:
  case functorlessType:
  case enumericType:
  case classFactsDatabaseType:
  case objectFactsDatabaseType:
  case inlineType:
  case functorlessUnionType:
    size = counted(20);
    break;
  case alignedFunctorlessType:
    size = 28 + 4ull * provider.readWord(provider.readDword(address + 20) + 4);
    break;
  default:
    return 0;
  }
  // With a fixed part of 20, a count of 2495 gives 20 + 9980 = 10000 and passes; 2496 gives 10004
  // and is refused, so the caller makes no copy.
  return size > descriptorLimit ? 0 : static_cast<std::uint32_t>(size);
}

localDescriptor* typeMap::readTypeDescriptor(std::uint32_t address) {
  std::uint32_t kind = provider.readDword(address);
  if (!provider.ok() || kind < 1 || kind > 52) return nullptr;
  std::uint32_t size = typeDescriptorSize(address, kind);
  if (size == 0) return nullptr;
  descriptorStore.emplace_back();
  localDescriptor& copy = descriptorStore.back();
  copy.address = address;
  copy.kind = kind;
  copy.words = readWords(address, size);
  copy.name = provider.readWideText(copy.words[1], memoryProvider::useTextLimit);
  copy.owner = lookUpOwnerRecord(copy.words[2]);
  return &copy;
}

const localOwner* typeMap::lookUpOwnerRecord(std::uint32_t address) {
  // A cached owner returns here, so its scope is entered just once, in the map that was current
  // when the record was first read.
  if (auto hit = owners.find(address); hit != owners.end()) return hit->second;
  std::vector<std::uint32_t> words = readWords(address, 24);
  ownerStore.push_back({provider.readWideText(words[1], memoryProvider::useTextLimit),
                        provider.readWideText(words[3], memoryProvider::useTextLimit)});
  const localOwner* owner = &ownerStore.back();
  owners.emplace(address, owner);
  if (current) current->add(lowerCase(owner->name), owner);
  return owner;
}

bool typeMap::stopsHere(bool converting) {
  // At depth 0 outside a load a new operation begins, so it gets a fresh budget and may report
  // again. This relies on callers asking before they create their nestingLevel.
  if (nesting == 0 && !loading) {
    conversions = 0;
    tooDeepReported = false;
  }
  // The order matters: a conversion refused for depth does not use up the budget.
  const bool stop = nesting >= nestingLimit || (converting && ++conversions > conversionLimit);
  if (stop && !tooDeepReported) {
    session.message(nestingMessage);
    tooDeepReported = true;
  }
  return stop;
}

localDescriptor* typeMap::lookUpTypeDescriptor(std::uint32_t address) {
  if (auto hit = descriptors.find(address); hit != descriptors.end()) return hit->second;
  // Checked after the cache, so a known descriptor is found at any depth. A failed read is not
  // cached and will be tried again.
  if (stopsHere(false)) return nullptr;
  nestingLevel level(nesting);
  localDescriptor* copy = readTypeDescriptor(address);
  if (!copy) return nullptr;
  // Cached before completion: a domain that refers to itself meets its own copy.
  descriptors.emplace(address, copy);
  try {
    completeTypeDescriptor(*copy);
  } catch (const badDebuggeeData&) {
    // A descriptor whose parts do not hold together stays as read, in no scope.
  }
  return copy;
}

// headerBytes selects the layout: 8 for a functor, 12 for an aligned functor, 16 for a fact.
// Turning the references into types may read further descriptors and records.
localRecord* typeMap::copyRecord(std::uint32_t address, std::uint32_t headerBytes, localDescriptor& owner) {
  recordStore.emplace_back();
  // Conversions below can add records while this reference is in use; a deque does not move
  // existing elements when it grows at the end.
  localRecord& record = recordStore.back();
  std::uint32_t nameAddress = provider.readDword(address);
  record.arity = provider.readWord(address + 4);
  std::vector<std::uint32_t> header = readWords(address, headerBytes);
  std::vector<std::uint32_t> references = readWords(address + headerBytes, 4u * record.arity);
  record.name = provider.readWideText(nameAddress, memoryProvider::useTextLimit);
  if (headerBytes == 12) { // aligned functor: the offsets table, arity + 1 entries
    std::uint32_t table = header[2];
    // The bound is inclusive: arity 2 reads three 16-bit offsets, at table, table + 2 and table +
    // 4.
    for (std::uint32_t i = 0; i <= record.arity; ++i)
      record.offsets.push_back(provider.readWord(table + 2 * i));
  }
  if (headerBytes == 16) { // fact record
    record.representation = header[2];
    record.dataOffset = header[3];
  }
  for (std::uint32_t reference : references) {
    // Only fact references have their tag bits masked off before they are compared with the
    // owner's address; a fact argument then keeps just its descriptor, without type arguments.
    if (headerBytes == 8) {
      record.arguments.push_back(convertTypeLibraryRef(reference));
    } else if ((headerBytes == 12 ? reference : reference & ~3u) == owner.address) {
      // A reference to the domain itself is not a type library: an unknown type.
      record.arguments.push_back({});
    } else if (headerBytes == 12) {
      record.arguments.push_back(convertTypeLibraryRef(reference));
    } else {
      localDescriptor* d = typeLibraryDescriptor(reference & ~3u);
      record.arguments.push_back(d ? typeRef::of(newLibrary(d)) : typeRef{});
    }
  }
  return &record;
}

void typeMap::completeTypeDescriptor(localDescriptor& copy) {
  // Without a current map, or a scope there for the owner, the copy keeps its header words and
  // name but gets no records, value names or alternatives.
  if (!current || !copy.owner) return;
  std::vector<scopeNameMap::scope*> scopes = current->find(lowerCase(copy.owner->name));
  if (scopes.empty()) return;
  std::int64_t parameters = -1;
  switch (copy.kind) {
  case compoundType:
  case functorlessType:
  case inlineType: {
    std::uint32_t functors = copy.kind == compoundType ? copy.word(4) : 1;
    for (std::uint32_t i = 0; i < functors; ++i)
      copy.records.push_back(copyRecord(copy.word(5 + i), 8, copy));
    parameters = copy.word(3);
    break;
  }
  case alignedFunctorlessType:
    copy.records.push_back(copyRecord(copy.word(5), 12, copy));
    break;
  case enumericType:
    for (std::uint32_t i = 0; i < copy.word(4); ++i)
      copy.valueNames.push_back(provider.readWideText(copy.word(5 + i), memoryProvider::useTextLimit));
    break;
  case classFactsDatabaseType:
  case objectFactsDatabaseType:
    for (std::uint32_t i = 0; i < copy.word(4); ++i)
      copy.records.push_back(copyRecord(copy.word(5 + i), 16, copy));
    break;
  case functorlessUnionType:
    // An alternative that cannot be read is stored as null, so the positions still match the
    // descriptor's.
    for (std::uint32_t i = 0; i < copy.word(4); ++i)
      copy.alternatives.push_back(lookUpTypeDescriptor(copy.word(5 + i)));
    break;
  default:
    break;
  }
  // The first domain entered under a name wins. Counts 1 and 2 can stand side by side, but once a
  // -1 entry exists no other of that name is added to the scope, and a -1 is not added beside an
  // existing count.
  std::u16string key = lowerCase(copy.name);
  scopeNameMap::scope& scope = *scopes.front();
  for (const scopeNameMap::domain& d : scope.domains)
    if (d.lowerName == key && (d.parameters == parameters || d.parameters == -1 || parameters == -1)) return;
  scope.domains.push_back({key, parameters, {&copy, nullptr}});
}

localDescriptor* typeMap::typeLibraryDescriptor(std::uint32_t address) {
  // The first word of a type library is the address of its descriptor, so it must have been read
  // successfully before it is followed.
  std::uint32_t word = provider.readDword(address);
  if (!provider.ok()) return nullptr;
  return lookUpTypeDescriptor(word);
}

// convertNested comes back here for each argument, so every level is counted against both the
// depth and the budget.
typeRef typeMap::convertTypeLibraryRef(std::uint32_t reference) {
  if (stopsHere(true)) return {};
  nestingLevel level(nesting);
  return convertNested(reference);
}

typeRef typeMap::convertNested(std::uint32_t r) {
  std::uint32_t tag = r & 3, base = r - tag;
  // The index undoes that formula: r = 11 gives (11 >> 2) - 1 = 1, so argument 1.
  if (tag == 3) // the enclosing library (3) or its type argument k (4 * (k + 1) + 3)
    return r == 3 ? typeRef{typeRef::form::enclosing, nullptr, 0}
                  : typeRef{typeRef::form::argument, nullptr, (r >> 2) - 1};
  if (tag == 0) {
    if (r == 0) return {};
    localDescriptor* d = typeLibraryDescriptor(r);
    std::uint32_t n = 0;
    // The parameter count sits in word 3 for these kinds and in word 4 for an interface. A
    // descriptor that cannot be read leaves n at 0, and the library is still made, with a null
    // descriptor.
    if (d && (d->kind == compoundType || d->kind == functorlessType || d->kind == alignedFunctorlessType))
      n = d->word(3);
    if (d && d->kind == interfaceType) n = d->word(4);
    std::vector<typeRef> arguments;
    // A damaged count is held by descriptorLimit, and the budget test ends the loop once stopsHere
    // has begun to refuse. Argument k lies at r + 4 + 4 * k, after the descriptor word.
    for (std::uint32_t k = 0; k < n && k < descriptorLimit && conversions <= conversionLimit; ++k)
      arguments.push_back(convertTypeLibraryRef(provider.readDword(r + 4 + 4 * k)));
    return typeRef::of(newLibrary(d, std::move(arguments)));
  }
  if (tag == 1) {
    localDescriptor* d = typeLibraryDescriptor(base);
    return typeRef::of(newLibrary(d, {convertTypeLibraryRef(provider.readDword(base + 4))}),
                       typeRef::form::pair);
  }
  // Tag 2: an instance; a small value is no address and stays an unknown type.
  if (base < smallReferenceLimit) return {};
  localDescriptor* d = typeLibraryDescriptor(base);
  std::vector<typeRef> arguments;
  if (d && (d->kind == compoundType || d->kind == functorlessType || d->kind == inlineType))
    for (std::uint32_t k = 0, n = d->word(3); k < n && k < descriptorLimit && conversions <= conversionLimit;
         ++k)
      arguments.push_back(convertTypeLibraryRef(provider.readDword(base + 4 + 4 * k)));
  return typeRef::of(newLibrary(d, std::move(arguments)), typeRef::form::instance);
}

scopeNameMap* typeMap::loadModuleTypes(std::uint32_t dictionary) {
  mapStore.emplace_back();
  // Made current before the first read, because lookUpOwnerRecord enters scopes and
  // completeTypeDescriptor enters domains in it.
  current = &mapStore.back();
  session.progress(u"Loading domain description ...");
  // One budget of conversions for the whole load (see conversionLimit).
  conversions = 0;
  tooDeepReported = false;
  // Keeps stopsHere from restarting the budget at each dictionary entry, where the depth is 0
  // again. loadEnd clears it even if something throws.
  loading = true;
  struct loadEnd {
    bool& loading;
    ~loadEnd() { loading = false; }
  } end{loading};
  std::uint32_t count = 0;
  for (std::uint32_t i = 0;; ++i) {
    std::uint32_t address = provider.readDword(dictionary + 4 * i);
    // An unreadable dictionary word, or one without its end, ends the load as an exception would.
    if (!provider.ok() || i >= dictionaryLimit) {
      session.message(u"D009 Exception during loading domain descriptors");
      break;
    }
    if (address == dictionaryEnd) break;
    if (address == 0) continue;
    try {
      // A null result does not stop the load and is still counted; an exception ends it, and the
      // scopes entered so far are kept.
      lookUpTypeDescriptor(address);
    } catch (const std::exception&) {
      session.message(u"D009 Exception during loading domain descriptors");
      break;
    }
    ++count;
  }
  if (session.traceLevel() >= 50) session.message(u"Loaded " + decimal(count) + u" domain description");
  if (session.traceLevel() >= 5000) {
    session.message(u"==== list scopes ===");
    for (const auto& scope : current->scopes()) {
      session.message(scope->owner->name);
      for (const scopeNameMap::domain& d : scope->domains)
        session.message(u"    " + d.entry.descriptor->name);
    }
    session.message(u"==== the end ===");
  }
  session.progress(u"");
  return current;
}

domainEntry* typeMap::findDomain(const std::u16string& scope, const std::u16string& domain, scopeNameMap* map,
                                 std::int64_t count) {
  std::vector<scopeNameMap::scope*> scopes;
  if (map) scopes = map->find(lowerCase(scope));
  // A null map ends up here too. An empty scope name fails without a message.
  if (scopes.empty()) {
    if (!scope.empty()) session.message(u"D001 scope '" + scope + u"' not found!");
    return nullptr;
  }
  std::u16string key = lowerCase(domain);
  for (scopeNameMap::scope* s : scopes)
    for (scopeNameMap::domain& d : s->domains)
      if (d.lowerName == key && (d.parameters == count || d.parameters == -1 || count == -1)) {
        if (!d.entry.library) d.entry.library = newLibrary(d.entry.descriptor);
        // Points into the scope's vector of domains, so it can go stale when a later descriptor
        // read enters another domain there.
        return &d.entry;
      }
  return nullptr;
}

localDescriptor* typeMap::findDomainDescriptor(const std::u16string& scope, const std::u16string& domain,
                                               scopeNameMap* map, std::int64_t count) {
  domainEntry* entry = findDomain(scope, domain, map, count);
  if (entry) return entry->descriptor;
  session.message(u"D011 domain descr not found: " + scope + u"::" + domain + u"\n");
  return nullptr;
}

} // namespace cvx::debug

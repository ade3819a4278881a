// Local type references and proxies at the boundary (see proxyRecords.h).
#include "cvxdebug/proxyRecords.h"

#include "cvxdebug/debugHeap.h"
#include "cvxdebug/languageTerms.h"

namespace cvx::debug {

namespace {

// Converts type references and type proxies between the library's own objects and the records the
// environment holds. exportProxy packs the local reference into one word with encodeTypeRef and
// notes the stamp of the type map it belongs to; importProxy reads the record back and hands the
// word to decodeTypeRef only while that stamp still matches. The form sits in the two low bits of
// a word, so a library address must be a multiple of four.
constexpr std::uint32_t tagMask = 3, pairTag = 1, instanceTag = 2, placeHolderTag = 3;

char16_t* optionalText(const std::optional<std::u16string>& text) {
  return text ? heapText(*text) : nullptr;
}

// Null becomes an absent text, while a pointer to an empty string stays a present, empty one.
std::optional<std::u16string> optionalText(const char16_t* text) {
  if (!text) return {};
  return std::u16string(text);
}

} // namespace

std::uint32_t encodeTypeRef(const typeRef& reference) {
  const auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(reference.library));
  switch (reference.how) {
  case typeRef::form::library:
    return address;
  case typeRef::form::pair:
    return address | pairTag;
  case typeRef::form::instance:
    return address | instanceTag;
  case typeRef::form::enclosing:
    return placeHolderTag;
  case typeRef::form::argument:
    // Argument 0 becomes 4 * 1 + 3 = 7 and argument 1 becomes 11; the added one keeps argument 0
    // apart from the enclosing form, whose word is 3.
    return 4 * (reference.argument + 1) + placeHolderTag;
  case typeRef::form::none:
    break;
  }
  return 0;
}

typeRef decodeTypeRef(const typeMap& types, std::uint32_t word) {
  if (word == 0) return {};
  const std::uint32_t tag = word & tagMask;
  // Tag-3 words carry no address, so they are settled before the pointer is formed. 11 >> 2 is 2,
  // less one gives argument 1 again.
  if (tag == placeHolderTag)
    return word == placeHolderTag ? typeRef{typeRef::form::enclosing, nullptr, 0}
                                  : typeRef{typeRef::form::argument, nullptr, (word >> 2) - 1};
  auto* library = reinterpret_cast<localTypeLibrary*>(static_cast<std::uintptr_t>(word & ~tagMask));
  if (!types.ownsLibrary(library)) return {};
  return typeRef::of(library, tag == pairTag       ? typeRef::form::pair
                              : tag == instanceTag ? typeRef::form::instance
                                                   : typeRef::form::library);
}

Roz7iruzezu::TLproxy* exportProxy(const typeProxy& p, typeMapState& state,
                                  ide::debug::debugSession_interface* session) {
  auto* record = reinterpret_cast<Roz7iruzezu::TLproxy*>(heapBlock(sizeof(Roz7iruzezu::TLproxy)));
  record->debuggeeReference = p.debuggeeReference;
  record->session = session;
  record->memory = session ? session->memoryProvider() : nullptr;
  record->localReference = p.resolved ? encodeTypeRef(p.local) : 0;
  record->scope = optionalText(p.scope);
  record->domain = optionalText(p.domain);
  record->displayScope = optionalText(p.displayScope);
  record->displayDomain = optionalText(p.displayDomain);
  record->inlineBlock = p.inlineBlock;
  record->inRegister = p.inRegister;
  // The stamp is written only beside a local reference; an unresolved proxy carries 0 in both
  // fields.
  record->typeMapStamp = record->localReference ? state.stamp : 0;
  return record;
}

typeProxy importProxy(const Roz7iruzezu::TLproxy& record, const typeMapState& state) {
  typeProxy p;
  p.debuggeeReference = record.debuggeeReference;
  // The stamps are compared first because decodeTypeRef cannot tell an outdated word whose address
  // now belongs to a library of the present map.
  if (record.localReference && record.typeMapStamp == state.stamp) {
    p.local = decodeTypeRef(state.types, record.localReference);
    // A word that decodes to no library leaves the proxy unresolved, even though the record held a
    // reference.
    p.resolved = p.local.how != typeRef::form::none;
  }
  p.scope = optionalText(record.scope);
  p.domain = optionalText(record.domain);
  p.displayScope = optionalText(record.displayScope);
  p.displayDomain = optionalText(record.displayDomain);
  p.inlineBlock = record.inlineBlock != 0;
  p.inRegister = record.inRegister != 0;
  return p;
}

} // namespace cvx::debug

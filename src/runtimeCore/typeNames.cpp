// Kind names and qualified type names.
#include "typeNames.h"

#include <cstdio>

namespace cvx::runtime {
namespace {

// The position is the kind's number, so the null entries at 0 and 23 must stay to keep the later
// names in place.
constexpr const char* kindNames[] = {
    nullptr,
    "stringType",
    "symbolType",
    "string8Type",
    "characterType",
    "binaryType",
    "pointerType",
    "signedIntegralType",
    "unsignedIntegralType",
    "floatType",
    "factDbType",
    "compoundType",
    "functorlessType",
    "alignedFunctorlessType",
    "enumericType",
    "classFactsDatabaseType",
    "objectFactsDatabaseType",
    "ravaveArrowType",
    "othersArrowType",
    "interfaceType",
    "signed64IntegralType",
    "unsigned64IntegralType",
    "handleType",
    nullptr, // the inline array has no name of its own
    "functorlessUnionType",
    "anyType",
};

} // namespace

std::string typeKindName(std::uint32_t kind) {
  // The range test comes first, so a kind past the table is not used as an index. Kind 23 passes
  // it, finds null and becomes "0x17".
  if (kind < std::size(kindNames) && kindNames[kind] != nullptr) return kindNames[kind];
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%x", static_cast<unsigned>(kind));
  return buffer;
}

std::u16string qualifiedTypeName(std::u16string_view scopeName, std::u16string_view typeName) {
  // Without a brace, find gives npos and substr keeps the whole name.
  std::u16string_view scope = scopeName.substr(0, scopeName.find(u'{'));
  // The test reads the uncut name; a scope "_a" leaves an empty part, so type t becomes "::t".
  if (!scopeName.empty() && (scopeName[0] == u'_' || scopeName[0] == u'@')) scope = {};
  std::u16string name(scope);
  name += u"::";
  name += typeName;
  return name;
}

} // namespace cvx::runtime

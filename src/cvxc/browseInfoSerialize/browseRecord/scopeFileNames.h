// Where browse information lives on disk: one ".Scope" file per interface, class declaration and
// class implementation, and the all-scopes table beside them, all in the debug directory.
#pragma once

#include <cstdint>
#include <string>

namespace cvx::compiler::browseInfoSerialize {

// Scope kind codes, as records carry them.
enum scopeKindCode : std::uint8_t {
  interfaceScope = 0,
  classDeclarationScope = 1,
  classImplementationScope = 2
};

// "i", "cl", "cvx"; "unknown" for any other code.
std::u16string _scopeKind2kindCoded(std::uint8_t scopeKind);

// "%s_%s.Scope" with the name and the kind text, or "%s_$%d_%s.Scope" with the name before its
// first "{" and the number of type parameters when there are some and the name has a "{".
std::u16string _mangleScopeFileName(const std::u16string& name, const std::u16string& kindText,
                                    std::uint32_t typeParameterCount);

// The full path of a scope's file: backslashes of the name (namespace separators) become "$",
// and the file is placed in `directory`.
std::u16string _getScopeFileName(const std::u16string& scopeName, std::uint32_t typeParameterCount,
                                 std::uint8_t scopeKind, const std::u16string& directory);

// The full path of "timeAndFingerPrint.ScopeInfo" in `directory`.
std::u16string _getScopeInfoFileName(const std::u16string& directory);

// The file name without directory and without its last extension.
std::u16string fileBaseName(const std::u16string& fileName);

} // namespace cvx::compiler::browseInfoSerialize

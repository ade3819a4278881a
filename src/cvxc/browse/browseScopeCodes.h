// The codes of scopes and of their extra information, the predicate bits and the flow kinds in
// browse records, and the small helpers both walkers use around a scope's end and the browse
// file's close.
#pragma once

#include "cvxc/browse/browseStream.h"

#include <cstdint>

namespace cvx::compiler::browse {

namespace scopeKind {
inline constexpr std::uint8_t interfaceDefinition = 0;
inline constexpr std::uint8_t classDeclaration = 1;
inline constexpr std::uint8_t classImplementation = 2;
} // namespace scopeKind

namespace extraKind {
inline constexpr std::uint8_t inheritedClass = 10;
inline constexpr std::uint8_t openedScope = 11;
inline constexpr std::uint8_t supportedInterface = 12;
inline constexpr std::uint8_t constructionInterface = 14;
} // namespace extraKind

namespace predicateBit {
inline constexpr std::uint8_t objectMember = 0x01;
inline constexpr std::uint8_t constructor = 0x02;
inline constexpr std::uint8_t localWithClauses = 0x04;
inline constexpr std::uint8_t ellipsis = 0x08;
inline constexpr std::uint8_t overloadedOrInternal = 0x10;
inline constexpr std::uint8_t delegated = 0x20;
inline constexpr std::uint8_t implementsProperty = 0x40;
inline constexpr std::uint8_t inverseFlowProperty = 0x80;
} // namespace predicateBit

namespace flowKind {
inline constexpr std::uint8_t unknown = 1;
inline constexpr std::uint8_t input = 2;
inline constexpr std::uint8_t output = 3;
inline constexpr std::uint8_t returnValue = 4;
inline constexpr std::uint8_t compound = 5;
} // namespace flowKind

// A scope's end writes its file; a failure there (the file could not be written, or a record of
// the scope failed and the file was left alone) is reported once, as c090.
void reportScopeEnd(browseStream& stream, browseInfoSerialize::traceId trace);
// Closes the browse file; a failure of its last writes is reported as c025.
void closeReporting(browseStream& stream);
// Closes the browse file while another exception is on its way; a failure of the close is dropped.
void closeAfterFailure(browseStream& stream);

} // namespace cvx::compiler::browse

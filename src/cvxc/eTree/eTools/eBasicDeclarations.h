// The built-in domain declarations that the type tools compare types with (string, integer,
// the literal domains, ...). They are read through a source that the built-in scope's builder
// keeps, read fresh at every use, so a rebuilt built-in scope is seen at once; tests may install
// a small world of their own instead.
#pragma once

#include "cvxc/eTree/eTree.h"

namespace cvx::compiler::eTree::eTypeTools {

struct basicDeclarations {
  const eMemberDeclaration *stringDeclaration = nullptr, *string8Declaration = nullptr,
                           *symbolDeclaration = nullptr, *characterDeclaration = nullptr,
                           *integerDeclaration = nullptr, *unsignedDeclaration = nullptr,
                           *integerUnsignedLiteralDeclaration = nullptr, *realDeclaration = nullptr,
                           *real32Declaration = nullptr, *binaryDeclaration = nullptr,
                           *binaryNonAtomicDeclaration = nullptr, *pointerDeclaration = nullptr,
                           *handleDeclaration = nullptr, *integer64Declaration = nullptr,
                           *unsigned64Declaration = nullptr, *integerUnsigned64LiteralDeclaration = nullptr,
                           *integerNativeDeclaration = nullptr, *unsignedNativeDeclaration = nullptr,
                           *symbolStringDeclaration = nullptr, *byteDeclaration = nullptr;
  // The built-in and the global scope (declarations there get no "See also" line).
  bool (*isEmbeddedScope)(const eScope* scope) = nullptr;
};

using basicDeclarationSource = const basicDeclarations& (*)();

// Installs a source (nullptr: the built-in scope's); returns the one it replaces.
basicDeclarationSource setBasicDeclarationSource(basicDeclarationSource source);
// The declarations as the source gives them now.
const basicDeclarations& currentBasicDeclarations();

// The same domain: both are domain declarations with one information object.
bool isSameDomain(const eMemberDeclaration* a, const eMemberDeclaration* b);

} // namespace cvx::compiler::eTree::eTypeTools

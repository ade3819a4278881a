// The source of the built-in domain declarations for the type tools: the built-in scope's
// newest build unless another source is installed. The copy of the builder's declarations is
// kept until the builder changes them.
#include "cvxc/eTree/eTools/eBasicDeclarations.h"

#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"

namespace cvx::compiler::eTree::eTypeTools {
namespace {

// The newest build of the built-in scope, its declarations copied again whenever the builder
// changed them since the last read.
const basicDeclarations& builtInScopeDeclarations() {
  static thread_local basicDeclarations now;
  static thread_local std::uint64_t copied = 0;
  static thread_local bool any = false;
  // Accelerate the common case: nothing changed since the last copy.
  const std::uint64_t generation = builtIn::embeddedScopesBuilder::declarationsGeneration();
  if (any && copied == generation) return now;
  any = true;
  copied = generation;
  const builtIn::builtInDeclarations& d = builtIn::embeddedScopesBuilder::declarations();
  now.stringDeclaration = d.stringDeclaration;
  now.string8Declaration = d.string8Declaration;
  now.symbolDeclaration = d.symbolDeclaration;
  now.characterDeclaration = d.characterDeclaration;
  now.integerDeclaration = d.integerDeclaration;
  now.unsignedDeclaration = d.unsignedDeclaration;
  now.integerUnsignedLiteralDeclaration = d.integerUnsignedLiteralDeclaration;
  now.realDeclaration = d.realDeclaration;
  now.real32Declaration = d.real32Declaration;
  now.binaryDeclaration = d.binaryDeclaration;
  now.binaryNonAtomicDeclaration = d.binaryNonAtomicDeclaration;
  now.pointerDeclaration = d.pointerDeclaration;
  now.handleDeclaration = d.handleDeclaration;
  now.integer64Declaration = d.integer64Declaration;
  now.unsigned64Declaration = d.unsigned64Declaration;
  now.integerUnsigned64LiteralDeclaration = d.integerUnsigned64LiteralDeclaration;
  now.integerNativeDeclaration = d.integerNativeDeclaration;
  now.unsignedNativeDeclaration = d.unsignedNativeDeclaration;
  now.symbolStringDeclaration = d.symbolStringDeclaration;
  now.byteDeclaration = d.byteDeclaration;
  // The test never changes: set once, since assigning a function object at every read costs more
  // than the copies above.
  if (!now.isEmbeddedScope)
    now.isEmbeddedScope = [](const eScope* scope) {
      return builtIn::embeddedScopesBuilder::isEmbeddedScope(const_cast<eScope*>(scope));
    };
  return now;
}

basicDeclarationSource installed = nullptr;

} // namespace

basicDeclarationSource setBasicDeclarationSource(basicDeclarationSource source) {
  basicDeclarationSource previous = installed;
  installed = source;
  return previous;
}

const basicDeclarations& currentBasicDeclarations() {
  return installed ? installed() : builtInScopeDeclarations();
}

bool isSameDomain(const eMemberDeclaration* a, const eMemberDeclaration* b) {
  return a && b && is<eMemberDeclaration::domain>(a) && is<eMemberDeclaration::domain>(b) &&
         a->info == b->info;
}

} // namespace cvx::compiler::eTree::eTypeTools

// Which family codes which term kind, and the installed families.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eTools/eTools.h"

#include <array>

namespace cvx::compiler::Generation {

namespace {

using K = eTree::eTerm::Kind;

// Null stands for the family's own schemas. The pointers are plain shared state without locking,
// and an installed object must outlive its installation because each later request dereferences
// it.
schemaFamily* installedOperations = nullptr;
schemaFamily* installedControl = nullptr;

// The order must follow the enumerators of eTerm::Kind, which termKindName takes as numbered from
// 1: unify, the eleventh name, is kind 11 and sits at index 10. A name left out still compiles,
// but it shifts the names after it and leaves the last entry null.
constexpr std::array<const char16_t*, 36> termKindNames = {u"noterm",
                                                           u"failterm",
                                                           u"succeedterm",
                                                           u"cutterm",
                                                           u"erroneousvalue",
                                                           u"typeexpressionterm",
                                                           u"literalmatch",
                                                           u"commoncase",
                                                           u"functormatch",
                                                           u"bind",
                                                           u"unify",
                                                           u"cutscope",
                                                           u"andterm",
                                                           u"orterm",
                                                           u"notterm",
                                                           u"ifthenelseterm",
                                                           u"foreachterm",
                                                           u"hasdomainterm",
                                                           u"trapterm",
                                                           u"finallyterm",
                                                           u"location",
                                                           u"namedterm",
                                                           u"objectselectorapplication",
                                                           u"termapplication",
                                                           u"box",
                                                           u"unbox",
                                                           u"typelib",
                                                           u"factoperation",
                                                           u"childthis",
                                                           u"findalloperation",
                                                           u"tobooleanoperation",
                                                           u"constant",
                                                           u"boundnessoperation",
                                                           u"conversionoperation",
                                                           u"termreference",
                                                           u"anonymouspredicateterm"};

} // namespace

// Writes `family` only when it returns true; otherwise the caller's variable keeps its old value,
// so the result must be tested first.
bool isFamilyTermKind(K kind, schemaFamilyKind& family) {
  switch (kind) {
  case K::unify:
  case K::namedterm:
  case K::conversionoperation:
  case K::anonymouspredicateterm:
    family = schemaFamilyKind::operations;
    return true;
  case K::literalmatch:
  case K::commoncase:
  case K::functormatch:
  case K::notterm:
  case K::ifthenelseterm:
  case K::trapterm:
  case K::finallyterm:
  case K::factoperation:
  case K::findalloperation:
  case K::tobooleanoperation:
  case K::termapplication: // the calls
    family = schemaFamilyKind::control;
    return true;
  // Kinds such as bind, andterm and location end here. So does a newly added kind without a case
  // above, and the default label keeps the compiler from pointing it out.
  default:
    return false;
  }
}

// Looks the pointer up at each request, so an installation takes effect from the next call on,
// while a reference fetched earlier still denotes the former family. A family value other than
// operations counts as control.
schemaFamily& installedSchemaFamily(schemaFamilyKind family) {
  if (family == schemaFamilyKind::operations)
    return installedOperations ? *installedOperations : operationCodeSchemasFamily();
  return installedControl ? *installedControl : controlCodeSchemas();
}

// The conditional yields the chosen variable itself, so one assignment serves both families. The
// previous pointer is overwritten and not handed back.
void installSchemaFamily(schemaFamilyKind family, schemaFamily* schemas) {
  (family == schemaFamilyKind::operations ? installedOperations : installedControl) = schemas;
}

// Kinds must lie in 1 to 36: the index is not checked, and a kind of 0 would wrap round to a huge
// one. The returned view refers to a literal and stays valid for the whole run.
std::u16string_view termKindName(K kind) {
  return termKindNames[static_cast<std::size_t>(kind) - 1];
}

// Being declared noreturn, it relies on internalError never coming back; callers need no return
// value after it.
void noSchemaFor(const eTree::eTerm* term, std::u16string_view what) {
  messageMgr::internalError(eTree::eTools::_getCursor_eTerm(term), u"code schema for '", what, u"'");
}

// Reads the term's kind, so the term must not be null.
void noSchemaFor(const eTree::eTerm* term) {
  noSchemaFor(term, termKindName(static_cast<K>(term->kind)));
}

} // namespace cvx::compiler::Generation

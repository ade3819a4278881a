// The names and the field reflection of every node type and alternative, expanded from the
// model's table; each field is handed to the visitor by its type.
#include "cvxc/eTree/eTreeFields.h"

#include "cvxc/Support/treeModelMacros.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTreeFieldWalk.h"

#include <type_traits>

namespace cvx::compiler::eTree {

namespace {

// An alternative's name as the model spells it: the C++ name without the underscore that keeps
// it off a keyword (float_, typename_).
constexpr std::u16string_view spelling(std::u16string_view name) {
  // Only one underscore goes, and the result is a view into the same literal, so nothing is
  // allocated.
  return name.ends_with(u'_') ? name.substr(0, name.size() - 1) : name;
}

// One field handed over by its type.
void visitField(eFieldVisitor& v, const char* name, const eNode* node) {
  // Pointers to the various node structs convert to `eNode` and land here.
  v.child(name, node);
}
// The constraint asks for base classes, so the information classes must be complete here, not just
// declared. Argument lists are information objects too; they are shut out so that a class derived
// from the list would not match this template exactly and bypass the list's own overload.
template <class Object>
requires(std::is_base_of_v<eInfoObject, Object> &&
         !std::is_base_of_v<eTypeExpressionList, Object>) void visitField(eFieldVisitor& v, const char* name,
                                                                          Object* object) {
  v.info(name, object);
}
void visitField(eFieldVisitor& v, const char* name, eScope* scope) {
  v.scope(name, scope);
}
// The interface converts to its `eScope` base, so visitors see it as any other scope.
void visitField(eFieldVisitor& v, const char* name, eInterfaceDefinition* scope) {
  v.scope(name, scope);
}
// A substitution is an information object as well, but a plain function wins over the template
// when both match exactly.
void visitField(eFieldVisitor& v, const char* name, typeSubstitution* substitution) {
  v.substitution(name, substitution);
}
void visitField(eFieldVisitor& v, const char* name, eTypeExpressionList* list) {
  v.argumentList(name, list);
}
void visitField(eFieldVisitor& v, const char* name, eName value) {
  v.symbolText(name, value);
}
void visitField(eFieldVisitor& v, const char* name, eNameText value) {
  v.text(name, value);
}
void visitField(eFieldVisitor& v, const char* name, eText value) {
  v.text(name, value);
}
void visitField(eFieldVisitor& v, const char* name, eSymbol value) {
  // A null symbol arrives as an empty text, so the visitor cannot tell the two apart.
  v.text(name, value ? std::u16string_view(value) : std::u16string_view());
}
void visitField(eFieldVisitor& v, const char* name, const cursor& value) {
  v.cursorField(name, value);
}
void visitField(eFieldVisitor& v, const char* name, double value) {
  v.real(name, value);
}
// One field makes two calls, so equal values that differ in signedness still differ for the
// visitor. The second call has a fixed name.
void visitField(eFieldVisitor& v, const char* name, const basicTypes::compileTimeInt_ex& value) {
  v.number(name, value.value);
  v.number("isSigned", value.isSigned);
}
void visitField(eFieldVisitor& v, const char* name, const eBinary& value) {
  // The visitor learns the size alone, not the bytes.
  v.number(name, value.size);
}
// Enums and flags arrive as plain numbers. Widening to 64 bits keeps a 32-bit unsigned value
// positive: `noArity` is reported as 4294967295, not -1.
template <class Value>
requires(std::is_integral_v<Value> || std::is_enum_v<Value>) void visitField(eFieldVisitor& v,
                                                                             const char* name, Value value) {
  v.number(name, static_cast<std::int64_t>(value));
}
template <class Node> void visitField(eFieldVisitor& v, const char* name, const eList<Node>& list) {
  // An empty list still makes both calls, with size 0. Elements carry an empty name, which the
  // dumper replaces by their position.
  v.beginList(name, list.size());
  for (const auto* e : list) v.child("", e);
  v.endList();
}
// A list that may be absent (nullptr).
template <class Node> void visitField(eFieldVisitor& v, const char* name, const eList<Node>* list) {
  // An absent list is reported as a missing child, which keeps it distinct from an empty one.
  if (list)
    visitField(v, name, *list);
  else
    v.child(name, nullptr);
}

// The meta-variable's name is read from its number.
void visitFieldsByHand(const eTypeExpression::typemetavariable& n, eFieldVisitor& v) {
  // The table generates no `forEachField` for this alternative, so a field added to it has to be
  // added here by hand.
  visitField(v, "info", n.info);
  v.text("name", n.name());
  visitField(v, "number", n.number);
}

} // namespace

// The empty `u""` joined to the stringized name makes the whole literal UTF-16. The view refers to
// a literal and stays valid for the whole run.
std::u16string_view nodeTypeName(const eNode* node) {
  switch (node->ntype) {
#define CHOICE(Type, Maker, number)                                                                          \
  case nodeType::Type:                                                                                       \
    return u"" #Type;
#define ALT(Type, alternative, number, ...)
#define ALT_BY_HAND(Type, alternative, number)
#define END_CHOICE(Type)
#define RECORD(Type, spelling, number, ...)                                                                  \
  case nodeType::Type:                                                                                       \
    return u"" #Type;
#include "cvxc/eTree/eTreeModel.def"
  }
  // Reached only when the header holds a type number outside the table.
  return u"?";
}

// The outer switch picks the type, the inner one its alternative. An unknown alternative leaves
// the inner switch, breaks out of the outer one and also ends at "?".
std::u16string_view alternativeName(const eNode* node) {
  switch (node->ntype) {
#define CHOICE(Type, Maker, number) CVX_MODEL_SWITCH_ON_ALTERNATIVE(Type)
#define ALT(Type, alternative, number, ...)                                                                  \
  case Type::Kind::alternative:                                                                              \
    return spelling(u"" #alternative);
// An alternative written by hand still has an ordinary name, so it shares the generated case.
#define ALT_BY_HAND(Type, alternative, number) ALT(Type, alternative, number)
#define END_CHOICE(Type) CVX_MODEL_END_SWITCH_ON_ALTERNATIVE
// A record has no alternatives: `kind` is not looked at, and the table's name is used untrimmed.
#define RECORD(Type, name, number, ...)                                                                      \
  case nodeType::Type:                                                                                       \
    return u"" #name;
#include "cvxc/eTree/eTreeModel.def"
  }
  return u"?";
}

void visitFields(const eNode* node, eFieldVisitor& v) {
  // The lambda is compiled once per struct, so each field reaches `visitField` with its static
  // type and overload resolution picks the visitor's method.
  withAlternative(node, [&](const auto& n) {
    using Node = std::remove_cvref_t<decltype(n)>;
    // The choice must be made at compile time, because `forEachField` does not exist for the
    // meta-variable or for a bare `eNode`. The latter stands for an unknown type or alternative
    // and hands over no fields.
    if constexpr (std::is_same_v<Node, eTypeExpression::typemetavariable>)
      visitFieldsByHand(n, v);
    else if constexpr (!std::is_same_v<Node, eNode>)
      forEachField(n, [&](const char* name, const auto& value) { visitField(v, name, value); });
  });
}

} // namespace cvx::compiler::eTree

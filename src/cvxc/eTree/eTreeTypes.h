// Semantic-tree model, second share: type expressions, type names and variables, flows and
// binding states, calling conventions and the run-time type kinds.
#pragma once

#include "cvxc/eTree/eTreeCommon.h"

namespace cvx::compiler::reflection {
// The kinds of the run-time type descriptors, 1 to 25.
enum class typeKind : std::uint8_t {
  // The numbers do not group related kinds: the integral kinds are 7 and 8 but their 64-bit forms
  // 20 and 21, and functorless types are 12, 13 and 24. Test for each kind by name, since a range
  // check would leave some out or let others in.
  stringtype = 1,
  symboltype,
  string8type,
  charactertype,
  binarytype,
  pointertype,
  signedintegraltype,
  unsignedintegraltype,
  floattype,
  factdbtype,
  compoundtype,
  functorlesstype,
  alignedfunctorlesstype,
  enumerictype,
  classfactsdatabasetype,
  objectfactsdatabasetype,
  ravavearrowtype,
  othersarrowtype,
  interfacetype,
  signed64integraltype,
  unsigned64integraltype,
  handletype,
  inlinetype,
  functorlessuniontype,
  anytype
};
} // namespace cvx::compiler::reflection

namespace cvx::compiler::eTree {

enum class minOrMax : std::uint8_t { min = 1, max };
enum class eCallingConvention : std::uint8_t { cc_ravave = 1, cc_c, cc_stdcall, cc_apicall, cc_nocall };

// The record range.
struct eRange : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eRange;
  // Both bounds are terms, not numbers, so they have to be evaluated before they can be compared,
  // and nothing in the node ensures that lower is at most upper.
  const eTerm* lower;
  const eTerm* upper;
};

// The record typeattributes.
struct eTypeAttributes : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eTypeAttributes;
  minOrMax minMax;
  const eTypeExpression* baseType;
  basicTypes::unifyOperationKind unifyKind;
  // Kept apart from sizeOnStack because the two may differ, so choose by where the value is
  // stored. Both are 32-bit unsigned, so subtracting a larger one from a smaller wraps around.
  std::uint32_t sizeInMemory;
  std::uint32_t sizeOnStack;
  reflection::typeKind runtimeKind;
};

// The record name.
struct eTypeName : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eTypeName;
  eTypeNameInfo* info;
  const eScopeExprOpt* scope;
  eName name;
};

// Each alternative has an information object of its own class, so the base offers no common info
// and the kind must be known first.
struct eTypeVariable : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eTypeVariable;
  enum class Kind : std::uint8_t { name = 1, anonymous };
  struct name;
  struct anonymous;
};
struct eTypeVariable::name : eTypeVariable {
  static constexpr Kind tag = Kind::name;
  eTypeVariableInfo* info;
  eName variable;
  bool isScopeParameter; // written with a leading "@"
};
struct eTypeVariable::anonymous : eTypeVariable {
  static constexpr Kind tag = Kind::anonymous;
  eAnonymousTypeVariableInfo* info;
};

// Here ellipsis is 1 and noellipsis 2, the reverse of eEllipsis. The ellipsis form carries
// information and is made anew each time, while noellipsis is one shared node.
struct eEllipsisType : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eEllipsisType;
  enum class Kind : std::uint8_t { ellipsis = 1, noellipsis };
  struct ellipsis;
  struct noellipsis;
};
struct eEllipsisType::ellipsis : eEllipsisType {
  static constexpr Kind tag = Kind::ellipsis;
  eBaseInfo* info;
};
struct eEllipsisType::noellipsis : eEllipsisType {
  static constexpr Kind tag = Kind::noellipsis;
};

struct eFlow : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eFlow;
  enum class Kind : std::uint8_t { input = 1, output, compound };
  // Being shared, this makes input and output larger than the bare header, so each flow is a
  // separate node with its own pointer. Compare flows by kind and components, not by address.
  eBaseInfo* info;
  struct input;
  struct output;
  struct compound;
};
struct eFlow::input : eFlow {
  static constexpr Kind tag = Kind::input;
};
struct eFlow::output : eFlow {
  static constexpr Kind tag = Kind::output;
};
struct eFlow::compound : eFlow {
  static constexpr Kind tag = Kind::compound;
  const eFunctor* functor;
  // Flows nest to follow the structure of a term: a functor with two components, the first input
  // and the second output, is a compound with the list input, output. A component may again be a
  // compound.
  eList<eFlow> components;
};

// Two of the four forms have no list of flows, so code that wants a flow per argument must handle
// allin and anyflowpattern before it reads flows.
struct eFlowPattern : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eFlowPattern;
  enum class Kind : std::uint8_t { allin = 1, anyflowpattern, flowpattern, flowpatternwithellipsis };
  struct allin;
  struct anyflowpattern;
  struct flowpattern;
  struct flowpatternwithellipsis;
};
struct eFlowPattern::allin : eFlowPattern {
  static constexpr Kind tag = Kind::allin;
  cursor position;
};
struct eFlowPattern::anyflowpattern : eFlowPattern {
  static constexpr Kind tag = Kind::anyflowpattern;
  eAnyflowInfo* info;
};
struct eFlowPattern::flowpattern : eFlowPattern {
  static constexpr Kind tag = Kind::flowpattern;
  eList<eFlow> flows;
};
struct eFlowPattern::flowpatternwithellipsis : eFlowPattern {
  static constexpr Kind tag = Kind::flowpatternwithellipsis;
  // The ellipsis is told by the tag alone and is no element of the list: input, output and an
  // ellipsis give a list of 2. Reading the list without the kind would lose it.
  eList<eFlow> flows;
};

// Built like eFlow, with the same numbers for the plain and compound forms, but it is a separate
// type with its own node type, so the nodes cannot stand in for each other.
struct eBindingState : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eBindingState;
  enum class Kind : std::uint8_t { boundbs = 1, freebs, compoundbs };
  eBaseInfo* info;
  struct boundbs;
  struct freebs;
  struct compoundbs;
};
struct eBindingState::boundbs : eBindingState {
  static constexpr Kind tag = Kind::boundbs;
};
struct eBindingState::freebs : eBindingState {
  static constexpr Kind tag = Kind::freebs;
};
struct eBindingState::compoundbs : eBindingState {
  static constexpr Kind tag = Kind::compoundbs;
  const eFunctor* functor;
  eList<eBindingState> components;
};

// The numbers run from 1 to 14 in the order written. There is no shared info: typemetavariable,
// arrowtype, integraltype and floattype have one each, of four different classes, and the other
// forms have none.
struct eTypeExpression : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eTypeExpression;
  enum class Kind : std::uint8_t {
    notypeexpression = 1,
    formallynamedtype,
    typename_,
    typevariable,
    typemetavariable,
    typeapplication,
    arrowtype,
    integraltype,
    floattype,
    compoundtype,
    builtintype,
    boxtype,
    typelibtype,
    objecttype
  };
  struct notypeexpression;
  struct formallynamedtype;
  struct typename_;
  struct typevariable;
  struct typemetavariable;
  struct typeapplication;
  struct arrowtype;
  struct integraltype;
  struct floattype;
  struct compoundtype;
  struct builtintype;
  struct boxtype;
  struct typelibtype;
  struct objecttype;
};
// The one shared node for a missing type. Code that expects a type should check for this kind, as
// the pointer itself is not null.
struct eTypeExpression::notypeexpression : eTypeExpression {
  static constexpr Kind tag = Kind::notypeexpression;
};
// A wrapper around another expression. A switch on kind meets this form first, so code that wants
// the type itself has to step into type, and two equal types with different formal names are
// different nodes.
struct eTypeExpression::formallynamedtype : eTypeExpression {
  static constexpr Kind tag = Kind::formallynamedtype;
  const eTypeExpression* type;
  eNameText formalName;
};
struct eTypeExpression::typename_ : eTypeExpression {
  static constexpr Kind tag = Kind::typename_;
  const eTypeName* name;
};
struct eTypeExpression::typevariable : eTypeExpression {
  static constexpr Kind tag = Kind::typevariable;
  const eTypeVariable* variable;
};
// Made for most terms by type analysis: the name's number and the number fill the word of the
// node's header.
struct eTypeExpression::typemetavariable : eTypeExpression {
  static constexpr Kind tag = Kind::typemetavariable;
  // With a header of 2 bytes, this 2-byte number and the 4-byte one below complete the first 8
  // bytes, and the pointer makes 16. Moving info ahead of them would push it to offset 8 and the
  // node to 24 bytes, which the static_assert in eTreeMake.cpp rejects on 64-bit targets.
  std::uint16_t nameNumber; // the name's, as the meta-variable was created (metaVariableNames.h)
  std::uint32_t number;     // as the meta-variable was created
  eTypeMetaVariableInfo* info;
  // The text is not stored in the node; the factory turns it into a number, so getting the name
  // back takes a call and not a field read.
  eText name() const;
};
// Has the same name node as typename_, plus parameters. Code that looks for uses of a type name
// must cover both forms.
struct eTypeExpression::typeapplication : eTypeExpression {
  static constexpr Kind tag = Kind::typeapplication;
  const eTypeName* name;
  eList<eTypeExpression> parameters;
};
struct eTypeExpression::arrowtype : eTypeExpression {
  static constexpr Kind tag = Kind::arrowtype;
  eArrowTypeInfo* info;
  // A pointer to a non-const list, unlike the eList values elsewhere, so the arguments can be
  // changed through a const node and are shared by copies of it.
  eTypeExpressionList* arguments;
  const eEllipsisType* ellipsis;
  const eTypeExpression* returnType; // notypeexpression for a predicate
  const eFlowPattern* flowPattern;
};
struct eTypeExpression::integraltype : eTypeExpression {
  static constexpr Kind tag = Kind::integraltype;
  eIntegralTypeInfo* info;
  // Absence is a null pointer here, not a special node as with noterm or notypeexpression, so
  // check it before following it.
  const eTypeName* base; // nullptr: none
  const eRange* range;
  const eTerm* sizeInBits;
};
struct eTypeExpression::floattype : eTypeExpression {
  static constexpr Kind tag = Kind::floattype;
  eFloatTypeInfo* info;
  const eTypeName* base; // nullptr: none
  const eRange* range;
  const eTerm* digits;
};
struct eTypeExpression::compoundtype : eTypeExpression {
  static constexpr Kind tag = Kind::compoundtype;
  // The element type allows any member declaration, so the restriction to functors is kept by
  // whoever builds the list and not by the compiler.
  eList<eMemberDeclaration> functors; // each a functor member
  const eTerm* alignment;             // noterm: the default alignment
};
struct eTypeExpression::builtintype : eTypeExpression {
  static constexpr Kind tag = Kind::builtintype;
  const eTypeAttributes* attributes;
};
struct eTypeExpression::boxtype : eTypeExpression {
  static constexpr Kind tag = Kind::boxtype;
  const eTypeExpression* type;
};
struct eTypeExpression::typelibtype : eTypeExpression {
  static constexpr Kind tag = Kind::typelibtype;
  const eTypeExpression* type;
};
struct eTypeExpression::objecttype : eTypeExpression {
  static constexpr Kind tag = Kind::objecttype;
  // Not const, so the scope can still be changed after the type has been made, without replacing
  // the node.
  eScope* scope;
  eList<eTypeExpression> parameters;
};

} // namespace cvx::compiler::eTree

// Semantic-tree model, first share: scope references, namespaces, scope sections, member
// declarations and clauses. Each choice type lists its alternatives with their numbers, which
// every pass switches on; a record has kind 0.
#pragma once

#include "cvxc/eTree/eTreeCommon.h"

namespace cvx::compiler::eTree {

// The base holds the node type and the list of kinds; each alternative is a derived struct whose
// tag the factory copies into the node's kind. Read kind first and cast to the alternative with
// that tag; the base itself has no field to show which one it is. Kinds start at 1, which leaves 0
// for the records, as allocNode writes 0 for a type without a tag. A new alternative needs a
// number, a forward declaration and a struct with the matching tag.
struct classKind : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::classKind;
  enum class Kind : std::uint8_t { moduleclass = 1, objectclass };
  struct moduleclass;
  struct objectclass;
};
// Adds nothing to the node header, so makeNode returns one static node for each use. Giving it a
// field would turn it into a separate region node per call.
struct classKind::moduleclass : classKind {
  static constexpr Kind tag = Kind::moduleclass;
};
struct classKind::objectclass : classKind {
  static constexpr Kind tag = Kind::objectclass;
  // The target is not const, so the definition can be changed through a const tree node, and each
  // node holding this pointer sees the change.
  eInterfaceDefinition* construction;
};

// An optional scope is told by its kind, not by a null pointer: noscope is a real, shared node, so
// test for it before casting to scope and reading expr.
struct eScopeExprOpt : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eScopeExprOpt;
  enum class Kind : std::uint8_t { noscope = 1, scope };
  struct noscope;
  struct scope;
};
struct eScopeExprOpt::noscope : eScopeExprOpt {
  static constexpr Kind tag = Kind::noscope;
};
struct eScopeExprOpt::scope : eScopeExprOpt {
  static constexpr Kind tag = Kind::scope;
  const eScopeExpr* expr;
};

// The record scopeapplication.
struct eScopeExpr : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eScopeExpr;
  // remake copies this pointer and not the object behind it, so a node and its remade copy share
  // one information object.
  eScopeInfo* info;
  eList<eNamespaceName> namespacePath; // outermost first; empty when none is written
  eName name;
  eList<eTypeExpression> parameters;
};

// The record namespacename.
struct eNamespaceName : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eNamespaceName;
  cursor position;
  eName name;
};

// The two alternatives have the same fields and differ in tag alone. The shared fields make the
// node larger than its header, so each one is allocated in a region although neither alternative
// adds a field.
struct ePredicatesOrPropertiesFrom : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::ePredicatesOrPropertiesFrom;
  enum class Kind : std::uint8_t { predicatesfrom = 1, propertiesfrom };
  const eScopeExpr* scope;
  eList<ePredicateResolution> resolutions;
  struct predicatesfrom;
  struct propertiesfrom;
};
struct ePredicatesOrPropertiesFrom::predicatesfrom : ePredicatesOrPropertiesFrom {
  static constexpr Kind tag = Kind::predicatesfrom;
};
struct ePredicatesOrPropertiesFrom::propertiesfrom : ePredicatesOrPropertiesFrom {
  static constexpr Kind tag = Kind::propertiesfrom;
};

// The record predicateresolution.
struct ePredicateResolution : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::ePredicateResolution;
  eBaseInfo* info;
  eName name;
  // Absence has two levels here: the nopredicateresolutionproperties node when there are no
  // properties at all, and noArity inside the properties when just the arity is left out.
  const ePredicateResolutionProperties* properties;
};

// The numbers run opposite to eEllipsisType::Kind: here 1 is noellipsis, there 1 is ellipsis.
// Casting one to the other would swap the meaning, so convert by name.
enum class eEllipsis : std::uint8_t { noellipsis = 1, ellipsis };

struct ePredicateResolutionProperties : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::ePredicateResolutionProperties;
  enum class Kind : std::uint8_t { nopredicateresolutionproperties = 1, predicateresolutionproperties };
  struct nopredicateresolutionproperties;
  struct predicateresolutionproperties;
};
struct ePredicateResolutionProperties::nopredicateresolutionproperties : ePredicateResolutionProperties {
  static constexpr Kind tag = Kind::nopredicateresolutionproperties;
};
struct ePredicateResolutionProperties::predicateresolutionproperties : ePredicateResolutionProperties {
  static constexpr Kind tag = Kind::predicateresolutionproperties;
  basicTypes::predicateOrFunction predicateOrFunction;
  // Compare with noArity before using this as a count, since the marker shares the unsigned range
  // with real arities.
  std::uint32_t arity; // noArity when not written
  eEllipsis ellipsis;
};

// The base has no shared fields. Even predicate, which four of the five alternatives have, must be
// read through the concrete alternative, and interfaceresolution has none.
struct eResolution : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eResolution;
  enum class Kind : std::uint8_t {
    interfaceresolution = 1,
    externalpredicateresolution,
    externalfrompredicateresolution,
    fromscopepredicateresolution,
    renamepredicateresolution
  };
  struct interfaceresolution;
  struct externalpredicateresolution;
  struct externalfrompredicateresolution;
  struct fromscopepredicateresolution;
  struct renamepredicateresolution;
};
struct eResolution::interfaceresolution : eResolution {
  static constexpr Kind tag = Kind::interfaceresolution;
  const eScopeExpr* interface;
  const eScopeExpr* from;
};
struct eResolution::externalpredicateresolution : eResolution {
  static constexpr Kind tag = Kind::externalpredicateresolution;
  const ePredicateResolution* predicate;
};
struct eResolution::externalfrompredicateresolution : eResolution {
  static constexpr Kind tag = Kind::externalfrompredicateresolution;
  const ePredicateResolution* predicate;
  const eTerm* library;
};
struct eResolution::fromscopepredicateresolution : eResolution {
  static constexpr Kind tag = Kind::fromscopepredicateresolution;
  const ePredicateResolution* predicate;
  const eScopeExpr* from;
};
struct eResolution::renamepredicateresolution : eResolution {
  static constexpr Kind tag = Kind::renamepredicateresolution;
  const ePredicateResolution* predicate;
  const eScopeExpr* from;
  // A plain symbol without text, unlike the eName in predicate, which pairs a symbol with text in
  // a region. A rename thus carries two names, this one and the one in predicate.
  eSymbol originalName;
};

// Both alternatives begin with a position and end with an object term, but these are separate
// fields of each struct, so code reading them through the base needs a switch on kind.
struct eDelegation : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eDelegation;
  enum class Kind : std::uint8_t { interfacedelegation = 1, predicatedelegation };
  struct interfacedelegation;
  struct predicatedelegation;
};
struct eDelegation::interfacedelegation : eDelegation {
  static constexpr Kind tag = Kind::interfacedelegation;
  cursor position;
  const eScopeExpr* interface;
  const eTerm* object;
};
struct eDelegation::predicatedelegation : eDelegation {
  static constexpr Kind tag = Kind::predicatedelegation;
  cursor position;
  const ePredicateResolution* predicate;
  const eTerm* object;
};

// The record membername.
struct eMemberName : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eMemberName;
  eName name;
};

enum class eMemberKind : std::uint8_t { classmember = 1, objectmember };

// The two fields in the base come first in layout order and therefore first in the values given to
// makeNode. They also make alternatives such as constant, which add no field, larger than the
// header, so each declaration is its own node.
struct eMemberDeclaration : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eMemberDeclaration;
  enum class Kind : std::uint8_t {
    constant = 1,
    predicate,
    constructor,
    fact,
    factvariable,
    functor,
    domain,
    reservedterm,
    property
  };
  // Every alternative's first field: the member information (its class follows the
  // alternative: eConstantInfo, ePredicateInfo, eFactInfo, eFunctorInfo, eDomainInfo, ...).
  eMemberInfo* info;
  // A node rather than a bare eName, so the symbol and text are two steps away, through
  // name->name.
  const eMemberName* name;
  struct constant;
  struct predicate;
  struct constructor;
  struct fact;
  struct factvariable;
  struct functor;
  struct domain;
  struct reservedterm;
  struct property;
};
struct eMemberDeclaration::constant : eMemberDeclaration {
  static constexpr Kind tag = Kind::constant;
};
struct eMemberDeclaration::predicate : eMemberDeclaration {
  static constexpr Kind tag = Kind::predicate;
  // Found in predicate, fact, factvariable and property. The other five alternatives have no such
  // field, so a check for class or object members must look at kind first.
  eMemberKind memberKind;
  const eTerm* linkName; // noterm when none
};
struct eMemberDeclaration::constructor : eMemberDeclaration {
  static constexpr Kind tag = Kind::constructor;
  const eTerm* linkName;
};
struct eMemberDeclaration::fact : eMemberDeclaration {
  static constexpr Kind tag = Kind::fact;
  eMemberKind memberKind;
};
struct eMemberDeclaration::factvariable : eMemberDeclaration {
  static constexpr Kind tag = Kind::factvariable;
  eMemberKind memberKind;
};
struct eMemberDeclaration::functor : eMemberDeclaration {
  static constexpr Kind tag = Kind::functor;
};
struct eMemberDeclaration::domain : eMemberDeclaration {
  static constexpr Kind tag = Kind::domain;
  eList<eTypeVariable> parameters;
};
struct eMemberDeclaration::reservedterm : eMemberDeclaration {
  static constexpr Kind tag = Kind::reservedterm;
};
struct eMemberDeclaration::property : eMemberDeclaration {
  static constexpr Kind tag = Kind::property;
  eMemberKind memberKind;
};

// The record clause.
struct eClause : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eClause;
  // Belongs to the clause as a whole; the name node below has an information object of its own, of
  // another class.
  eClauseInfo* info;
  const eClauseName* name;
  eList<eTerm> arguments;
  // A missing result is a noterm node, so test its kind; a null test would take a predicate clause
  // for a function clause.
  const eTerm* result; // noterm for a predicate clause
  const eTerm* body;
};

// The record clausename.
struct eClauseName : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eClauseName;
  eBaseInfo* info;
  eName name;
};

// A clause family: the clauses of one predicate in source order.
using eClauseFamily = eList<eClause>;

} // namespace cvx::compiler::eTree

// Semantic-tree model, last share: terms, selectors and functors, literals, matches, locations,
// fact operations and the records of the later phases (argument-library descriptors, declarations
// under a substitution, member instances).
#pragma once

#include "cvxc/eTree/eTreeCommon.h"

namespace cvx::compiler::eTree {

// These numbers go into the operation field of eTerm::factoperation, not into a node's kind. All
// six operations share that one term alternative, so a pass that switches on the term kind needs a
// second switch on this value.
enum class eFactOperationKind : std::uint8_t {
  assertiona = 1,
  assertionz,
  factcall,
  retraction,
  retractionall,
  checkerroneous
};

// The record selector.
struct eSelector : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eSelector;
  eNamedTermInfo* info;
  eName name;
};

// The record functor.
struct eFunctor : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eFunctor;
  eNamedTermInfo* info;
  eName name;
};

// The shared info makes every location larger than the node header, so even anonymous and
// ellipsis, which add no field, get a node of their own with their own information pointer.
struct eLocation : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eLocation;
  enum class Kind : std::uint8_t {
    anonymous = 1,
    ellipsis,
    variablename,
    functorcomponent,
    argument,
    resultlocation
  };
  eVariableInfo* info; // every location's first field
  struct anonymous;
  struct ellipsis;
  struct variablename;
  struct functorcomponent;
  struct argument;
  struct resultlocation;
};
struct eLocation::anonymous : eLocation {
  static constexpr Kind tag = Kind::anonymous;
};
struct eLocation::ellipsis : eLocation {
  static constexpr Kind tag = Kind::ellipsis;
};
struct eLocation::variablename : eLocation {
  static constexpr Kind tag = Kind::variablename;
  eName name;
};
struct eLocation::functorcomponent : eLocation {
  static constexpr Kind tag = Kind::functorcomponent;
  // Locations nest from the inside out: the node at hand is the deepest component and parent leads
  // outwards. A component of a component of variable X is a functorcomponent whose parent is a
  // functorcomponent whose parent is the variablename X. Follow parent until the kind is no longer
  // functorcomponent to reach the root.
  const eLocation* parent;
  const eFunctor* functor;
  std::uint32_t index;
};
struct eLocation::argument : eLocation {
  static constexpr Kind tag = Kind::argument;
  // Signed, unlike the index of functorcomponent. Comparing the two directly converts this one to
  // unsigned, so that -1 would become 4294967295.
  std::int32_t index;
};
struct eLocation::resultlocation : eLocation {
  static constexpr Kind tag = Kind::resultlocation;
};

// A block of bytes held in region memory.
struct eBinary {
  // The struct is not a node and has no header to switch on. Copying it copies the pointer, so
  // both copies refer to the same bytes and are valid as long as that region is. The defaults,
  // null and size 0, describe an empty block.
  const std::uint8_t* bytes = nullptr;
  std::uint32_t size = 0;
};

// Literals are not all leaves: predicate can hold an object term and binary holds a list of terms,
// so a walk over terms has to enter literals as well.
struct eLiteral : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eLiteral;
  enum class Kind : std::uint8_t { predicate = 1, integral, float_, character, string, binary, nativebinary };
  struct predicate;
  struct integral;
  // The underscore is there because float is a keyword; the tag is spelled the same way.
  struct float_;
  struct character;
  struct string;
  struct binary;
  struct nativebinary;
};
struct eLiteral::predicate : eLiteral {
  static constexpr Kind tag = Kind::predicate;
  // Test for the noterm kind before treating this as an object; the pointer leads to a node in
  // either case.
  const eTerm* object; // noterm when none
  const eSelector* selector;
};
struct eLiteral::integral : eLiteral {
  static constexpr Kind tag = Kind::integral;
  basicTypes::compileTimeInt_ex value;
};
struct eLiteral::float_ : eLiteral {
  static constexpr Kind tag = Kind::float_;
  // When comparing literals, note that a NaN is unequal to itself and that 0.0 equals -0.0 under
  // ==, though their bits differ.
  double value;
};
struct eLiteral::character : eLiteral {
  static constexpr Kind tag = Kind::character;
  // Holds one UTF-16 code unit. A character above U+FFFF takes two units, as U+1F600 takes D83D
  // and DE00, and does not fit.
  char16_t value;
};
struct eLiteral::string : eLiteral {
  static constexpr Kind tag = Kind::string;
  eText value;
};
struct eLiteral::binary : eLiteral {
  static constexpr Kind tag = Kind::binary;
  // Each byte is a term still to be evaluated, so the list gives a number of terms and not
  // finished data. The nativebinary alternative holds raw bytes instead.
  eList<eTerm> bytes;
};
struct eLiteral::nativebinary : eLiteral {
  static constexpr Kind tag = Kind::nativebinary;
  eBinary value;
};

// A test against one literal or one functor, without the value being tested; in a commoncase that
// value stands once in the term and serves all its cases.
struct eMatch : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eMatch;
  enum class Kind : std::uint8_t { matchliteral = 1, matchfunctor };
  struct matchliteral;
  struct matchfunctor;
};
struct eMatch::matchliteral : eMatch {
  static constexpr Kind tag = Kind::matchliteral;
  const eLiteral* literal;
};
struct eMatch::matchfunctor : eMatch {
  static constexpr Kind tag = Kind::matchfunctor;
  const eFunctor* functor;
};

// The record casematch.
struct eCaseMatch : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eCaseMatch;
  const eMatch* match;
  const eTerm* branch;
};

// As with the other optional nodes, absence is the shared nolocation node and is found by kind,
// not by a null pointer.
struct eFactLocation : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eFactLocation;
  enum class Kind : std::uint8_t { nolocation = 1, location };
  struct nolocation;
  struct location;
};
struct eFactLocation::nolocation : eFactLocation {
  static constexpr Kind tag = Kind::nolocation;
};
struct eFactLocation::location : eFactLocation {
  static constexpr Kind tag = Kind::location;
  const eLocation* where;
};

// The base has no info field because the information class differs between alternatives and noterm
// has none. Code must therefore switch on kind before it can reach the information of a term. The
// numbers run from 1 to 36 in the order written, so inserting a name in the middle renumbers all
// that follow; add at the end to keep the existing numbers.
struct eTerm : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eTerm;
  enum class Kind : std::uint8_t {
    noterm = 1,
    failterm,
    succeedterm,
    cutterm,
    erroneousvalue,
    typeexpressionterm,
    literalmatch,
    commoncase,
    functormatch,
    bind,
    unify,
    cutscope,
    andterm,
    orterm,
    notterm,
    ifthenelseterm,
    foreachterm,
    hasdomainterm,
    trapterm,
    finallyterm,
    location,
    namedterm,
    objectselectorapplication,
    termapplication,
    box,
    unbox,
    typelib,
    factoperation,
    childthis,
    findalloperation,
    tobooleanoperation,
    constant,
    boundnessoperation,
    conversionoperation,
    termreference,
    anonymouspredicateterm
  };
  struct noterm;
  struct failterm;
  struct succeedterm;
  struct cutterm;
  struct erroneousvalue;
  struct typeexpressionterm;
  struct literalmatch;
  struct commoncase;
  struct functormatch;
  struct bind;
  struct unify;
  struct cutscope;
  struct andterm;
  struct orterm;
  struct notterm;
  struct ifthenelseterm;
  struct foreachterm;
  struct hasdomainterm;
  struct trapterm;
  struct finallyterm;
  struct location;
  struct namedterm;
  struct objectselectorapplication;
  struct termapplication;
  struct box;
  struct unbox;
  struct typelib;
  struct factoperation;
  struct childthis;
  struct findalloperation;
  struct tobooleanoperation;
  struct constant;
  struct boundnessoperation;
  struct conversionoperation;
  struct termreference;
  struct anonymouspredicateterm;
};

// Every term but noterm carries an information object first; its class depends on the
// alternative, and each alternative's `info` has that class.
struct eTerm::noterm : eTerm {
  static constexpr Kind tag = Kind::noterm;
};
struct eTerm::failterm : eTerm {
  static constexpr Kind tag = Kind::failterm;
  eBaseTermInfo* info;
};
struct eTerm::succeedterm : eTerm {
  static constexpr Kind tag = Kind::succeedterm;
  eSucceedTermInfo* info;
};
struct eTerm::cutterm : eTerm {
  static constexpr Kind tag = Kind::cutterm;
  eBaseTermInfo* info;
};
struct eTerm::erroneousvalue : eTerm {
  static constexpr Kind tag = Kind::erroneousvalue;
  eBaseInfo* info;
};
struct eTerm::typeexpressionterm : eTerm {
  static constexpr Kind tag = Kind::typeexpressionterm;
  eBaseInfo* info;
  const eTypeExpression* type;
};
// The matched side is a location and not a term, so a value has to have a location before it can
// be tested this way. The general form with a term on each side is unify.
struct eTerm::literalmatch : eTerm {
  static constexpr Kind tag = Kind::literalmatch;
  eUnifyTermInfo* info;
  const eLocation* matched;
  const eLiteral* literal;
};
// One value is compared with a list of cases, each pairing a match with its branch, and otherwise
// is kept apart from the list. A pass that visits only the cases would miss that last branch.
struct eTerm::commoncase : eTerm {
  static constexpr Kind tag = Kind::commoncase;
  eBaseInfo* info;
  const eLocation* value;
  eList<eCaseMatch> cases;
  const eTerm* otherwise;
};
struct eTerm::functormatch : eTerm {
  static constexpr Kind tag = Kind::functormatch;
  eUnifyTermInfo* info;
  const eLocation* matched;
  const eFunctor* functor;
};
// The target is a location and the source a term, unlike unify, whose two sides are both terms;
// the two fields cannot be exchanged.
struct eTerm::bind : eTerm {
  static constexpr Kind tag = Kind::bind;
  eBaseInfo* info;
  const eLocation* where;
  const eTerm* value;
};
struct eTerm::unify : eTerm {
  static constexpr Kind tag = Kind::unify;
  eUnifyTermInfo* info;
  const eTerm* left;
  const eTerm* right;
};
struct eTerm::cutscope : eTerm {
  static constexpr Kind tag = Kind::cutscope;
  eFormulaInfo* info;
  const eTerm* goal;
};
// The information pointer and two operands have the same types and order as in orterm. makeNode
// assigns its values by position, so swapping left and right compiles without complaint and
// reverses the operands.
struct eTerm::andterm : eTerm {
  static constexpr Kind tag = Kind::andterm;
  eFormulaInfo* info;
  const eTerm* left;
  const eTerm* right;
};
struct eTerm::orterm : eTerm {
  static constexpr Kind tag = Kind::orterm;
  eFormulaInfo* info;
  const eTerm* left;
  const eTerm* right;
};
struct eTerm::notterm : eTerm {
  static constexpr Kind tag = Kind::notterm;
  eFormulaInfo* info;
  const eTerm* goal;
};
// All three parts are terms of the same type, so their order in a positional makeNode call is
// checked by nothing but the reader.
struct eTerm::ifthenelseterm : eTerm {
  static constexpr Kind tag = Kind::ifthenelseterm;
  eFormulaInfo* info;
  const eTerm* condition;
  const eTerm* thenPart;
  const eTerm* elsePart;
};
struct eTerm::foreachterm : eTerm {
  static constexpr Kind tag = Kind::foreachterm;
  eFormulaInfo* info;
  const eTerm* generator;
  const eTerm* body;
};
struct eTerm::hasdomainterm : eTerm {
  static constexpr Kind tag = Kind::hasdomainterm;
  eFormulaInfo* info;
  const eTypeExpression* type;
  const eTerm* term;
};
struct eTerm::trapterm : eTerm {
  static constexpr Kind tag = Kind::trapterm;
  eFormulaInfo* info;
  const eTerm* goal;
  // A location rather than a term. A pass that collects or renames variables must visit it in
  // addition to the two terms.
  const eLocation* error;
  const eTerm* handler;
};
struct eTerm::finallyterm : eTerm {
  static constexpr Kind tag = Kind::finallyterm;
  eFormulaInfo* info;
  const eTerm* goal;
  const eTerm* always;
};
struct eTerm::location : eTerm {
  static constexpr Kind tag = Kind::location;
  eTermInfo* info;
  const eLocation* where;
};
struct eTerm::namedterm : eTerm {
  static constexpr Kind tag = Kind::namedterm;
  eTermInfo* info;
  // Written as an optional scope node, so unwrap it by kind: noscope has no expr to read.
  const eScopeExprOpt* scope;
  const eSelector* selector;
};
// Differs from namedterm in what qualifies the selector: a term computed by the program here, an
// optional scope there.
struct eTerm::objectselectorapplication : eTerm {
  static constexpr Kind tag = Kind::objectselectorapplication;
  eTermInfo* info;
  const eTerm* object;
  const eSelector* selector;
};
struct eTerm::termapplication : eTerm {
  static constexpr Kind tag = Kind::termapplication;
  eApplicationInfo* info;
  // The applied part is itself a term, so it must be visited like the arguments and may be more
  // than a plain name.
  const eTerm* applied;
  eList<eTerm> arguments;
};
struct eTerm::box : eTerm {
  static constexpr Kind tag = Kind::box;
  eTermInfo* info;
  const eTerm* value;
};
struct eTerm::unbox : eTerm {
  static constexpr Kind tag = Kind::unbox;
  eTermInfo* info;
  const eTerm* value;
};
struct eTerm::typelib : eTerm {
  static constexpr Kind tag = Kind::typelib;
  eTermInfo* info;
  const eTypeName* name;
  // The parameters are terms of their own and can hold further typelib terms, so handling of this
  // alternative has to recurse.
  eList<eTerm> parameterLibraries;
};
// The fields are the same for all six operations; which operation it is appears only in the last
// field, so read that before giving the others a meaning.
struct eTerm::factoperation : eTerm {
  static constexpr Kind tag = Kind::factoperation;
  eTermInfo* info;
  const eTerm* fact;
  const eFactLocation* result;
  const eTerm* second;
  eFactOperationKind operation;
};
struct eTerm::childthis : eTerm {
  static constexpr Kind tag = Kind::childthis;
  eTermInfo* info;
  const eLocation* where;
};
struct eTerm::findalloperation : eTerm {
  static constexpr Kind tag = Kind::findalloperation;
  eTermInfo* info;
  const eTerm* collected;
  const eTerm* goal;
};
struct eTerm::tobooleanoperation : eTerm {
  static constexpr Kind tag = Kind::tobooleanoperation;
  eTermInfo* info;
  const eTerm* goal;
};
struct eTerm::constant : eTerm {
  static constexpr Kind tag = Kind::constant;
  eTermInfo* info;
  const eLiteral* literal;
};
struct eTerm::boundnessoperation : eTerm {
  static constexpr Kind tag = Kind::boundnessoperation;
  eBoundnessInfo* info;
  // The variable is named directly here and not through an eLocation. A pass that finds variables
  // by visiting locations does not meet this one and needs a case of its own for it.
  eVariableInfo* variable;
  eName name;
};
struct eTerm::conversionoperation : eTerm {
  static constexpr Kind tag = Kind::conversionoperation;
  eConversionInfo* info;
  const eTypeExpression* type;
  const eTerm* term;
};
// Has no child nodes: a walk over the fields ends here, and anything more about the term has to
// come from the information object.
struct eTerm::termreference : eTerm {
  static constexpr Kind tag = Kind::termreference;
  eTermReferenceInfo* info;
};
struct eTerm::anonymouspredicateterm : eTerm {
  static constexpr Kind tag = Kind::anonymouspredicateterm;
  eAnonymousPredicateTermInfo* info;
  // Null and an empty list differ: null means no list was written, while a pointer to a list with
  // count 0 means one was written without arguments. Check the pointer first, then the count, and
  // keep the difference when copying.
  const eList<eTerm>* arguments; // nullptr: no argument list written (none)
  const eTerm* result;           // noterm for a predicate
  const eTerm* body;
};

// A tree in itself: constructlib holds a list of further descriptors, while self, argn and
// typelibrary are its leaves.
struct eArgumentLibraryDescriptor : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::eArgumentLibraryDescriptor;
  enum class Kind : std::uint8_t { self = 1, argn, typelibrary, constructlib };
  struct self;
  struct argn;
  struct typelibrary;
  struct constructlib;
};
struct eArgumentLibraryDescriptor::self : eArgumentLibraryDescriptor {
  static constexpr Kind tag = Kind::self;
};
struct eArgumentLibraryDescriptor::argn : eArgumentLibraryDescriptor {
  static constexpr Kind tag = Kind::argn;
  std::uint32_t index;
};
struct eArgumentLibraryDescriptor::typelibrary : eArgumentLibraryDescriptor {
  static constexpr Kind tag = Kind::typelibrary;
  eDomainInfo* domain;
};
struct eArgumentLibraryDescriptor::constructlib : eArgumentLibraryDescriptor {
  static constexpr Kind tag = Kind::constructlib;
  eDomainInfo* domain;
  // Descriptors nest here to any depth. A library built from argument 2 and a fixed domain, for
  // example, is a constructlib with an argn and a typelibrary as parameters.
  eList<eArgumentLibraryDescriptor> parameters;
};

// The record declsubst.
struct declSubst : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::declSubst;
  // The declaration is const and stays as declared; the substitution is kept beside it, so a
  // reader needs both fields to get at the substituted types.
  const eMemberDeclaration* declaration;
  typeSubstitution* substitution;
};

// The record memberandtypeinstance.
struct memberAndTypeInstance : eNode {
  static constexpr nodeType nodeTypeTag = nodeType::memberAndTypeInstance;
  const eMemberDeclaration* declaration;
  const eTypeExpression* type;
  eList<eTypeExpression> parameters;
  // A pointer to a non-const object, so nodes that hold the same substitution all see a change
  // made through one of them.
  typeSubstitution* substitution;
};

} // namespace cvx::compiler::eTree

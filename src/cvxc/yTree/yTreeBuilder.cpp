// The builder operations that make exactly one node from their arguments, and the shared
// constant nodes of the field-less alternatives. The normalising and checking operations are in
// yTreeBuilderNormalise.cpp.
#include "cvxc/yTree/yTreeBuilder.h"

#include "platform/committedPages.h"

#include <cstring>

namespace cvx::compiler {

using namespace yTree;

namespace {
// One shared node per field-less alternative; readers compare kinds, never addresses. They live
// in a block of the tree space of their own (references reach only the space), made on first use
// and kept for the process.
struct sharedNodes {
  // The inner braces set the kind, the only content these nodes have. Each member is aligned to
  // the tree space unit, the same alignment that name and variable nodes are allocated with, so
  // pointers to shared and built nodes can be treated alike. A field-less alternative added to the
  // tree gets a member here and an operation that returns its address.
  alignas(treeSpace::unit) yScopeExprOpt::noscopeexpr noScopeExpr{{yScopeExprOpt::Kind::noscopeexpr}};
  alignas(treeSpace::unit) ySectionName::nonesectionname noneSectionName{
      {ySectionName::Kind::nonesectionname}};
  alignas(treeSpace::unit) ySectionQualifier::nosectionqualifier noSectionQualifier{
      {ySectionQualifier::Kind::nosectionqualifier}};
  alignas(treeSpace::unit) yReturnValue::formula formulaReturn{{yReturnValue::Kind::formula}};
  alignas(treeSpace::unit) yParameterName::noneparametername noneParameterName{
      {yParameterName::Kind::noneparametername}};
  alignas(treeSpace::unit) yModeWithCursor::defaultmode defaultMode{{yModeWithCursor::Kind::defaultmode}};
  alignas(treeSpace::unit) yCallingConvention::defaultcallingconvention defaultConvention{
      {yCallingConvention::Kind::defaultcallingconvention}};
  alignas(treeSpace::unit) yListFlowTail::nonelistflow noneListFlow{{yListFlowTail::Kind::nonelistflow}};
  alignas(treeSpace::unit) yEndClause::unknown unknownEnd{{yEndClause::Kind::unknown}};
  alignas(treeSpace::unit) yTerm::noterm noTerm{{yTerm::Kind::noterm}};
  alignas(treeSpace::unit) yTypeExpression::nonetypeexpression noneTypeExpression{
      {yTypeExpression::Kind::nonetypeexpression}};
  alignas(treeSpace::unit) yRange::nonerange noneRange{{yRange::Kind::nonerange}};
  alignas(treeSpace::unit) yPredicateResolutionProperties::nopredicateresolutionproperties
      noResolutionProperties{{yPredicateResolutionProperties::Kind::nopredicateresolutionproperties}};
  alignas(treeSpace::unit) yResolveArity::noarity noArity{{yResolveArity::Kind::noarity}};
  alignas(treeSpace::unit) yEllipsis::noellipsis noEllipsis{{yEllipsis::Kind::noellipsis}};
};
// The initialisation of the static local runs once, even when several threads ask first at the
// same moment. One page is requested, so the whole struct has to fit in it. The new expression
// needs no arguments, as the member initialisers fill in the kinds. Nothing releases the block, so
// the returned addresses stay valid in trees of any age.
const sharedNodes& shared() {
  static const sharedNodes* nodes = ::new (takeTreeSpaceBlock(platform::pageSize())) sharedNodes;
  return *nodes;
}
} // namespace

// Copies the text into builder memory and returns a view of the copy, so the caller may reuse its
// buffer afterwards. Sizes are in bytes while lengths are in UTF-16 units: a text of 5 units takes
// 10 bytes. No terminator is stored; the length travels in the view.
yText yTreeBuilder::copyTextInGeneral(std::u16string_view text) {
  const std::size_t bytes = text.size() * sizeof(char16_t);
  auto* memory = static_cast<char16_t*>(allocateText(bytes, yTree::treeSpace::unit));
  yTree::copyUnits(memory, text);
  // The view must be built on memory and not on text, or the node would refer to the caller's
  // buffer.
  return yText(std::u16string_view(memory, text.size()));
}

// Finds or makes the stored spelling for a name that is not written like its symbol. Units already
// at hand are returned first, so several nodes may share one copy and nobody may write to it.
const yNameUnits* yTreeBuilder::ownUnitsMadeOrReused(Symbol symbol, std::u16string_view text) {
  if (const yNameUnits* reused = reusableOwnUnits(symbol, text)) return reused;
  // The slot is taken by reference because it is replaced below. It remembers one spelling: if a
  // name is written Foo and then FOO, the second replaces the first in the slot, while nodes made
  // earlier keep their pointer to the first units.
  recentOwnUnits& recent = recentOwnSlot(symbol);
  // The size depends on the length of the text, so yNameUnits works it out, and construct then
  // builds the object in that memory.
  void* memory = allocateText(yNameUnits::bytesFor(text.size()), alignof(yNameUnits));
  // Symbol and units are stored together, so the slot tells which symbol its units belong to.
  recent = {symbol, yNameUnits::construct(memory, text)};
  return recent.units;
}

// --- Units and directives -------------------------------------------------------------------------

const ySyntaxTree* yTreeBuilder::mk_SyntaxTree(const cursor& c, yList<yUnit> units) {
  // makeRecord serves node types that have a single form, such as this one; make serves one
  // alternative of a type that has several, and names that alternative.
  return makeRecord<ySyntaxTree>(c, units);
}
// The unit keeps a cursor of its own, which is the one reported for it, since several directives
// below have none.
const yUnit* yTreeBuilder::mk_DirectiveUnit(const cursor& c, const yCompilerDirective* directive) {
  return make<yUnit::directiveoutsidescope>(c, directive);
}
// No cursor is taken: the position of an include is that of its file term, so the term should be
// one that has a position.
const yCompilerDirective* yTreeBuilder::mk_IncludeCompilerDirective(const yTerm* file) {
  return make<yCompilerDirective::directiveinclude>(file);
}
// The file is kept apart from the alternatives because it alone gives the directive its position.
const yCompilerDirective* yTreeBuilder::mk_RequireCompilerDirective(const yTerm* file,
                                                                    yList<yTerm> alternatives) {
  return make<yCompilerDirective::directiverequire>(file, alternatives);
}
const yCompilerDirective* yTreeBuilder::mk_ErrorCompilerDirective(const yTerm* text) {
  return make<yCompilerDirective::directiveerror>(text);
}
const yCompilerDirective* yTreeBuilder::mk_MessageCompilerDirective(const yTerm* text) {
  return make<yCompilerDirective::directivemessage>(text);
}
const yCompilerDirective* yTreeBuilder::mk_ExportCompilerDirective(const cursor& c,
                                                                   yList<yScopeExpr> scopes) {
  return make<yCompilerDirective::directiveexport>(c, scopes);
}
const yCompilerDirective*
yTreeBuilder::mk_ExternallyCompilerDirective(const cursor& c, yList<yDirectiveExternallySubject> subjects) {
  return make<yCompilerDirective::directiveexternally>(c, subjects);
}
// A subject comes in two forms, with and without a component. They are separate alternatives, so a
// reader tells them apart by kind and not by an absent component.
const yDirectiveExternallySubject* yTreeBuilder::mk_DirectiveExternallySubject(const yScopeExpr* scope) {
  return make<yDirectiveExternallySubject::externalscope>(scope);
}
const yDirectiveExternallySubject*
yTreeBuilder::mk_DirectiveExternallySubject_FromComponent(const yScopeExpr* scope, const yTerm* component) {
  return make<yDirectiveExternallySubject::externalscopefromcomponent>(scope, component);
}
const yCompilerDirective* yTreeBuilder::mk_OptionsCompilerDirective(const yTerm* options) {
  return make<yCompilerDirective::directiveoptions>(options);
}
// The end node records how the goal was closed: mk_EndClause gives a dot with its position,
// mk_UnknownEndClause a constant without one.
const yUnit* yTreeBuilder::mk_GoalUnit(const cursor& c, const yTerm* goal, const yEndClause* end) {
  return make<yUnit::ravavegoal>(c, goal, end);
}
const yUnit* yTreeBuilder::mk_ConditionalUnit(const cursor& c, const yConditionalUnitExpression* condition,
                                              yList<yUnit> thenUnits, yList<yUnit> elseUnits) {
  // The two lists are stored apart and in source order, as conditionalUnitBranches hands them to
  // the walk. There is no separate mark for a missing else-part, so it looks the same as an
  // else-part without units.
  return make<yUnit::conditionalunit>(c, condition, thenUnits, elseUnits);
}
// A condition is either a formula or a directive, and each has its own alternative, so a reader
// must test the kind before taking the term.
const yConditionalUnitExpression* yTreeBuilder::mk_ifFormulaConditionalUnitExpression(const yTerm* formula) {
  return make<yConditionalUnitExpression::ifformula>(formula);
}
const yConditionalUnitExpression*
yTreeBuilder::mk_ifDirectiveConditionalUnitExpression(const yCompilerDirective* directive) {
  return make<yConditionalUnitExpression::ifdirective>(directive);
}
const yUnit* yTreeBuilder::mk_NamespaceDeclaration(const cursor& c, yList<yName> path) {
  return make<yUnit::namespacedeclaration>(c, path);
}

// --- Scopes ---------------------------------------------------------------------------------------

const yUnit* yTreeBuilder::mk_ScopeUnit(const yScopeKind* kind, const yScopeExpr* name,
                                        const yScopeExprOpt* constructionType, yList<yScopeBodyItem> body,
                                        const yScopeKind* endKind, const yScopeExprOpt* endName,
                                        yList<yTerm> attributes) {
  // No cursor is passed: the unit is reported at the cursor inside kind, so kind has to carry the
  // position of the opening keyword. The closing kind and name are stored beside the opening ones
  // without being compared, and a mismatch therefore still yields a node that a reader can report
  // on.
  return make<yUnit::scope>(kind, name, constructionType, body, endKind, endName, attributes);
}
const yScopeKind* yTreeBuilder::mk_InterfaceScopeKind(const cursor& c, bool monitor) {
  return make<yScopeKind::interfacekind>(c, monitor);
}
const yScopeKind* yTreeBuilder::mk_ClassScopeKind(const cursor& c, bool monitor) {
  return make<yScopeKind::classkind>(c, monitor);
}
// An implement scope takes no monitor flag, unlike the interface and class kinds above.
const yScopeKind* yTreeBuilder::mk_ImplementScopeKind(const cursor& c) {
  return make<yScopeKind::implementkind>(c);
}
// Hands out the shared constant, so nothing is allocated. The same holds for the other operations
// that return a member of shared(). Since many trees point at the same node, it tells nothing
// about where in the text the part was absent.
const yScopeExprOpt* yTreeBuilder::mk_DummyOptionalScopeExpr() {
  return &shared().noScopeExpr;
}
const yScopeExprOpt* yTreeBuilder::mk_OptionalScopeExpr(const yScopeExpr* scope) {
  return make<yScopeExprOpt::definedscopeexpr>(scope);
}
// Neither this nor mk_ScopeExpr2 takes type arguments; the list is left empty, and the message
// text of such a scope ends at its name, without braces.
const yScopeExpr* yTreeBuilder::mk_ScopeExpr1(const yName* name) {
  return makeRecord<yScopeExpr>(name, yList<yName>(), yList<yTypeExpression>());
}
const yScopeExpr* yTreeBuilder::mk_ScopeExpr2(const yName* name, yList<yName> nameSpace) {
  return makeRecord<yScopeExpr>(name, nameSpace, yList<yTypeExpression>());
}
// The cursor is accepted but not stored, here and in the qualifier section below, because the
// section node inside already holds its own. A reader looking for the position has to go to the
// section.
const yScopeBodyItem* yTreeBuilder::mk_ScopeBodyUsualSection(const cursor&, const yUsualSection* section) {
  return make<yScopeBodyItem::usualsection>(section);
}
const yScopeBodyItem* yTreeBuilder::mk_ScopeBodyQualifierSection(const cursor&,
                                                                 const yScopeQualifierSection* section) {
  return make<yScopeBodyItem::scopequalifiersection>(section);
}
const yScopeBodyItem* yTreeBuilder::mk_ScopeBodyConditionSection(const cursor& c, const yTerm* condition,
                                                                 yList<yScopeBodyItem> thenItems,
                                                                 yList<yScopeBodyItem> elseItems) {
  // The counterpart of a conditional unit inside a scope body. Nested blocks sit in the two lists,
  // and conditionalBlockBranches gives them to the walk.
  return make<yScopeBodyItem::conditionalblock>(c, condition, thenItems, elseItems);
}
const yScopeBodyItem* yTreeBuilder::mk_ScopeBodyDirectiveInScopeSection(const cursor& c,
                                                                        const yCompilerDirective* directive) {
  // Unlike the two section items, this one stores the cursor, because an include or a message
  // directive inside would have no position field of its own.
  return make<yScopeBodyItem::directiveinscope>(c, directive);
}
const yScopeQualifierSection* yTreeBuilder::mk_SupportsSection(const cursor& c, yList<yScopeExpr> scopes) {
  return make<yScopeQualifierSection::supportedinterfaces>(c, scopes);
}
const yScopeQualifierSection* yTreeBuilder::mk_InheritsSection(const cursor& c, yList<yScopeExpr> scopes) {
  return make<yScopeQualifierSection::inheritedclasses>(c, scopes);
}
const yScopeQualifierSection* yTreeBuilder::mk_OpenSection(const cursor& c, yList<yScopeExpr> scopes) {
  return make<yScopeQualifierSection::openedscopes>(c, scopes);
}
const yScopeQualifierSection*
yTreeBuilder::mk_PredicateFromScopeSection(const cursor& c, const yScopeExpr* scope,
                                           yList<yPredicateResolution> entries) {
  // Has the same fields as the section for properties below; the alternative alone tells whether
  // the entries are meant as predicates or as properties.
  return make<yScopeQualifierSection::predicatesfrom>(c, scope, entries);
}
const yScopeQualifierSection* yTreeBuilder::mk_PropertyFromScopeSection(const cursor& c,
                                                                        const yScopeExpr* scope,
                                                                        yList<yPredicateResolution> entries) {
  return make<yScopeQualifierSection::propertiesfrom>(c, scope, entries);
}
const yScopeQualifierSection* yTreeBuilder::mk_ResolveSection(const cursor& c,
                                                              yList<yResolution> resolutions) {
  // The list may mix the five kinds of resolution made below, in the order in which they were
  // written.
  return make<yScopeQualifierSection::resolutions>(c, resolutions);
}
const yScopeQualifierSection* yTreeBuilder::mk_DelegateSection(const cursor& c,
                                                               yList<yDelegation> delegations) {
  return make<yScopeQualifierSection::delegations>(c, delegations);
}
const yDelegation* yTreeBuilder::mk_InterfaceDelegation(const cursor& c, const yScopeExpr* interface,
                                                        const yName* to) {
  // The two delegations differ in what is delegated, a whole interface or a single predicate
  // entry; the receiving name is held in the same way in both.
  return make<yDelegation::interfacedelegation>(c, interface, to);
}
const yDelegation* yTreeBuilder::mk_PredicateDelegation(const cursor& c, const yPredicateResolution* entry,
                                                        const yName* to) {
  return make<yDelegation::predicatedelegation>(c, entry, to);
}

// --- Resolutions ----------------------------------------------------------------------------------

const yResolution* yTreeBuilder::mk_InterfaceResolution(const cursor& c, const yScopeExpr* interface,
                                                        const yScopeExpr* from) {
  return make<yResolution::interfaceresolution>(c, interface, from);
}
const yResolution* yTreeBuilder::mk_ExternalPredicateResolution(const cursor& c,
                                                                const yPredicateResolution* entry) {
  // An external resolution without a library has its own alternative, so the form below can count
  // on a library term being given.
  return make<yResolution::externalpredicateresolution>(c, entry);
}
const yResolution* yTreeBuilder::mk_ExternalFromPredicateResolution(const cursor& c,
                                                                    const yPredicateResolution* entry,
                                                                    const yTerm* library) {
  return make<yResolution::externalfrompredicateresolution>(c, entry, library);
}
const yResolution* yTreeBuilder::mk_FromScopePredicateResolution(const cursor& c,
                                                                 const yPredicateResolution* entry,
                                                                 const yScopeExpr* from) {
  return make<yResolution::fromscopepredicateresolution>(c, entry, from);
}
const yResolution* yTreeBuilder::mk_RenamePredicateResolution(const cursor& c,
                                                              const yPredicateResolution* entry,
                                                              const yScopeExpr* from, const yName* name) {
  // The node keeps two names: the one inside entry and the one given here. A reader has to choose
  // knowingly between them, while the form above has just the entry's name.
  return make<yResolution::renamepredicateresolution>(c, entry, from, name);
}
const yPredicateResolution* yTreeBuilder::mk_PredicateResolution(const cursor& c, const yName* name,
                                                                 const yPredicateResolutionProperties* p) {
  // The properties p may be the constant from mk_DummyResolutionProperties, so a reader tests its
  // kind before looking for arity or ellipsis.
  return makeRecord<yPredicateResolution>(c, name, p);
}
const yPredicateResolutionProperties* yTreeBuilder::mk_DummyResolutionProperties() {
  return &shared().noResolutionProperties;
}
const yPredicateResolutionProperties* yTreeBuilder::mk_ResolutionProperties(const cursor& c,
                                                                            predicateOrFunction kind,
                                                                            const yResolveArity* arity,
                                                                            const yEllipsis* ellipsis) {
  // Arity and ellipsis can each be absent independently of the other. Absence is expressed by the
  // noarity and noellipsis constants, so there are four combinations for a reader to handle.
  return make<yPredicateResolutionProperties::predicateresolutionproperties>(c, kind, arity, ellipsis);
}
// Gives a plain enumeration value, which goes into mk_ResolutionProperties; no node is made and no
// memory taken.
basicTypes::predicateOrFunction yTreeBuilder::mk_ResolutionProperty_Predicate() {
  return predicateOrFunction::predicatekind;
}
basicTypes::predicateOrFunction yTreeBuilder::mk_ResolutionProperty_Function() {
  return predicateOrFunction::functionkind;
}
const yResolveArity* yTreeBuilder::mk_ResolutionProperty_DummyArity() {
  return &shared().noArity;
}
const yResolveArity* yTreeBuilder::mk_ResolutionProperty_Arity(const cursor& c, std::u16string_view text) {
  // The arity stays text: 3 is kept as the character 3 and not as a number. Digits too large for
  // an integer type therefore cause no failure here, and whoever converts the text has to deal
  // with them.
  return make<yResolveArity::arity>(c, copyText(text));
}
const yEllipsis* yTreeBuilder::mk_ResolutionProperty_NoEllipsis() {
  return &shared().noEllipsis;
}
const yEllipsis* yTreeBuilder::mk_ResolutionProperty_Ellipsis(const cursor& c) {
  return make<yEllipsis::ellipsis>(c);
}

// --- Sections and declarations --------------------------------------------------------------------

const yUsualSection* yTreeBuilder::mk_PredicatesSection(const cursor& c,
                                                        yList<yPredicateDeclaration> declarations,
                                                        const ySectionQualifier* qualifier) {
  // Predicates, facts and properties carry a qualifier that can mark them as class sections.
  // Constructors, constants, clauses and domains are stored without one.
  return make<yUsualSection::predicatessection>(c, declarations, qualifier);
}
const yUsualSection* yTreeBuilder::mk_ConstructorsSection(const cursor& c,
                                                          yList<yPredicateDeclaration> declarations) {
  return make<yUsualSection::constructorssection>(c, declarations);
}
const yUsualSection* yTreeBuilder::mk_ConstantsSection(const cursor& c,
                                                       yList<yConstantDeclaration> declarations) {
  return make<yUsualSection::constantssection>(c, declarations);
}
const yUsualSection* yTreeBuilder::mk_ClausesSection(const cursor& c, yList<yClause> clauses) {
  return make<yUsualSection::clausessection>(c, clauses);
}
const yUsualSection* yTreeBuilder::mk_FactsSection(const cursor& c, yList<yFactDeclaration> declarations,
                                                   const ySectionQualifier* qualifier,
                                                   const ySectionName* name) {
  // A fact section is the one usual section that can bear a name. When it has none, the constant
  // from mk_DummySectionName fills the place.
  return make<yUsualSection::factssection>(c, declarations, qualifier, name);
}
const yUsualSection* yTreeBuilder::mk_PropertiesSection(const cursor& c,
                                                        yList<yPropertyDeclaration> declarations,
                                                        const ySectionQualifier* qualifier) {
  return make<yUsualSection::propertiessection>(c, declarations, qualifier);
}
const yUsualSection* yTreeBuilder::mk_DomainsSection(const cursor& c,
                                                     yList<yDomainDeclaration> declarations) {
  return make<yUsualSection::domainssection>(c, declarations);
}
const ySectionName* yTreeBuilder::mk_DummySectionName() {
  return &shared().noneSectionName;
}
const ySectionName* yTreeBuilder::mk_SectionName(const yName* name) {
  return make<ySectionName::sectionname>(name);
}
const ySectionQualifier* yTreeBuilder::mk_DummySectionQualifier() {
  return &shared().noSectionQualifier;
}
// The alternative itself says class, so the cursor is all that is stored. It is a new node each
// time because the position differs, in contrast to the shared constant above.
const ySectionQualifier* yTreeBuilder::mk_ClassSectionQualifier(const cursor& c) {
  return make<ySectionQualifier::classsectionqualifier>(c);
}
const yDomainDeclaration* yTreeBuilder::mk_DomainDeclaration(const cursor& c, const yDomainName* name,
                                                             const yDomainDefinition* definition,
                                                             yList<yTerm> attributes) {
  return makeRecord<yDomainDeclaration>(c, name, definition, attributes);
}
const yDomainName* yTreeBuilder::mk_DomainName(const yName* name) {
  return make<yDomainName::domainname>(name);
}
const yDomainName* yTreeBuilder::mk_DomainApplication(const cursor& c, const yDomainName* name,
                                                      yList<yTypeExpression> parameters) {
  // The applied name is itself a domain name node, so the plain name lies one level further in.
  // The cursor covers the application as a whole and is the one reported.
  return make<yDomainName::domainapplication>(c, name, parameters);
}
const yDomainDefinition* yTreeBuilder::mk_TypeExprDomainDefinition(const yTypeExpression* type) {
  // A domain is defined either by a type expression or by a list of functors. The first form has
  // no cursor because its type expression can supply the position.
  return make<yDomainDefinition::typeexpression>(type);
}
const yDomainDefinition* yTreeBuilder::mk_CompoundDomainDefinition(const cursor& c,
                                                                   yList<yFunctorDeclaration> functors,
                                                                   const yTerm* alignment) {
  return make<yDomainDefinition::compound>(c, functors, alignment);
}
const yFunctorDeclaration* yTreeBuilder::mk_FunctorDeclaration(const cursor& c, const yName* name,
                                                               yList<yFormalArgument> arguments) {
  return makeRecord<yFunctorDeclaration>(c, name, arguments);
}
const yPredicateDeclaration* yTreeBuilder::mk_PredicateDeclaration(const yName* name,
                                                                   yList<yFormalArgument> arguments,
                                                                   const yReturnValue* returnValue,
                                                                   yList<yPredicateProperty> properties,
                                                                   yList<yTerm> attributes) {
  // No cursor is taken, so the name is the part that can give a position. Properties form a list,
  // as one declaration may have several, whereas an arrow type holds exactly one.
  return make<yPredicateDeclaration::predicate>(name, arguments, returnValue, properties, attributes);
}
const yPredicateDeclaration* yTreeBuilder::mk_DomainPredicateDeclaration(const yName* name,
                                                                         const yTypeExpression* domain,
                                                                         const yTerm* linkName,
                                                                         yList<yTerm> attributes) {
  // This form has no arguments, return value or properties of its own; it names the domain type
  // that supplies them. The link name is stored here directly, since there is no property node to
  // hold it.
  return make<yPredicateDeclaration::predicatedomaininstance>(name, domain, linkName, attributes);
}
// A declaration without a return value gets this constant in place of a null pointer. The span and
// text functions test for it before they look for a return argument.
const yReturnValue* yTreeBuilder::mk_FormulaReturnValue() {
  return &shared().formulaReturn;
}
// The value is wrapped as a formal argument, which lets the same functions measure and print
// parameters and return values.
const yReturnValue* yTreeBuilder::mk_ReturnValue(const yFormalArgument* argument) {
  return make<yReturnValue::returnvalue>(argument);
}
const yFormalArgument* yTreeBuilder::mk_FormalArgument(const yTypeExpression* type, yList<yTerm> attributes,
                                                       const yParameterName* parameterName) {
  // The parameter name is a node even when absent; mk_DummyParameterName supplies it. Attributes
  // are kept in source order, on which the span calculation relies when it takes the last one.
  return make<yFormalArgument::argument>(type, attributes, parameterName);
}
const yFormalArgument* yTreeBuilder::mk_EllipsisFormalArgument(const cursor& c) {
  return make<yFormalArgument::ellipsisarg>(c);
}
const yParameterName* yTreeBuilder::mk_ParameterName(const cursor& c, std::u16string_view text) {
  // The text is copied because the node outlives the call, while the view belongs to the caller.
  // The cursor's end is what extends the span of the whole argument.
  return make<yParameterName::parametername>(c, copyText(text));
}
const yParameterName* yTreeBuilder::mk_DummyParameterName() {
  return &shared().noneParameterName;
}
// A default mode has no position, so it does not lengthen the span of a predicate property and
// adds no word to its text.
const yModeWithCursor* yTreeBuilder::mk_DefaultMode() {
  return &shared().defaultMode;
}
const yModeWithCursor* yTreeBuilder::mk_ModeWithCursor(const cursor& c, predicateMode mode) {
  return make<yModeWithCursor::mode>(c, mode);
}
const yCallingConvention* yTreeBuilder::mk_DefaultCallingConvention() {
  return &shared().defaultConvention;
}
const yCallingConvention* yTreeBuilder::mk_CallingConvention(const cursor& c, Symbol name,
                                                             std::u16string_view text) {
  // The convention is kept twice, as a symbol for comparing and as written for messages; the
  // message text uses the copy.
  return make<yCallingConvention::callconvention>(c, name, copyText(text));
}
const yPredicateProperty* yTreeBuilder::mk_PredicateProperty(const yModeWithCursor* mode,
                                                             yList<yFlowPatternItem> flowPatterns,
                                                             const yCallingConvention* callingConvention,
                                                             const yTerm* linkName) {
  // No cursor is taken: the end of a property is worked out from the ends of its parts. An absent
  // part is passed as its constant node, from mk_DefaultMode, mk_DefaultCallingConvention or
  // mk_DummyTerm, and recognised by its kind.
  return makeRecord<yPredicateProperty>(mode, flowPatterns, callingConvention, linkName);
}
const yFlowPatternItem* yTreeBuilder::mk_FlowPatternItem(const cursor& c, yList<yFlow> flows) {
  // One item is one pattern, holding a flow for each argument position listed. The any-pattern
  // below has no flows at all, so it cannot be confused with a pattern whose list is empty.
  return make<yFlowPatternItem::flowpattern>(c, flows);
}
const yFlowPatternItem* yTreeBuilder::mk_AnyFlowPatternItem(const cursor& c) {
  return make<yFlowPatternItem::anyflowpattern>(c);
}
const yFlow* yTreeBuilder::mk_SimpleFlow(const cursor& c, std::u16string_view flow) {
  // The flow is stored as written and its text is not checked here.
  return make<yFlow::simple>(c, copyText(flow));
}
const yFlow* yTreeBuilder::mk_EllipsisFlow(const cursor& c) {
  return make<yFlow::ellipsisflow>(c);
}
const yFlow* yTreeBuilder::mk_CompoundFlow(const cursor& c, const yTerm* functor, yList<yFlow> flows) {
  // Compound and list flows hold further flows, so a reader of flows has to expect nesting.
  return make<yFlow::compoundflow>(c, functor, flows);
}
// A list flow without a tail takes the constant from mk_DummyListFlowTail; a tail is wrapped by
// mk_ListFlowTail and is itself a flow, so a list may end in another list.
const yFlow* yTreeBuilder::mk_ListFlow(const cursor& c, yList<yFlow> flows, const yListFlowTail* tail) {
  return make<yFlow::listflow>(c, flows, tail);
}
const yListFlowTail* yTreeBuilder::mk_DummyListFlowTail() {
  return &shared().noneListFlow;
}
const yListFlowTail* yTreeBuilder::mk_ListFlowTail(const yFlow* flow) {
  return make<yListFlowTail::flow>(flow);
}
const yConstantDeclaration* yTreeBuilder::mk_ConstantDeclaration(const cursor& c, const yName* name,
                                                                 const yTypeExpression* type,
                                                                 const yTerm* value,
                                                                 yList<yTerm> attributes) {
  return makeRecord<yConstantDeclaration>(c, name, type, value, attributes);
}
const yFactDeclaration* yTreeBuilder::mk_OrdinaryFact(const cursor& c, const yName* name,
                                                      yList<yFormalArgument> arguments,
                                                      const yModeWithCursor* mode) {
  // An ordinary fact has arguments and a mode, a fact variable has a type and an initial value. A
  // reader must test the kind before using either set of fields.
  return make<yFactDeclaration::ordinaryfact>(c, name, arguments, mode);
}
const yFactDeclaration* yTreeBuilder::mk_FactVariable(const cursor& c, const yName* name,
                                                      const yTypeExpression* type,
                                                      const yTerm* initialValue) {
  return make<yFactDeclaration::factvariable>(c, name, type, initialValue);
}
const yPropertyDeclaration* yTreeBuilder::mk_PropertyDeclaration(const cursor& c, const yName* name,
                                                                 const yTypeExpression* type,
                                                                 yList<yFlowPatternItem> flowPatterns,
                                                                 yList<yTerm> attributes) {
  return makeRecord<yPropertyDeclaration>(c, name, type, flowPatterns, attributes);
}

// --- Clauses --------------------------------------------------------------------------------------

const yClause* yTreeBuilder::mk_Clause(const yClauseHead* head, const yTerm* result, const yTerm* body,
                                       const yEndClause* end) {
  // A clause has no cursor: it is reported at the name in its head, so that name needs a position.
  // Guard declarations pass through here too and differ from other clauses in their head alone.
  return makeRecord<yClause>(head, result, body, end);
}
// The cursor is dropped, because the result is one constant shared by all clauses and goals with
// an unknown end and cannot hold a position.
const yEndClause* yTreeBuilder::mk_UnknownEndClause(const cursor&) {
  return &shared().unknownEnd;
}
const yEndClause* yTreeBuilder::mk_EndClause(const cursor& c) {
  return make<yEndClause::dot>(c);
}
// An empty argument list still gives this alternative. A head written p() therefore differs from
// one written p, which goes to mk_ClauseHeadWithoutArguments; merging the two would lose what the
// source said.
const yClauseHead* yTreeBuilder::mk_ClauseHead(const yName* name, yList<yTerm> arguments) {
  return make<yClauseHead::clausehead>(name, arguments);
}
const yClauseHead* yTreeBuilder::mk_ClauseHeadWithoutArguments(const yName* name) {
  return make<yClauseHead::clauseheadwithoutarguments>(name);
}
// isGuardDeclaration recognises a guard by this alternative, so a guard must not be built as an
// ordinary head.
const yClauseHead* yTreeBuilder::mk_EntryGuardDeclaration(const yName* name, const yTerm* guard) {
  return make<yClauseHead::clausehead_asguarddeclaration>(name, guard);
}

// --- Terms ----------------------------------------------------------------------------------------

const yTerm* yTreeBuilder::mk_DummyTerm() {
  return &shared().noTerm;
}
// Unlike the dummy term, this keeps a cursor, so a message about the faulty place can still point
// at it.
const yTerm* yTreeBuilder::mk_ErroneousTerm(const cursor& c) {
  return make<yTerm::erroneousvalue>(c);
}
namespace {
// `number`: the number of c.file, or yCursor::numberWrittenApart.
template <class FileNumber>
const yTerm* makeNamedTerm(void* memory, const basicTypes::cursor& c, FileNumber number, ySymbol symbol,
                           std::u16string_view text, const yNameUnits* own) {
  // Builds the term directly in memory, which must be aligned and at least
  // sizeof(yTerm::namedterm) bytes long. The name lies inside the term and not behind a pointer,
  // so one allocation is enough. With numberWrittenApart the cursor is left without its file
  // number, and the caller has to write it before the term is used.
  return ::new (memory) yTerm::namedterm{{yTerm::namedterm::tag}, yInlineName(c, number, symbol, text, own)};
}
template <class FileNumber>
const yTerm* makeVariable(void* memory, const basicTypes::cursor& c, FileNumber number, ySymbol symbol,
                          std::u16string_view text, const yNameUnits* own) {
  // Puts two objects into one block: the term at its start and the variable variableOffset bytes
  // further on. The offset has to be at least the size of the term, or the two would overlap. The
  // memory is taken as char so that the offset counts bytes.
  auto* block = static_cast<char*>(memory);
  ::new (block + yTerm::variable::variableOffset)
      yVariable::variablename{{yVariable::variablename::tag}, yInlineName(c, number, symbol, text, own)};
  // The term receives its tag and no pointer; the fixed distance is enough to find the variable.
  // Moving or copying the term by itself would therefore lose its variable.
  return ::new (block) yTerm::variable{{yTerm::variable::tag}};
}
// Size of the whole block, not of the variable alone: with an offset of 8 and a name of 24 bytes
// it would be 32.
constexpr std::size_t variableNameBlockBytes =
    yTerm::variable::variableOffset + sizeof(yVariable::variablename);
} // namespace

const yTerm* yTreeBuilder::mk_NamedTerm(const cursor& c, Symbol symbol, std::u16string_view text) {
  // Tries the quick way first, where takeNameRoom supplies both the memory and the name's own
  // units. When it declines, the general way starts again from the arguments and does not look at
  // room.
  nameRoom room;
  if (!takeNameRoom(c, symbol, text, sizeof(yTerm::namedterm), room)) [[unlikely]]
    return namedTermInGeneral(c, symbol, text);
  // The file number is left out here and supplied by the next statement, so neither may be dropped
  // without the other.
  const yTerm* term = makeNamedTerm(room.memory, c, yCursor::numberWrittenApart{}, symbol, text, room.own);
  // Has to follow the construction, which also sets the kind; done earlier, the write would be
  // overlaid by the new object.
  writeKindAndFile(room.memory, yTerm::namedterm::tag);
  return term;
}
const yTerm* yTreeBuilder::namedTermInGeneral(const cursor& c, Symbol symbol, std::u16string_view text) {
  // Must come first: it brings fileNumber_ in line with the file of c, and the construction below
  // stores that number in the node. Without it, the first name of a new file would be given the
  // number of the file before.
  learnFile(c);
  // Fetched before the node is allocated and passed in complete, so the node is finished as soon
  // as it is constructed.
  const yNameUnits* own = ownUnitsFor(symbol, text);
  return makeNamedTerm(allocateNode(nodeBytes(sizeof(yTerm::namedterm)), treeSpace::unit), c, fileNumber_,
                       symbol, text, own);
}
const yTerm* yTreeBuilder::mk_BinaryInclusion(const cursor& c, const yTerm* file) {
  return make<yTerm::binaryinclusion>(c, file);
}
const yTerm* yTreeBuilder::mk_TermApplication(const cursor& c, const yTerm* functor, yList<yTerm> arguments) {
  // The functor is a term and not a name, so whatever expression stands before the arguments can
  // be kept, another application included.
  return make<yTerm::termapplication>(c, functor, arguments);
}
const yTerm* yTreeBuilder::mk_ScopeQualifiedTerm(const cursor& c, const yScopeExpr* scope,
                                                 const yTerm* member) {
  // Here a scope expression qualifies the member; in the next operation an object term does. The
  // left sides are different node types, which is why there are two alternatives.
  return make<yTerm::scopequalifiedterm>(c, scope, member);
}
const yTerm* yTreeBuilder::mk_TermQualifiedTerm(const cursor& c, const yTerm* object, const yTerm* member) {
  return make<yTerm::termqualifiedterm>(c, object, member);
}
// Joins exactly two terms. A longer chain is a nest of such nodes, shaped by the order of the
// caller's calls, and nothing is flattened here; three terms take two calls.
const yTerm* yTreeBuilder::mk_AndTerm(const cursor& c, const yTerm* left, const yTerm* right) {
  return make<yTerm::andterm>(c, left, right);
}
const yTerm* yTreeBuilder::mk_OrTerm(const cursor& c, const yTerm* left, const yTerm* right) {
  return make<yTerm::orterm>(c, left, right);
}
const yTerm* yTreeBuilder::mk_CutTerm(const cursor& c) {
  // A cut has no parts but does have a position, so each one is a node of its own and not a shared
  // constant.
  return make<yTerm::cutterm>(c);
}
const yTerm* yTreeBuilder::mk_IfThenElseTerm(const cursor& c, const yTerm* condition, const yTerm* thenPart,
                                             const yTerm* elsePart) {
  return make<yTerm::ifthenelseterm>(c, condition, thenPart, elsePart);
}
const yTerm* yTreeBuilder::mk_ForeachTerm(const cursor& c, const yTerm* iteration, const yTerm* body) {
  return make<yTerm::foreachterm>(c, iteration, body);
}
const yTerm* yTreeBuilder::mk_AnonymousPredicateTerm(const cursor& c, yList<yTerm> parameters,
                                                     const yTerm* result, const yTerm* body) {
  // The flag says that a parameter list was written, so an empty list in parentheses stays
  // distinct from none. The operation below passes false with an empty list, and a reader must
  // look at the flag and not at the list's length.
  return make<yTerm::anonymouspredicateterm>(c, true, parameters, result, body);
}
const yTerm* yTreeBuilder::mk_AnonymousPredicateTerm_withoutArguments(const cursor& c, const yTerm* result,
                                                                      const yTerm* body) {
  return make<yTerm::anonymouspredicateterm>(c, false, yList<yTerm>(), result, body);
}
const yTerm* yTreeBuilder::mk_IntegralLiteral(const cursor& c, std::u16string_view text) {
  // The digits are kept as text, so a number too large for the machine makes no trouble here.
  // makeLiteralTerm supplies both the literal and the term around it; the cursor belongs to the
  // literal, where _getCursor_yTerm looks for it.
  return makeLiteralTerm<yLiteral::integral>(c, copyText(text));
}
const yTerm* yTreeBuilder::mk_FloatLiteral(const cursor& c, std::u16string_view text) {
  return makeLiteralTerm<yLiteral::float_>(c, copyText(text));
}
const yTerm* yTreeBuilder::mk_StringLiteral(const cursor& c, std::u16string_view text) {
  // The units are stored as handed over; escape sequences are not interpreted at this point.
  return makeLiteralTerm<yLiteral::string>(c, copyText(text));
}
// The value is a single UTF-16 unit and needs no copied text. A character beyond U+FFFF takes two
// units and does not fit this operation.
const yTerm* yTreeBuilder::mk_CharacterLiteral(const cursor& c, char16_t character) {
  return makeLiteralTerm<yLiteral::character>(c, character);
}
const yTerm* yTreeBuilder::mk_BinaryLiteral(const cursor& c, yList<yTerm> elements) {
  // Makes the literal first and then the term that refers to it, because the inner node must exist
  // before it can be pointed to. The elements are terms in source order.
  return make<yTerm::literal>(make<yLiteral::binary>(c, elements));
}
const yTerm* yTreeBuilder::mk_Variable(const cursor& c, Symbol symbol, std::u16string_view text) {
  // Most variables begin with a capital, so they never read their (lower-case) symbol's units.
  const bool capital = !text.empty() && text[0] >= u'A' && text[0] <= u'Z';
  nameRoom room;
  // The last argument says whether the text might be that of its symbol. For X1 the first letter
  // lies in A to Z, so capital is true and false is passed. For _x, or a capital outside A to Z,
  // true is passed. The test for empty text above keeps text[0] from being read when there is
  // none.
  if (!takeNameRoom(c, symbol, text, variableNameBlockBytes, room, !capital)) [[unlikely]]
    return variableInGeneral(c, symbol, text);
  const yTerm* term = makeVariable(room.memory, c, yCursor::numberWrittenApart{}, symbol, text, room.own);
  // The address is that of the variable inside the block and not of its start, because the name
  // and its cursor lie there. The tag of the enclosing term has already been written by
  // makeVariable.
  writeKindAndFile(static_cast<char*>(room.memory) + yTerm::variable::variableOffset,
                   yVariable::variablename::tag);
  return term;
}
const yTerm* yTreeBuilder::variableInGeneral(const cursor& c, Symbol symbol, std::u16string_view text) {
  // As with named terms, the file must be known before fileNumber_ is read in the call below. The
  // two general ways differ in the size of the block and in what is built there.
  learnFile(c);
  const yNameUnits* own = ownUnitsFor(symbol, text);
  return makeVariable(allocateNode(nodeBytes(variableNameBlockBytes), treeSpace::unit), c, fileNumber_,
                      symbol, text, own);
}
const yTerm* yTreeBuilder::mk_AnonymousVariable(const cursor& c) {
  // The block must hold the term and, from variableOffset on, the variable, so both sizes go into
  // the request. The variable is then built at the address the block names for it, and the caller
  // gets the term.
  const variableBlock block =
      newVariableBlock(yTerm::variable::variableOffset + sizeof(yVariable::anonymousvariable));
  ::new (block.variable) yVariable::anonymousvariable{{yVariable::anonymousvariable::tag}, c};
  return block.term;
}
const yTerm* yTreeBuilder::mk_EllipsisVariable(const cursor& c) {
  // Has the same layout as the anonymous variable, so a reader reaches either through value() and
  // then tests the variable's kind.
  const variableBlock block =
      newVariableBlock(yTerm::variable::variableOffset + sizeof(yVariable::ellipsisvariable));
  ::new (block.variable) yVariable::ellipsisvariable{{yVariable::ellipsisvariable::tag}, c};
  return block.term;
}
const yTerm* yTreeBuilder::mk_TryCatchTerm(const cursor& c, const yTerm* body, yList<yTryHandler> handlers) {
  // Catch and finally parts share one list in source order. Each handler has its own cursor and
  // kind, and the order matters to a reader who tries them one after another.
  return make<yTerm::trycatchterm>(c, body, handlers);
}
const yTryHandler* yTreeBuilder::mk_TryCatchHandler(const cursor& c, const yTerm* exception,
                                                    const yTerm* handler) {
  return make<yTryHandler::catchhandler>(c, exception, handler);
}
const yTryHandler* yTreeBuilder::mk_TryFinalHandler(const cursor& c, const yTerm* body) {
  return make<yTryHandler::finallyhandler>(c, body);
}
const yTerm* yTreeBuilder::mk_TypeExpressionTerm(const yTypeExpression* type) {
  // No cursor is stored: the term's position is looked up in the type, and a nonetypeexpression
  // gives the predefined cursor.
  return make<yTerm::typeexpressionterm>(type);
}

// --- Type expressions -----------------------------------------------------------------------------

const yTypeName* yTreeBuilder::mk_SimpleTypeName(const yName* name) {
  // Uses the same alternative as the namespaced form, with an empty namespace, so readers have one
  // case to handle for both.
  return make<yTypeName::simpletypename>(name, yList<yName>());
}
const yTypeName* yTreeBuilder::mk_NamespacedSimpleTypeName(const yName* name, yList<yName> nameSpace) {
  return make<yTypeName::simpletypename>(name, nameSpace);
}
const yTypeName* yTreeBuilder::mk_QualifiedTypeName(const yScopeExpr* scope, const yTypeName* name) {
  // The name after the scope is a type name node and not a bare name, which is why the text
  // function for type names calls itself.
  return make<yTypeName::qualifiedtypename>(scope, name);
}
const yTypeExpression* yTreeBuilder::mk_NoneTypeExpression() {
  // Stands for a missing type. It has no position and an empty text, so a message that may meet it
  // should say more than the type.
  return &shared().noneTypeExpression;
}
const yTypeExpression* yTreeBuilder::mk_TypeNameExpression(const yTypeName* name) {
  return make<yTypeExpression::typename_>(name);
}
// The false marks an ordinary variable. The global form below makes the same node with true, which
// shows up as the @ in messages.
const yTypeExpression* yTreeBuilder::mk_TypeVariableExpression(const yName* name) {
  return make<yTypeExpression::typevariableexpression>(name, false);
}
const yTypeExpression* yTreeBuilder::mk_GlobalTypeVariableExpression(const yName* name) {
  return make<yTypeExpression::typevariableexpression>(name, true);
}
const yTypeExpression* yTreeBuilder::mk_TypeApplicationExpression(const cursor& c,
                                                                  const yTypeExpression* applied,
                                                                  yList<yFormalArgument> arguments) {
  // The arguments are formal arguments and not bare types, so they may carry parameter names, and
  // these appear in the message text too.
  return make<yTypeExpression::typeapplication>(c, applied, arguments);
}
const yTypeExpression* yTreeBuilder::mk_ArrowTypeExpression(const cursor& c, yList<yFormalArgument> arguments,
                                                            const yReturnValue* returnValue,
                                                            const yPredicateProperty* property) {
  // The property is a single node, present even if nothing was written; it then holds the default
  // mode, the default convention and no flow patterns.
  return make<yTypeExpression::arrowtype>(c, arguments, returnValue, property);
}
const yRange* yTreeBuilder::mk_DummyRange() {
  // A numeric property without a range refers to this constant, so its range can be tested by kind
  // like other optional parts.
  return &shared().noneRange;
}
const yRange* yTreeBuilder::mk_Range(const cursor& c, const yTerm* lower, const yTerm* upper) {
  // The bounds are terms, stored unevaluated; whether the lower one is really below the upper one
  // is not checked here.
  return make<yRange::range>(c, lower, upper);
}
const yNumericProperty* yTreeBuilder::mk_NumericProperty(const yRange* range, const yTerm* size) {
  return makeRecord<yNumericProperty>(range, size);
}

// --- Names ----------------------------------------------------------------------------------------

// Most names are written as their symbol (lower case): they share the symbol's text, which lives
// as long as the process; the others carry their own units. The parser hands a lower-case name
// over as the symbol's own text, which needs no comparison.
const yName* yTreeBuilder::mk_Name(const cursor& c, Symbol symbol, std::u16string_view text) {
  return makeName(c, symbol, text);
}
const yName* yTreeBuilder::makeNameInGeneral(const cursor& c, Symbol symbol, std::u16string_view text) {
  // Follows the order of the other general ways: file number, own units, node. The result is a
  // name node by itself, for declarations and scope expressions, whereas named terms and variables
  // hold their name inline.
  learnFile(c);
  const yNameUnits* own = ownUnitsFor(symbol, text);
  return yName::construct(allocateNode(nodeBytes(sizeof(yName)), treeSpace::unit), c, fileNumber_, symbol,
                          text, own);
}

} // namespace cvx::compiler

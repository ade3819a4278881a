// The syntax-tree builder: the compiler's implementation of the parser's builder interface.
// Each operation makes the node of its alternative in the tree's memory; a few normalise (list
// literals, list types, list comprehensions, `finally`) or check what the grammar cannot and
// report through the message manager. Phase 1 makes one builder per parsed file.
#pragma once

#include "cvxc/yTree/yTree.h"
#include "cvxcgen/parser/chunkArena.h"
#include "cvxcgen/parser/inputSourceFile_interface.h"
#include "cvxcgen/parser/yTreeBuilder_interface.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory_resource>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace cvx::compiler {

// Raised by a builder operation that cannot make its node (an empty name list for a scope
// expression); the phase driver reports it as an exception of the phase.
class yTreeBuilderError : public std::exception {
public:
  yTreeBuilderError(std::string className, std::string operation, std::string text)
      : what_(className + "::" + operation + ": " + text) {}
  const char* what() const noexcept override { return what_.c_str(); }

private:
  std::string what_;
};

class yTreeBuilder final : public cgen::yTreeBuilder_interface, private yTree::ChunkArena::chunkWatcher {
public:
  // Nodes go to `treeMemory`, which must outlive every use of the tree; texts (literals, names'
  // own units) go to `textMemory`, which must outlive every use of them: readers of the tree may
  // keep its texts after the tree is gone.
  explicit yTreeBuilder(std::pmr::memory_resource& treeMemory) : yTreeBuilder(treeMemory, treeMemory) {}
  yTreeBuilder(std::pmr::memory_resource& treeMemory, std::pmr::memory_resource& textMemory)
      : yTreeBuilder_interface(treeMemory), arena_(dynamic_cast<yTree::ChunkArena*>(&treeMemory)),
        textMemory_(&textMemory), textArena_(dynamic_cast<yTree::ChunkArena*>(&textMemory)),
        roomArena_(arena_ ? arena_ : &yTree::ChunkArena::withoutRoom()),
        textRoomArena_(textArena_ ? textArena_ : &yTree::ChunkArena::withoutRoom()) {
    if (arena_) arena_->watch(this);
  }
  ~yTreeBuilder() override {
    if (arena_) arena_->unwatch(this);
  }

  const ySyntaxTree* mk_SyntaxTree(const cursor& c, yList<yUnit> units) override;
  const yUnit* mk_DirectiveUnit(const cursor& c, const yCompilerDirective* directive) override;
  const yCompilerDirective* mk_IncludeCompilerDirective(const yTerm* file) override;
  const yCompilerDirective* mk_RequireCompilerDirective(const yTerm* file,
                                                        yList<yTerm> alternatives) override;
  const yCompilerDirective* mk_ErrorCompilerDirective(const yTerm* text) override;
  const yCompilerDirective* mk_MessageCompilerDirective(const yTerm* text) override;
  const yCompilerDirective* mk_ExportCompilerDirective(const cursor& c, yList<yScopeExpr> scopes) override;
  const yCompilerDirective*
  mk_ExternallyCompilerDirective(const cursor& c, yList<yDirectiveExternallySubject> subjects) override;
  const yDirectiveExternallySubject* mk_DirectiveExternallySubject(const yScopeExpr* scope) override;
  const yDirectiveExternallySubject*
  mk_DirectiveExternallySubject_FromComponent(const yScopeExpr* scope, const yTerm* component) override;
  const yUnit* mk_ScopeUnit(const yScopeKind* kind, const yScopeExpr* name,
                            const yScopeExprOpt* constructionType, yList<yScopeBodyItem> body,
                            const yScopeKind* endKind, const yScopeExprOpt* endName,
                            yList<yTerm> attributes) override;
  const yScopeKind* mk_InterfaceScopeKind(const cursor& c, bool monitor) override;
  const yScopeKind* mk_ClassScopeKind(const cursor& c, bool monitor) override;
  const yScopeKind* mk_ImplementScopeKind(const cursor& c) override;
  const yScopeExprOpt* mk_DummyOptionalScopeExpr() override;
  const yScopeExprOpt* mk_OptionalScopeExpr(const yScopeExpr* scope) override;
  const yScopeExpr* mk_ScopeExpr(yList<yName> names) override;
  const yScopeExpr* mk_ScopeExpr1(const yName* name) override;
  const yScopeExpr* mk_ScopeExpr2(const yName* name, yList<yName> nameSpace) override;
  const yScopeExpr* mk_ScopeExprApplication(const yScopeExpr* scope,
                                            yList<yTypeExpression> arguments) override;
  const yScopeExpr* mk_ScopeExprApplication2(const yScopeExpr* scope,
                                             yList<yFormalArgument> arguments) override;
  const yScopeBodyItem* mk_ScopeBodyUsualSection(const cursor& c, const yUsualSection* section) override;
  const yScopeBodyItem* mk_ScopeBodyQualifierSection(const cursor& c,
                                                     const yScopeQualifierSection* section) override;
  const yScopeBodyItem* mk_ScopeBodyConditionSection(const cursor& c, const yTerm* condition,
                                                     yList<yScopeBodyItem> thenItems,
                                                     yList<yScopeBodyItem> elseItems) override;
  const yScopeBodyItem* mk_ScopeBodyDirectiveInScopeSection(const cursor& c,
                                                            const yCompilerDirective* directive) override;
  const yUnit* mk_GoalUnit(const cursor& c, const yTerm* goal, const yEndClause* end) override;
  const yUnit* mk_ConditionalUnit(const cursor& c, const yConditionalUnitExpression* condition,
                                  yList<yUnit> thenUnits, yList<yUnit> elseUnits) override;
  const yConditionalUnitExpression* mk_ifFormulaConditionalUnitExpression(const yTerm* formula) override;
  const yConditionalUnitExpression*
  mk_ifDirectiveConditionalUnitExpression(const yCompilerDirective* directive) override;
  const yUsualSection* mk_PredicatesSection(const cursor& c, yList<yPredicateDeclaration> declarations,
                                            const ySectionQualifier* qualifier) override;
  const yUsualSection* mk_ConstructorsSection(const cursor& c,
                                              yList<yPredicateDeclaration> declarations) override;
  const yUsualSection* mk_ConstantsSection(const cursor& c,
                                           yList<yConstantDeclaration> declarations) override;
  const yUsualSection* mk_ClausesSection(const cursor& c, yList<yClause> clauses) override;
  const yUsualSection* mk_FactsSection(const cursor& c, yList<yFactDeclaration> declarations,
                                       const ySectionQualifier* qualifier, const ySectionName* name) override;
  const ySectionName* mk_DummySectionName() override;
  const ySectionName* mk_SectionName(const yName* name) override;
  const ySectionQualifier* mk_DummySectionQualifier() override;
  const ySectionQualifier* mk_ClassSectionQualifier(const cursor& c) override;
  const yScopeQualifierSection* mk_SupportsSection(const cursor& c, yList<yScopeExpr> scopes) override;
  const yScopeQualifierSection* mk_InheritsSection(const cursor& c, yList<yScopeExpr> scopes) override;
  const yScopeQualifierSection* mk_OpenSection(const cursor& c, yList<yScopeExpr> scopes) override;
  const yScopeQualifierSection* mk_PredicateFromScopeSection(const cursor& c, const yScopeExpr* scope,
                                                             yList<yPredicateResolution> entries) override;
  const yScopeQualifierSection* mk_PropertyFromScopeSection(const cursor& c, const yScopeExpr* scope,
                                                            yList<yPredicateResolution> entries) override;
  const yScopeQualifierSection* mk_ResolveSection(const cursor& c, yList<yResolution> resolutions) override;
  const yScopeQualifierSection* mk_DelegateSection(const cursor& c, yList<yDelegation> delegations) override;
  const yUsualSection* mk_PropertiesSection(const cursor& c, yList<yPropertyDeclaration> declarations,
                                            const ySectionQualifier* qualifier) override;
  const yUsualSection* mk_DomainsSection(const cursor& c, yList<yDomainDeclaration> declarations) override;
  const yDomainDeclaration* mk_DomainDeclaration(const cursor& c, const yDomainName* name,
                                                 const yDomainDefinition* definition,
                                                 yList<yTerm> attributes) override;
  const yDomainName* mk_DomainName(const yName* name) override;
  const yDomainName* mk_DomainApplication(const cursor& c, const yDomainName* name,
                                          yList<yTypeExpression> parameters) override;
  const yDomainDefinition* mk_TypeExprDomainDefinition(const yTypeExpression* type) override;
  const yDomainDefinition* mk_CompoundDomainDefinition(const cursor& c, yList<yFunctorDeclaration> functors,
                                                       const yTerm* alignment) override;
  const yFunctorDeclaration* mk_FunctorDeclaration(const cursor& c, const yName* name,
                                                   yList<yFormalArgument> arguments) override;
  const yDelegation* mk_InterfaceDelegation(const cursor& c, const yScopeExpr* interface,
                                            const yName* to) override;
  const yDelegation* mk_PredicateDelegation(const cursor& c, const yPredicateResolution* entry,
                                            const yName* to) override;
  const yPredicateDeclaration* mk_PredicateDeclaration(const yName* name, yList<yFormalArgument> arguments,
                                                       const yReturnValue* returnValue,
                                                       yList<yPredicateProperty> properties,
                                                       yList<yTerm> attributes) override;
  const yPredicateDeclaration* mk_DomainPredicateDeclaration(const yName* name, const yTypeExpression* domain,
                                                             const yTerm* linkName,
                                                             yList<yTerm> attributes) override;
  const yReturnValue* mk_FormulaReturnValue() override;
  const yReturnValue* mk_ReturnValue(const yFormalArgument* argument) override;
  const yFormalArgument* mk_FormalArgument(const yTypeExpression* type, yList<yTerm> attributes,
                                           const yParameterName* parameterName) override;
  const yFormalArgument* mk_EllipsisFormalArgument(const cursor& c) override;
  const yParameterName* mk_ParameterName(const cursor& c, std::u16string_view text) override;
  const yParameterName* mk_DummyParameterName() override;
  const yModeWithCursor* mk_DefaultMode() override;
  const yModeWithCursor* mk_ModeWithCursor(const cursor& c, predicateMode mode) override;
  const yCallingConvention* mk_DefaultCallingConvention() override;
  const yCallingConvention* mk_CallingConvention(const cursor& c, Symbol name,
                                                 std::u16string_view text) override;
  const yPredicateProperty* mk_PredicateProperty(const yModeWithCursor* mode,
                                                 yList<yFlowPatternItem> flowPatterns,
                                                 const yCallingConvention* callingConvention,
                                                 const yTerm* linkName) override;
  const yFlowPatternItem* mk_FlowPatternItem(const cursor& c, yList<yFlow> flows) override;
  const yFlowPatternItem* mk_AnyFlowPatternItem(const cursor& c) override;
  const yFlow* mk_SimpleFlow(const cursor& c, std::u16string_view flow) override;
  const yFlow* mk_EllipsisFlow(const cursor& c) override;
  const yFlow* mk_CompoundFlow(const cursor& c, const yTerm* functor, yList<yFlow> flows) override;
  const yFlow* mk_ListFlow(const cursor& c, yList<yFlow> flows, const yListFlowTail* tail) override;
  const yListFlowTail* mk_DummyListFlowTail() override;
  const yListFlowTail* mk_ListFlowTail(const yFlow* flow) override;
  const yClause* mk_Clause(const yClauseHead* head, const yTerm* result, const yTerm* body,
                           const yEndClause* end) override;
  const yEndClause* mk_UnknownEndClause(const cursor& c) override;
  const yEndClause* mk_EndClause(const cursor& c) override;
  const yClauseHead* mk_ClauseHead(const yName* name, yList<yTerm> arguments) override;
  const yClauseHead* mk_ClauseHeadWithoutArguments(const yName* name) override;
  const yConstantDeclaration* mk_ConstantDeclaration(const cursor& c, const yName* name,
                                                     const yTypeExpression* type, const yTerm* value,
                                                     yList<yTerm> attributes) override;
  const yFactDeclaration* mk_OrdinaryFact(const cursor& c, const yName* name,
                                          yList<yFormalArgument> arguments,
                                          const yModeWithCursor* mode) override;
  const yFactDeclaration* mk_FactVariable(const cursor& c, const yName* name, const yTypeExpression* type,
                                          const yTerm* initialValue) override;
  const yPropertyDeclaration* mk_PropertyDeclaration(const cursor& c, const yName* name,
                                                     const yTypeExpression* type,
                                                     yList<yFlowPatternItem> flowPatterns,
                                                     yList<yTerm> attributes) override;
  const yTerm* mk_DummyTerm() override;
  const yTerm* mk_ErroneousTerm(const cursor& c) override;
  const yTerm* mk_NamedTerm(const cursor& c, Symbol symbol, std::u16string_view text) override;
  const yTerm* mk_BinaryInclusion(const cursor& c, const yTerm* file) override;
  const yTerm* mk_TermApplication(const cursor& c, const yTerm* functor, yList<yTerm> arguments) override;
  const yTerm* mk_ScopeQualifiedTerm(const cursor& c, const yScopeExpr* scope, const yTerm* member) override;
  const yTerm* mk_TermQualifiedTerm(const cursor& c, const yTerm* object, const yTerm* member) override;
  const yTerm* mk_AndTerm(const cursor& c, const yTerm* left, const yTerm* right) override;
  const yTerm* mk_OrTerm(const cursor& c, const yTerm* left, const yTerm* right) override;
  const yTerm* mk_CutTerm(const cursor& c) override;
  const yTerm* mk_IfThenElseTerm(const cursor& c, const yTerm* condition, const yTerm* thenPart,
                                 const yTerm* elsePart) override;
  const yTerm* mk_ForeachTerm(const cursor& c, const yTerm* iteration, const yTerm* body) override;
  const yTerm* mk_AnonymousPredicateTerm(const cursor& c, yList<yTerm> parameters, const yTerm* result,
                                         const yTerm* body) override;
  const yTerm* mk_AnonymousPredicateTerm_withoutArguments(const cursor& c, const yTerm* result,
                                                          const yTerm* body) override;
  const yTerm* mk_IntegralLiteral(const cursor& c, std::u16string_view text) override;
  const yTerm* mk_FloatLiteral(const cursor& c, std::u16string_view text) override;
  const yTerm* mk_StringLiteral(const cursor& c, std::u16string_view text) override;
  const yTerm* mk_CharacterLiteral(const cursor& c, char16_t character) override;
  const yTerm* mk_BinaryLiteral(const cursor& c, yList<yTerm> elements) override;
  const yTerm* mk_Variable(const cursor& c, Symbol symbol, std::u16string_view text) override;
  const yTerm* mk_AnonymousVariable(const cursor& c) override;
  const yTerm* mk_EllipsisVariable(const cursor& c) override;
  const yTypeName* mk_SimpleTypeName(const yName* name) override;
  const yTypeName* mk_NamespacedSimpleTypeName(const yName* name, yList<yName> nameSpace) override;
  const yTypeName* mk_QualifiedTypeName(const yScopeExpr* scope, const yTypeName* name) override;
  const yTypeExpression* mk_NoneTypeExpression() override;
  const yTypeExpression* mk_TypeNameExpression(const yTypeName* name) override;
  const yTypeExpression* mk_TypeVariableExpression(const yName* name) override;
  const yTypeExpression* mk_GlobalTypeVariableExpression(const yName* name) override;
  const yTypeExpression* mk_TypeApplicationExpression(const cursor& c, const yTypeExpression* applied,
                                                      yList<yFormalArgument> arguments) override;
  const yTypeExpression* mk_ArrowTypeExpression(const cursor& c, yList<yFormalArgument> arguments,
                                                const yReturnValue* returnValue,
                                                const yPredicateProperty* property) override;
  const yRange* mk_DummyRange() override;
  const yRange* mk_Range(const cursor& c, const yTerm* lower, const yTerm* upper) override;
  const yNumericProperty* mk_NumericProperty(const yRange* range, const yTerm* size) override;
  const yTypeExpression* mk_IntegralTypeExpression(const cursor& c, const yTypeExpression* base,
                                                   const yNumericProperty* property) override;
  const yTypeExpression* mk_FloatTypeExpression(const cursor& c, const yTypeExpression* base,
                                                const yNumericProperty* property) override;
  const yResolution* mk_InterfaceResolution(const cursor& c, const yScopeExpr* interface,
                                            const yScopeExpr* from) override;
  const yResolution* mk_ExternalPredicateResolution(const cursor& c,
                                                    const yPredicateResolution* entry) override;
  const yResolution* mk_ExternalFromPredicateResolution(const cursor& c, const yPredicateResolution* entry,
                                                        const yTerm* library) override;
  const yResolution* mk_FromScopePredicateResolution(const cursor& c, const yPredicateResolution* entry,
                                                     const yScopeExpr* from) override;
  const yResolution* mk_RenamePredicateResolution(const cursor& c, const yPredicateResolution* entry,
                                                  const yScopeExpr* from, const yName* name) override;
  const yPredicateResolution* mk_PredicateResolution(const cursor& c, const yName* name,
                                                     const yPredicateResolutionProperties* p) override;
  const yPredicateResolutionProperties* mk_DummyResolutionProperties() override;
  const yPredicateResolutionProperties* mk_ResolutionProperties(const cursor& c, predicateOrFunction kind,
                                                                const yResolveArity* arity,
                                                                const yEllipsis* ellipsis) override;
  predicateOrFunction mk_ResolutionProperty_Predicate() override;
  predicateOrFunction mk_ResolutionProperty_Function() override;
  const yResolveArity* mk_ResolutionProperty_DummyArity() override;
  const yResolveArity* mk_ResolutionProperty_Arity(const cursor& c, std::u16string_view text) override;
  const yEllipsis* mk_ResolutionProperty_NoEllipsis() override;
  const yEllipsis* mk_ResolutionProperty_Ellipsis(const cursor& c) override;
  const yTypeExpression* mk_ListTypeExpression(const cursor& c, const yTypeExpression* element) override;
  const yTerm* mk_List(const cursor& c, yList<yTerm> elements) override;
  const yTerm* mk_ListTail(const cursor& c, yList<yTerm> elements, const yTerm* tail) override;
  const yTerm* mk_findall(const cursor& c, yList<yTerm> iterators, const yTerm* element) override;
  const yName* mk_Name(const cursor& c, Symbol symbol, std::u16string_view text) override;
  const cursor* mk_Cursor(const inputSourceFile* source, PackedCursor start, PackedCursor end) override;
  const cursor* mk_CursorStartEnd(const cursor& first, const cursor& last) override;
  const cursor* mk_Cursor2(const inputSourceFile* source, PackedCursor position) override;
  void check_mustBeExpressionList(yList<yTerm> terms) override;
  const yTerm* mk_FinallyOrApplyTerm(const cursor& c, yList<yTerm> arguments) override;
  const yTerm* mk_TryCatchTerm(const cursor& c, const yTerm* body, yList<yTryHandler> handlers) override;
  const yTryHandler* mk_TryCatchHandler(const cursor& c, const yTerm* exception,
                                        const yTerm* handler) override;
  const yTryHandler* mk_TryFinalHandler(const cursor& c, const yTerm* body) override;
  const yTerm* mk_TypeExpressionTerm(const yTypeExpression* type) override;
  const yUnit* mk_NamespaceDeclaration(const cursor& c, yList<yName> path) override;
  const yCompilerDirective* mk_OptionsCompilerDirective(const yTerm* options) override;
  const yClauseHead* mk_EntryGuardDeclaration(const yName* name, const yTerm* guard) override;
  const yTypeName*
  scopeExpr2maybeNamespacedSimpleTypeName_checkNoParameters(const yScopeExpr* scope) override;

  // Copies a text into the tree's memory.
  // Inline, and without a call where the text arena's current chunk has room: literals are made
  // by the ten thousand.
  [[gnu::always_inline]] yTree::yText copyText(std::u16string_view text) {
    if (text.empty()) return {};
    void* memory = textRoomArena_->tryAllocateFromEnd(text.size() * sizeof(char16_t), yTree::treeSpace::unit);
    if (!memory) [[unlikely]]
      return copyTextInGeneral(text);
    yTree::copyUnits(static_cast<char16_t*>(memory), text);
    return yTree::yText(std::u16string_view(static_cast<const char16_t*>(memory), text.size()));
  }
  // A list of the given nodes in the tree's memory, in the given order.
  template <class T> yList<T> makeList(std::initializer_list<const T*> elements) {
    yTree::yListChain chain;
    for (const T* element : elements) chain.append(newListCell(element));
    return yList<T>(chain.first());
  }

private:
  // A node of a choice type's alternative, its fields in declaration order. The common case (room
  // left in the current chunk, cursors of the file of the nodes before) makes no call and so needs
  // no frame: the operation is a leaf that writes the node; anything else takes makeInGeneral
  // (its fields by value, so that the jump to it passes them in registers).
  template <class Alternative, class... Fields> const Alternative* make(const Fields&... fields) {
    void* memory =
        (ofKnownFile(fields) && ...) ? takeNodeRoom(sizeof(Alternative), alignof(Alternative)) : nullptr;
    if (!memory) [[unlikely]]
      return makeInGeneral<Alternative, Fields...>(fields...);
    if constexpr (startsWithCursor<Fields...>())
      return makeBehindHeader<Alternative>(memory, fields...);
    else
      return ::new (memory) Alternative{{Alternative::tag}, nodeField(fields)...};
  }
  // The same node, its cursor first: the kind and the file's number are written as one.
  template <class Alternative, class... Rest>
  [[gnu::always_inline]] const Alternative* makeBehindHeader(void* memory, const cursor& c,
                                                             const Rest&... rest) {
    // The cursor (of no alignment) is the first field after the kind byte.
    static_assert(sizeof(typename Alternative::Kind) == 1 && alignof(yTree::yCursor) == 1);
    const Alternative* node = ::new (memory) Alternative{
        {Alternative::tag}, yTree::yCursor(c, yTree::yCursor::numberWrittenApart{}), nodeField(rest)...};
    writeKindAndFile(memory, Alternative::tag);
    return node;
  }
  template <class Alternative, class... Fields>
  [[gnu::noinline]] const Alternative* makeInGeneral(Fields... fields) {
    (learnFile(fields), ...);
    void* memory = allocateNode(nodeBytes(sizeof(Alternative)), alignof(Alternative));
    return ::new (memory) Alternative{{Alternative::tag}, fields...};
  }
  // A literal term over its literal node (made from `c` and `fields`), both in one room of the
  // current chunk with one check, the literal node first (as two makes placed them).
  template <class Literal, class... Fields>
  const yTree::yTerm* makeLiteralTerm(const cursor& c, const Fields&... fields) {
    constexpr std::size_t literalBytes = nodeBytes(sizeof(Literal));
    static_assert(alignof(Literal) <= yTree::treeSpace::unit &&
                  alignof(yTree::yTerm::literal) <= yTree::treeSpace::unit);
    void* memory = ofKnownFile(c)
                       ? takeNodeRoom(literalBytes + sizeof(yTree::yTerm::literal), yTree::treeSpace::unit)
                       : nullptr;
    if (!memory) [[unlikely]]
      return literalTermInGeneral<Literal, Fields...>(c, fields...);
    const Literal* literal = makeBehindHeader<Literal>(memory, c, fields...);
    return ::new (static_cast<char*>(memory) + literalBytes)
        yTree::yTerm::literal{{yTree::yTerm::literal::tag}, literal};
  }
  template <class Literal, class... Fields>
  [[gnu::noinline]] const yTree::yTerm* literalTermInGeneral(cursor c, Fields... fields) {
    return make<yTree::yTerm::literal>(make<Literal>(c, fields...));
  }
  // A node of a record type, the same way.
  template <class Record, class... Fields> const Record* makeRecord(const Fields&... fields) {
    void* memory = (ofKnownFile(fields) && ...) ? takeNodeRoom(sizeof(Record), alignof(Record)) : nullptr;
    if (!memory) [[unlikely]]
      return makeRecordInGeneral<Record, Fields...>(fields...);
    return ::new (memory) Record{nodeField(fields)...};
  }
  template <class Record, class... Fields>
  [[gnu::noinline]] const Record* makeRecordInGeneral(Fields... fields) {
    (learnFile(fields), ...);
    void* memory = allocateNode(nodeBytes(sizeof(Record)), alignof(Record));
    return ::new (memory) Record{fields...};
  }

  // Room for a node of `bytes` in the current chunk, without a call; nullptr where the chunk has
  // not that much left or the tree's memory is no chunk arena.
  [[gnu::always_inline]] void* takeNodeRoom(std::size_t bytes, std::size_t alignment) {
    return roomArena_->tryAllocate(nodeBytes(bytes),
                                   alignment < yTree::treeSpace::unit ? yTree::treeSpace::unit : alignment);
  }
  // Whether a node's fields begin with its cursor.
  template <class First = void, class... Rest> static constexpr bool startsWithCursor() {
    return std::is_same_v<First, cursor>;
  }
  // The first four bytes of a node whose cursor follows its kind byte (at `at`), written as one
  // store: the kind and the three bytes of the file's number (field by field they took three
  // stores of values loaded apart). Called after the node's construction, which leaves the
  // number's bytes alone (yCursor::numberWrittenApart).
  template <class Kind> [[gnu::always_inline]] void writeKindAndFile(void* at, Kind kind) const {
    using headerWord [[gnu::may_alias, gnu::aligned(1)]] = std::uint32_t;
    *static_cast<headerWord*>(at) = static_cast<std::uint32_t>(kind) | fileHeader_;
  }
  // A node's cursor is packed with its file's number: the builder keeps the number of the file its
  // last cursors named (a parse hands over cursors of one file).
  static bool ofKnownFile(const auto&) { return true; }
  bool ofKnownFile(const cursor& c) const { return c.file == file_; }
  static const auto& nodeField(const auto& field) { return field; }
  yTree::yCursor nodeField(const cursor& c) const { return yTree::yCursor(c, fileNumber_); }
  static void learnFile(const auto&) {}
  void learnFile(const cursor& c) {
    fileNumber_ = yTree::nodeFileNumber(c.file);
    fileHeader_ = fileNumber_ << 8;
    file_ = c.file;
  }

  // A variable occurrence is one block of `blockBytes`: the term node, then the variable's node at
  // variableOffset (which the caller makes in the room returned).
  struct variableBlock {
    const yTree::yTerm* term;
    void* variable;
  };
  variableBlock newVariableBlock(std::size_t blockBytes) {
    char* memory = static_cast<char*>(allocateNode(nodeBytes(blockBytes), yTree::treeSpace::unit));
    return {::new (memory) yTree::yTerm::variable{{yTree::yTerm::variable::tag}},
            memory + yTree::yTerm::variable::variableOffset};
  }
  // Where a name that is the last field of a node of type Node lies in it.
  template <class Node> static constexpr std::size_t nameOffset() { return sizeof(Node) - sizeof(yName); }
  // Bytes rounded up to whole units of the tree space (what every node is aligned to).
  static constexpr std::size_t nodeBytes(std::size_t bytes) {
    return (bytes + yTree::treeSpace::unit - 1) & ~(yTree::treeSpace::unit - 1);
  }
  const yName* makeName(const cursor& c, Symbol symbol, std::u16string_view text) {
    nameRoom room;
    if (!takeNameRoom(c, symbol, text, sizeof(yName), room)) [[unlikely]]
      return makeNameInGeneral(c, symbol, text);
    return yName::construct(room.memory, c, fileNumber_, symbol, text, room.own);
  }
  [[gnu::noinline]] const yName* makeNameInGeneral(const cursor& c, Symbol symbol, std::u16string_view text);
  [[gnu::noinline]] const yTerm* namedTermInGeneral(const cursor& c, Symbol symbol, std::u16string_view text);
  [[gnu::noinline]] const yTerm* variableInGeneral(const cursor& c, Symbol symbol, std::u16string_view text);
  // The fast path of a node that holds a name, as make's: room in the current chunk, the cursor's
  // file known, and the name's units its symbol's or the ones made last for the symbol. False:
  // the node is to be made the general way.
  struct nameRoom {
    void* memory;
    const yTree::yNameUnits* own;
  };
  // `mayShare` false: the text is known to differ from the symbol's (no comparison).
  [[gnu::always_inline]] bool takeNameRoom(const cursor& c, Symbol symbol, std::u16string_view text,
                                           std::size_t bytes, nameRoom& room, bool mayShare = true) {
    room.own = nullptr;
    if (!mayShare || !yName::sharesSymbolText(symbol, text)) {
      room.own = reusableOwnUnits(symbol, text);
      if (!room.own) return false;
    }
    if (c.file != file_) return false;
    room.memory = takeNodeRoom(bytes, yTree::treeSpace::unit);
    return room.memory != nullptr;
  }
  // The own units of a name written as `text` (nullptr where it reads its symbol's), in the text
  // memory. Inline: most names read their symbol's units.
  [[gnu::always_inline]] const yTree::yNameUnits* ownUnitsFor(Symbol symbol, std::u16string_view text) {
    return yName::sharesSymbolText(symbol, text) ? nullptr : ownUnitsMadeOrReused(symbol, text);
  }
  // A file writes the same variables again and again: the units made last for a symbol serve
  // again when the text is the same.
  const yTree::yNameUnits* ownUnitsMadeOrReused(Symbol symbol, std::u16string_view text);
  // The units made last for the symbol when they are the text; nullptr otherwise (names are short:
  // a plain loop beats a call).
  [[gnu::always_inline]] const yTree::yNameUnits* reusableOwnUnits(Symbol symbol, std::u16string_view text) {
    const recentOwnUnits& recent = recentOwnSlot(symbol);
    if (recent.symbol != symbol || !recent.units || recent.units->length != text.size()) return nullptr;
    const char16_t* own = recent.units->units();
    for (std::size_t i = 0; i < text.size(); ++i)
      if (own[i] != text[i]) return nullptr;
    return recent.units;
  }
  [[gnu::noinline]] yTree::yText copyTextInGeneral(std::u16string_view text);
  // Memory for a text (from the text arena's chunk end where it is one: texts of little alignment
  // between the nodes would leave padding).
  void* allocateText(std::size_t bytes, std::size_t alignment) {
    if (alignment < yTree::treeSpace::unit) alignment = yTree::treeSpace::unit;
    if (textArena_) return textArena_->allocateFromEnd(bytes, alignment);
    void* memory = textMemory_->allocate(bytes, alignment);
    if (!yTree::treeSpace::holds(memory))
      throw std::invalid_argument("the syntax tree's text memory lies outside the tree space");
    return memory;
  }
  // Memory for a node: straight from the arena when the tree's memory is a chunk arena (the
  // run-wide one is), which spares a virtual call per node. Inline in every operation: a call per
  // node cost more than taking the memory.
  // References reach whole units of the tree space: a node takes at least that alignment.
  [[gnu::always_inline]] void* allocateNode(std::size_t bytes, std::size_t alignment) {
    if (alignment < yTree::treeSpace::unit) alignment = yTree::treeSpace::unit;
    return arena_ ? arena_->allocateDirect(bytes, alignment) : allocateReferable(bytes, alignment);
  }

  // List cells are taken from blocks: a block is left when a new chunk begins, so that every cell
  // lies in the chunk that was current when it was made, as every node does (a reader that gives
  // back the chunks behind what it has read relies on that).
  void chunkBegun() override { dropCellBlock(); }

  yTree::ChunkArena* arena_;
  std::pmr::memory_resource* textMemory_;
  yTree::ChunkArena* textArena_;
  // The memories the fast paths take room from: arena_ and textArena_, or an arena that has none.
  yTree::ChunkArena* roomArena_;
  yTree::ChunkArena* textRoomArena_;
  // The file the last cursors named and its number (learnFile).
  const basicTypes::sourceFile* file_ = nullptr;
  std::uint32_t fileNumber_ = 0;
  // The number's three bytes in place behind a kind byte (writeKindAndFile).
  std::uint32_t fileHeader_ = 0;
  struct recentOwnUnits {
    Symbol symbol = nullptr;
    const yTree::yNameUnits* units = nullptr;
  };
  std::array<recentOwnUnits, 512> recentOwn_{};
  // By the symbol's address in units of its text: symbols interned one after the other (a file's
  // variables) take different slots, also when their texts are a unit or two long.
  recentOwnUnits& recentOwnSlot(Symbol symbol) {
    return recentOwn_[(reinterpret_cast<std::uintptr_t>(symbol) / sizeof(char16_t)) % recentOwn_.size()];
  }
};

} // namespace cvx::compiler

// The builder through which the parser creates every syntax-tree node, name and cursor. The
// compiler implements it (class `yTreeBuilder`, src/cvxc/yTree) and hands one object to the parser
// entry per parsed file; each grammar rule calls one operation and keeps the handle it returns.
//
// Handles are opaque to the parser (pointers to node types it never looks into) except for two
// layouts that it builds itself: lists (yListCell chains, below) and cursors (made by mk_Cursor*).
// Every node, list cell and cursor lives in the tree's memory (`treeMemory`, an arena of the tree
// space: nodes refer to each other by references into it) as long as the tree; neither side ever
// frees one.
#pragma once

#include "compilerCommon/sourceTypes.h"
#include "cvxcgen/parser/treeSpace.h"
#include "runtimeCore/packedCursor.h"
#include "runtimeCore/symbolTable.h"

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <new>
#include <stdexcept>
#include <string_view>

namespace cvx::cgen {
class inputSourceFile_interface;
}

namespace cvx::compiler::yTree {

struct ySyntaxTree;
struct yUnit;
struct yCompilerDirective;
struct yDirectiveExternallySubject;
struct yConditionalUnitExpression;
struct yScopeKind;
struct yScopeExpr;
struct yScopeExprOpt;
struct yScopeBodyItem;
struct yScopeQualifierSection;
struct yPredicateResolution;
struct yPredicateResolutionProperties;
struct yEllipsis;
struct yResolveArity;
struct yResolution;
struct yDelegation;
struct yUsualSection;
struct ySectionQualifier;
struct ySectionName;
struct yConstantDeclaration;
struct yPredicateDeclaration;
struct yFormalArgument;
struct yParameterName;
struct yReturnValue;
struct yPredicateProperty;
struct yModeWithCursor;
struct yFlowPatternItem;
struct yFlow;
struct yListFlowTail;
struct yCallingConvention;
struct yFactDeclaration;
struct yPropertyDeclaration;
struct yClause;
struct yEndClause;
struct yClauseHead;
struct yDomainDeclaration;
struct yDomainName;
struct yDomainDefinition;
struct yFunctorDeclaration;
struct yTypeExpression;
struct yNumericProperty;
struct yTypeName;
struct yRange;
struct yTerm;
struct yTryHandler;
struct yName;

// One cell of a list: the element (a node) and the rest of the list, as references into the tree
// space (8 bytes a cell). The empty list is no cell. The parser allocates cells with
// yTreeBuilder_interface::newListCell and may link them while it builds a list (append keeps the
// last cell); once a list is handed to an operation it is never changed again.
struct yListCell {
  yAnyRef element;
  yRef<yListCell> next;
};
static_assert(sizeof(yListCell) == 8);

// A chain of list cells built at its end, one cell at a time.
class yListChain {
public:
  void append(yListCell* cell) {
    if (last_)
      last_->next = cell;
    else
      first_ = cell;
    last_ = cell;
  }
  const yListCell* first() const { return first_; }

private:
  yListCell* first_ = nullptr;
  yListCell* last_ = nullptr;
};

// A list of nodes of type T in source order: a read-only view of a yListCell chain.
template <class T> class yList {
public:
  class iterator {
  public:
    using value_type = const T*;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    explicit iterator(const yListCell* cell) : cell_(cell) {}
    const T* operator*() const { return cell_->element; }
    iterator& operator++() {
      cell_ = cell_->next;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      cell_ = cell_->next;
      return old;
    }
    friend bool operator==(iterator, iterator) = default;

  private:
    const yListCell* cell_ = nullptr;
  };

  constexpr yList() = default;
  explicit yList(const yListCell* first) : first_(first) {}

  iterator begin() const { return iterator(first_); }
  iterator end() const { return iterator(); }
  bool empty() const { return first_ == nullptr; }
  std::size_t size() const {
    std::size_t n = 0;
    for (const yListCell* c = first_; c; c = c->next) ++n;
    return n;
  }
  // The first element; the list must not be empty.
  const T* front() const { return first_->element; }
  // The last element; the list must not be empty.
  const T* back() const {
    const yListCell* c = first_;
    while (c->next) c = c->next;
    return c->element;
  }
  // The list without its first element; the list must not be empty.
  yList rest() const { return yList(first_->next); }
  const yListCell* cells() const { return first_; }

private:
  yRef<yListCell> first_; // 4 bytes in a node
};

} // namespace cvx::compiler::yTree

namespace cvx::cgen {

// The operations in their fixed order (the slot numbers of the comments are the contract's);
// "C" is a cursor made by mk_Cursor, mk_CursorStartEnd or mk_Cursor2. Texts are copied by the
// builder, so the parser may reuse its buffers after the call. Operations that detect errors
// report them to the compiler's message manager and return the node shown in their comment.
class yTreeBuilder_interface {
public:
  using cursor = cvx::compiler::basicTypes::cursor;
  using predicateMode = cvx::compiler::basicTypes::predicateMode;
  using predicateOrFunction = cvx::compiler::basicTypes::predicateOrFunction;
  using Symbol = cvx::runtime::Symbol;
  using PackedCursor = cvx::runtime::PackedCursor;
  template <class T> using yList = cvx::compiler::yTree::yList<T>;
  using yListCell = cvx::compiler::yTree::yListCell;

  using ySyntaxTree = cvx::compiler::yTree::ySyntaxTree;
  using yUnit = cvx::compiler::yTree::yUnit;
  using yCompilerDirective = cvx::compiler::yTree::yCompilerDirective;
  using yDirectiveExternallySubject = cvx::compiler::yTree::yDirectiveExternallySubject;
  using yConditionalUnitExpression = cvx::compiler::yTree::yConditionalUnitExpression;
  using yScopeKind = cvx::compiler::yTree::yScopeKind;
  using yScopeExpr = cvx::compiler::yTree::yScopeExpr;
  using yScopeExprOpt = cvx::compiler::yTree::yScopeExprOpt;
  using yScopeBodyItem = cvx::compiler::yTree::yScopeBodyItem;
  using yScopeQualifierSection = cvx::compiler::yTree::yScopeQualifierSection;
  using yPredicateResolution = cvx::compiler::yTree::yPredicateResolution;
  using yPredicateResolutionProperties = cvx::compiler::yTree::yPredicateResolutionProperties;
  using yEllipsis = cvx::compiler::yTree::yEllipsis;
  using yResolveArity = cvx::compiler::yTree::yResolveArity;
  using yResolution = cvx::compiler::yTree::yResolution;
  using yDelegation = cvx::compiler::yTree::yDelegation;
  using yUsualSection = cvx::compiler::yTree::yUsualSection;
  using ySectionQualifier = cvx::compiler::yTree::ySectionQualifier;
  using ySectionName = cvx::compiler::yTree::ySectionName;
  using yConstantDeclaration = cvx::compiler::yTree::yConstantDeclaration;
  using yPredicateDeclaration = cvx::compiler::yTree::yPredicateDeclaration;
  using yFormalArgument = cvx::compiler::yTree::yFormalArgument;
  using yParameterName = cvx::compiler::yTree::yParameterName;
  using yReturnValue = cvx::compiler::yTree::yReturnValue;
  using yPredicateProperty = cvx::compiler::yTree::yPredicateProperty;
  using yModeWithCursor = cvx::compiler::yTree::yModeWithCursor;
  using yFlowPatternItem = cvx::compiler::yTree::yFlowPatternItem;
  using yFlow = cvx::compiler::yTree::yFlow;
  using yListFlowTail = cvx::compiler::yTree::yListFlowTail;
  using yCallingConvention = cvx::compiler::yTree::yCallingConvention;
  using yFactDeclaration = cvx::compiler::yTree::yFactDeclaration;
  using yPropertyDeclaration = cvx::compiler::yTree::yPropertyDeclaration;
  using yClause = cvx::compiler::yTree::yClause;
  using yEndClause = cvx::compiler::yTree::yEndClause;
  using yClauseHead = cvx::compiler::yTree::yClauseHead;
  using yDomainDeclaration = cvx::compiler::yTree::yDomainDeclaration;
  using yDomainName = cvx::compiler::yTree::yDomainName;
  using yDomainDefinition = cvx::compiler::yTree::yDomainDefinition;
  using yFunctorDeclaration = cvx::compiler::yTree::yFunctorDeclaration;
  using yTypeExpression = cvx::compiler::yTree::yTypeExpression;
  using yNumericProperty = cvx::compiler::yTree::yNumericProperty;
  using yTypeName = cvx::compiler::yTree::yTypeName;
  using yRange = cvx::compiler::yTree::yRange;
  using yTerm = cvx::compiler::yTree::yTerm;
  using yTryHandler = cvx::compiler::yTree::yTryHandler;
  using yName = cvx::compiler::yTree::yName;
  using inputSourceFile = inputSourceFile_interface;

  explicit yTreeBuilder_interface(std::pmr::memory_resource& treeMemory) : treeMemory_(&treeMemory) {}
  yTreeBuilder_interface(const yTreeBuilder_interface&) = delete;
  yTreeBuilder_interface& operator=(const yTreeBuilder_interface&) = delete;
  virtual ~yTreeBuilder_interface() = default;

  // The memory that nodes, cursors and list cells live in: as long as the tree.
  std::pmr::memory_resource& treeMemory() const { return *treeMemory_; }
  // Memory from the tree's memory for what nodes refer to (nodes, cells, texts): it must lie in
  // the tree space, which is all that references reach. A memory resource that hands out other
  // memory is refused here (std::invalid_argument) before anything refers into it.
  void* allocateReferable(std::size_t bytes, std::size_t alignment) const {
    void* memory = treeMemory_->allocate(bytes, alignment);
    if (!compiler::yTree::treeSpace::holds(memory))
      throw std::invalid_argument("the syntax tree's memory lies outside the tree space");
    return memory;
  }
  // A new list cell {element, nullptr} in the tree's memory. Cells are taken from blocks of the
  // tree's memory, so that most cells cost no call of the (virtual) memory resource.
  // Inline in the parser's loop: a call per cell cost more than making it.
  [[gnu::always_inline]] yListCell* newListCell(const void* element) const {
    if (nextCell_ == cellsEnd_) takeCellBlock();
    return new (nextCell_++) yListCell{cvx::compiler::yTree::yAnyRef(element), nullptr};
  }
  // Room for `count` cells side by side in the current block, taken (the caller makes them), or
  // nullptr where the block has fewer left: then newListCell. No call, for callers that must
  // stay leaves.
  [[gnu::always_inline]] yListCell* tryTakeListCells(std::size_t count) const {
    if (static_cast<std::size_t>(cellsEnd_ - nextCell_) < count) return nullptr;
    yListCell* cells = nextCell_;
    if (!cells) __builtin_unreachable(); // room is only ever given inside a block
    nextCell_ += count;
    return cells;
  }

  /*   0 */ virtual const ySyntaxTree* mk_SyntaxTree(const cursor& c, yList<yUnit> units) = 0;
  /*   1 */ virtual const yUnit* mk_DirectiveUnit(const cursor& c, const yCompilerDirective* directive) = 0;
  /*   2 */ virtual const yCompilerDirective* mk_IncludeCompilerDirective(const yTerm* file) = 0;
  /*   3 */ virtual const yCompilerDirective* mk_RequireCompilerDirective(const yTerm* file,
                                                                          yList<yTerm> alternatives) = 0;
  /*   4 */ virtual const yCompilerDirective* mk_ErrorCompilerDirective(const yTerm* text) = 0;
  /*   5 */ virtual const yCompilerDirective* mk_MessageCompilerDirective(const yTerm* text) = 0;
  /*   6 */ virtual const yCompilerDirective* mk_ExportCompilerDirective(const cursor& c,
                                                                         yList<yScopeExpr> scopes) = 0;
  /*   7 */ virtual const yCompilerDirective*
  mk_ExternallyCompilerDirective(const cursor& c, yList<yDirectiveExternallySubject> subjects) = 0;
  /*   8 */ virtual const yDirectiveExternallySubject*
  mk_DirectiveExternallySubject(const yScopeExpr* scope) = 0;
  /*   9 */ virtual const yDirectiveExternallySubject*
  mk_DirectiveExternallySubject_FromComponent(const yScopeExpr* scope, const yTerm* component) = 0;
  /*  10 */ virtual const yUnit* mk_ScopeUnit(const yScopeKind* kind, const yScopeExpr* name,
                                              const yScopeExprOpt* constructionType,
                                              yList<yScopeBodyItem> body, const yScopeKind* endKind,
                                              const yScopeExprOpt* endName, yList<yTerm> attributes) = 0;
  /*  11 */ virtual const yScopeKind* mk_InterfaceScopeKind(const cursor& c, bool monitor) = 0;
  /*  12 */ virtual const yScopeKind* mk_ClassScopeKind(const cursor& c, bool monitor) = 0;
  /*  13 */ virtual const yScopeKind* mk_ImplementScopeKind(const cursor& c) = 0;
  /*  14 */ virtual const yScopeExprOpt* mk_DummyOptionalScopeExpr() = 0;
  /*  15 */ virtual const yScopeExprOpt* mk_OptionalScopeExpr(const yScopeExpr* scope) = 0;
  // First name is the scope's name, the rest its namespace; an empty list throws "Name expected".
  /*  16 */ virtual const yScopeExpr* mk_ScopeExpr(yList<yName> names) = 0;
  /*  17 */ virtual const yScopeExpr* mk_ScopeExpr1(const yName* name) = 0;
  /*  18 */ virtual const yScopeExpr* mk_ScopeExpr2(const yName* name, yList<yName> nameSpace) = 0;
  /*  19 */ virtual const yScopeExpr* mk_ScopeExprApplication(const yScopeExpr* scope,
                                                              yList<yTypeExpression> arguments) = 0;
  /*  20 */ virtual const yScopeExpr* mk_ScopeExprApplication2(const yScopeExpr* scope,
                                                               yList<yFormalArgument> arguments) = 0;
  /*  21 */ virtual const yScopeBodyItem* mk_ScopeBodyUsualSection(const cursor& c,
                                                                   const yUsualSection* section) = 0;
  /*  22 */ virtual const yScopeBodyItem*
  mk_ScopeBodyQualifierSection(const cursor& c, const yScopeQualifierSection* section) = 0;
  /*  23 */ virtual const yScopeBodyItem* mk_ScopeBodyConditionSection(const cursor& c,
                                                                       const yTerm* condition,
                                                                       yList<yScopeBodyItem> thenItems,
                                                                       yList<yScopeBodyItem> elseItems) = 0;
  /*  24 */ virtual const yScopeBodyItem*
  mk_ScopeBodyDirectiveInScopeSection(const cursor& c, const yCompilerDirective* directive) = 0;
  /*  25 */ virtual const yUnit* mk_GoalUnit(const cursor& c, const yTerm* goal, const yEndClause* end) = 0;
  /*  26 */ virtual const yUnit* mk_ConditionalUnit(const cursor& c,
                                                    const yConditionalUnitExpression* condition,
                                                    yList<yUnit> thenUnits, yList<yUnit> elseUnits) = 0;
  /*  27 */ virtual const yConditionalUnitExpression*
  mk_ifFormulaConditionalUnitExpression(const yTerm* formula) = 0;
  /*  28 */ virtual const yConditionalUnitExpression*
  mk_ifDirectiveConditionalUnitExpression(const yCompilerDirective* directive) = 0;
  /*  29 */ virtual const yUsualSection* mk_PredicatesSection(const cursor& c,
                                                              yList<yPredicateDeclaration> declarations,
                                                              const ySectionQualifier* qualifier) = 0;
  /*  30 */ virtual const yUsualSection*
  mk_ConstructorsSection(const cursor& c, yList<yPredicateDeclaration> declarations) = 0;
  /*  31 */ virtual const yUsualSection* mk_ConstantsSection(const cursor& c,
                                                             yList<yConstantDeclaration> declarations) = 0;
  /*  32 */ virtual const yUsualSection* mk_ClausesSection(const cursor& c, yList<yClause> clauses) = 0;
  /*  33 */ virtual const yUsualSection* mk_FactsSection(const cursor& c,
                                                         yList<yFactDeclaration> declarations,
                                                         const ySectionQualifier* qualifier,
                                                         const ySectionName* name) = 0;
  /*  34 */ virtual const ySectionName* mk_DummySectionName() = 0;
  /*  35 */ virtual const ySectionName* mk_SectionName(const yName* name) = 0;
  /*  36 */ virtual const ySectionQualifier* mk_DummySectionQualifier() = 0;
  /*  37 */ virtual const ySectionQualifier* mk_ClassSectionQualifier(const cursor& c) = 0;
  /*  38 */ virtual const yScopeQualifierSection* mk_SupportsSection(const cursor& c,
                                                                     yList<yScopeExpr> scopes) = 0;
  /*  39 */ virtual const yScopeQualifierSection* mk_InheritsSection(const cursor& c,
                                                                     yList<yScopeExpr> scopes) = 0;
  /*  40 */ virtual const yScopeQualifierSection* mk_OpenSection(const cursor& c,
                                                                 yList<yScopeExpr> scopes) = 0;
  /*  41 */ virtual const yScopeQualifierSection*
  mk_PredicateFromScopeSection(const cursor& c, const yScopeExpr* scope,
                               yList<yPredicateResolution> entries) = 0;
  /*  42 */ virtual const yScopeQualifierSection*
  mk_PropertyFromScopeSection(const cursor& c, const yScopeExpr* scope,
                              yList<yPredicateResolution> entries) = 0;
  /*  43 */ virtual const yScopeQualifierSection* mk_ResolveSection(const cursor& c,
                                                                    yList<yResolution> resolutions) = 0;
  /*  44 */ virtual const yScopeQualifierSection* mk_DelegateSection(const cursor& c,
                                                                     yList<yDelegation> delegations) = 0;
  /*  45 */ virtual const yUsualSection* mk_PropertiesSection(const cursor& c,
                                                              yList<yPropertyDeclaration> declarations,
                                                              const ySectionQualifier* qualifier) = 0;
  /*  46 */ virtual const yUsualSection* mk_DomainsSection(const cursor& c,
                                                           yList<yDomainDeclaration> declarations) = 0;
  /*  47 */ virtual const yDomainDeclaration* mk_DomainDeclaration(const cursor& c, const yDomainName* name,
                                                                   const yDomainDefinition* definition,
                                                                   yList<yTerm> attributes) = 0;
  /*  48 */ virtual const yDomainName* mk_DomainName(const yName* name) = 0;
  /*  49 */ virtual const yDomainName* mk_DomainApplication(const cursor& c, const yDomainName* name,
                                                            yList<yTypeExpression> parameters) = 0;
  /*  50 */ virtual const yDomainDefinition* mk_TypeExprDomainDefinition(const yTypeExpression* type) = 0;
  /*  51 */ virtual const yDomainDefinition* mk_CompoundDomainDefinition(const cursor& c,
                                                                         yList<yFunctorDeclaration> functors,
                                                                         const yTerm* alignment) = 0;
  /*  52 */ virtual const yFunctorDeclaration* mk_FunctorDeclaration(const cursor& c, const yName* name,
                                                                     yList<yFormalArgument> arguments) = 0;
  /*  53 */ virtual const yDelegation* mk_InterfaceDelegation(const cursor& c, const yScopeExpr* interface,
                                                              const yName* to) = 0;
  /*  54 */ virtual const yDelegation*
  mk_PredicateDelegation(const cursor& c, const yPredicateResolution* entry, const yName* to) = 0;
  /*  55 */ virtual const yPredicateDeclaration* mk_PredicateDeclaration(const yName* name,
                                                                         yList<yFormalArgument> arguments,
                                                                         const yReturnValue* returnValue,
                                                                         yList<yPredicateProperty> properties,
                                                                         yList<yTerm> attributes) = 0;
  /*  56 */ virtual const yPredicateDeclaration* mk_DomainPredicateDeclaration(const yName* name,
                                                                               const yTypeExpression* domain,
                                                                               const yTerm* linkName,
                                                                               yList<yTerm> attributes) = 0;
  /*  57 */ virtual const yReturnValue* mk_FormulaReturnValue() = 0;
  /*  58 */ virtual const yReturnValue* mk_ReturnValue(const yFormalArgument* argument) = 0;
  /*  59 */ virtual const yFormalArgument* mk_FormalArgument(const yTypeExpression* type,
                                                             yList<yTerm> attributes,
                                                             const yParameterName* parameterName) = 0;
  /*  60 */ virtual const yFormalArgument* mk_EllipsisFormalArgument(const cursor& c) = 0;
  /*  61 */ virtual const yParameterName* mk_ParameterName(const cursor& c, std::u16string_view text) = 0;
  /*  62 */ virtual const yParameterName* mk_DummyParameterName() = 0;
  /*  63 */ virtual const yModeWithCursor* mk_DefaultMode() = 0;
  /*  64 */ virtual const yModeWithCursor* mk_ModeWithCursor(const cursor& c, predicateMode mode) = 0;
  /*  65 */ virtual const yCallingConvention* mk_DefaultCallingConvention() = 0;
  // `name` is the lower-case interned name, `text` the name as written.
  /*  66 */ virtual const yCallingConvention* mk_CallingConvention(const cursor& c, Symbol name,
                                                                   std::u16string_view text) = 0;
  /*  67 */ virtual const yPredicateProperty*
  mk_PredicateProperty(const yModeWithCursor* mode, yList<yFlowPatternItem> flowPatterns,
                       const yCallingConvention* callingConvention, const yTerm* linkName) = 0;
  /*  68 */ virtual const yFlowPatternItem* mk_FlowPatternItem(const cursor& c, yList<yFlow> flows) = 0;
  /*  69 */ virtual const yFlowPatternItem* mk_AnyFlowPatternItem(const cursor& c) = 0;
  /*  70 */ virtual const yFlow* mk_SimpleFlow(const cursor& c, std::u16string_view flow) = 0;
  /*  71 */ virtual const yFlow* mk_EllipsisFlow(const cursor& c) = 0;
  /*  72 */ virtual const yFlow* mk_CompoundFlow(const cursor& c, const yTerm* functor,
                                                 yList<yFlow> flows) = 0;
  /*  73 */ virtual const yFlow* mk_ListFlow(const cursor& c, yList<yFlow> flows,
                                             const yListFlowTail* tail) = 0;
  /*  74 */ virtual const yListFlowTail* mk_DummyListFlowTail() = 0;
  /*  75 */ virtual const yListFlowTail* mk_ListFlowTail(const yFlow* flow) = 0;
  /*  76 */ virtual const yClause* mk_Clause(const yClauseHead* head, const yTerm* result, const yTerm* body,
                                             const yEndClause* end) = 0;
  /*  77 */ virtual const yEndClause* mk_UnknownEndClause(const cursor& c) = 0;
  /*  78 */ virtual const yEndClause* mk_EndClause(const cursor& c) = 0;
  /*  79 */ virtual const yClauseHead* mk_ClauseHead(const yName* name, yList<yTerm> arguments) = 0;
  /*  80 */ virtual const yClauseHead* mk_ClauseHeadWithoutArguments(const yName* name) = 0;
  /*  81 */ virtual const yConstantDeclaration* mk_ConstantDeclaration(const cursor& c, const yName* name,
                                                                       const yTypeExpression* type,
                                                                       const yTerm* value,
                                                                       yList<yTerm> attributes) = 0;
  /*  82 */ virtual const yFactDeclaration* mk_OrdinaryFact(const cursor& c, const yName* name,
                                                            yList<yFormalArgument> arguments,
                                                            const yModeWithCursor* mode) = 0;
  /*  83 */ virtual const yFactDeclaration* mk_FactVariable(const cursor& c, const yName* name,
                                                            const yTypeExpression* type,
                                                            const yTerm* initialValue) = 0;
  /*  84 */ virtual const yPropertyDeclaration* mk_PropertyDeclaration(const cursor& c, const yName* name,
                                                                       const yTypeExpression* type,
                                                                       yList<yFlowPatternItem> flowPatterns,
                                                                       yList<yTerm> attributes) = 0;
  /*  85 */ virtual const yTerm* mk_DummyTerm() = 0;
  /*  86 */ virtual const yTerm* mk_ErroneousTerm(const cursor& c) = 0;
  // A named term and a variable hold their name: they take the name's parts (as mk_Name does).
  /*  87 */ virtual const yTerm* mk_NamedTerm(const cursor& c, Symbol symbol, std::u16string_view text) = 0;
  /*  88 */ virtual const yTerm* mk_BinaryInclusion(const cursor& c, const yTerm* file) = 0;
  /*  89 */ virtual const yTerm* mk_TermApplication(const cursor& c, const yTerm* functor,
                                                    yList<yTerm> arguments) = 0;
  /*  90 */ virtual const yTerm* mk_ScopeQualifiedTerm(const cursor& c, const yScopeExpr* scope,
                                                       const yTerm* member) = 0;
  /*  91 */ virtual const yTerm* mk_TermQualifiedTerm(const cursor& c, const yTerm* object,
                                                      const yTerm* member) = 0;
  /*  92 */ virtual const yTerm* mk_AndTerm(const cursor& c, const yTerm* left, const yTerm* right) = 0;
  /*  93 */ virtual const yTerm* mk_OrTerm(const cursor& c, const yTerm* left, const yTerm* right) = 0;
  /*  94 */ virtual const yTerm* mk_CutTerm(const cursor& c) = 0;
  /*  95 */ virtual const yTerm* mk_IfThenElseTerm(const cursor& c, const yTerm* condition,
                                                   const yTerm* thenPart, const yTerm* elsePart) = 0;
  /*  96 */ virtual const yTerm* mk_ForeachTerm(const cursor& c, const yTerm* iteration,
                                                const yTerm* body) = 0;
  /*  97 */ virtual const yTerm* mk_AnonymousPredicateTerm(const cursor& c, yList<yTerm> parameters,
                                                           const yTerm* result, const yTerm* body) = 0;
  /*  98 */ virtual const yTerm*
  mk_AnonymousPredicateTerm_withoutArguments(const cursor& c, const yTerm* result, const yTerm* body) = 0;
  /*  99 */ virtual const yTerm* mk_IntegralLiteral(const cursor& c, std::u16string_view text) = 0;
  /* 100 */ virtual const yTerm* mk_FloatLiteral(const cursor& c, std::u16string_view text) = 0;
  /* 101 */ virtual const yTerm* mk_StringLiteral(const cursor& c, std::u16string_view text) = 0;
  /* 102 */ virtual const yTerm* mk_CharacterLiteral(const cursor& c, char16_t character) = 0;
  /* 103 */ virtual const yTerm* mk_BinaryLiteral(const cursor& c, yList<yTerm> elements) = 0;
  /* 104 */ virtual const yTerm* mk_Variable(const cursor& c, Symbol symbol, std::u16string_view text) = 0;
  /* 105 */ virtual const yTerm* mk_AnonymousVariable(const cursor& c) = 0;
  /* 106 */ virtual const yTerm* mk_EllipsisVariable(const cursor& c) = 0;
  /* 107 */ virtual const yTypeName* mk_SimpleTypeName(const yName* name) = 0;
  /* 108 */ virtual const yTypeName* mk_NamespacedSimpleTypeName(const yName* name,
                                                                 yList<yName> nameSpace) = 0;
  /* 109 */ virtual const yTypeName* mk_QualifiedTypeName(const yScopeExpr* scope, const yTypeName* name) = 0;
  /* 110 */ virtual const yTypeExpression* mk_NoneTypeExpression() = 0;
  /* 111 */ virtual const yTypeExpression* mk_TypeNameExpression(const yTypeName* name) = 0;
  /* 112 */ virtual const yTypeExpression* mk_TypeVariableExpression(const yName* name) = 0;
  /* 113 */ virtual const yTypeExpression* mk_GlobalTypeVariableExpression(const yName* name) = 0;
  /* 114 */ virtual const yTypeExpression* mk_TypeApplicationExpression(const cursor& c,
                                                                        const yTypeExpression* applied,
                                                                        yList<yFormalArgument> arguments) = 0;
  /* 115 */ virtual const yTypeExpression* mk_ArrowTypeExpression(const cursor& c,
                                                                  yList<yFormalArgument> arguments,
                                                                  const yReturnValue* returnValue,
                                                                  const yPredicateProperty* property) = 0;
  /* 116 */ virtual const yRange* mk_DummyRange() = 0;
  /* 117 */ virtual const yRange* mk_Range(const cursor& c, const yTerm* lower, const yTerm* upper) = 0;
  /* 118 */ virtual const yNumericProperty* mk_NumericProperty(const yRange* range, const yTerm* size) = 0;
  // The base type must be nonetypeexpression or a type name; anything else is a syntax error.
  /* 119 */ virtual const yTypeExpression* mk_IntegralTypeExpression(const cursor& c,
                                                                     const yTypeExpression* base,
                                                                     const yNumericProperty* property) = 0;
  /* 120 */ virtual const yTypeExpression*
  mk_FloatTypeExpression(const cursor& c, const yTypeExpression* base, const yNumericProperty* property) = 0;
  /* 121 */ virtual const yResolution* mk_InterfaceResolution(const cursor& c, const yScopeExpr* interface,
                                                              const yScopeExpr* from) = 0;
  /* 122 */ virtual const yResolution* mk_ExternalPredicateResolution(const cursor& c,
                                                                      const yPredicateResolution* entry) = 0;
  /* 123 */ virtual const yResolution* mk_ExternalFromPredicateResolution(const cursor& c,
                                                                          const yPredicateResolution* entry,
                                                                          const yTerm* library) = 0;
  /* 124 */ virtual const yResolution* mk_FromScopePredicateResolution(const cursor& c,
                                                                       const yPredicateResolution* entry,
                                                                       const yScopeExpr* from) = 0;
  /* 125 */ virtual const yResolution* mk_RenamePredicateResolution(const cursor& c,
                                                                    const yPredicateResolution* entry,
                                                                    const yScopeExpr* from,
                                                                    const yName* name) = 0;
  /* 126 */ virtual const yPredicateResolution*
  mk_PredicateResolution(const cursor& c, const yName* name, const yPredicateResolutionProperties* p) = 0;
  /* 127 */ virtual const yPredicateResolutionProperties* mk_DummyResolutionProperties() = 0;
  /* 128 */ virtual const yPredicateResolutionProperties*
  mk_ResolutionProperties(const cursor& c, predicateOrFunction kind, const yResolveArity* arity,
                          const yEllipsis* ellipsis) = 0;
  /* 129 */ virtual predicateOrFunction mk_ResolutionProperty_Predicate() = 0;
  /* 130 */ virtual predicateOrFunction mk_ResolutionProperty_Function() = 0;
  /* 131 */ virtual const yResolveArity* mk_ResolutionProperty_DummyArity() = 0;
  /* 132 */ virtual const yResolveArity* mk_ResolutionProperty_Arity(const cursor& c,
                                                                     std::u16string_view text) = 0;
  /* 133 */ virtual const yEllipsis* mk_ResolutionProperty_NoEllipsis() = 0;
  /* 134 */ virtual const yEllipsis* mk_ResolutionProperty_Ellipsis(const cursor& c) = 0;
  // The list type of the element type: application of the type name "*".
  /* 135 */ virtual const yTypeExpression* mk_ListTypeExpression(const cursor& c,
                                                                 const yTypeExpression* element) = 0;
  // [e1, ..., en]: nested applications of "|", ending in the application of "[]".
  /* 136 */ virtual const yTerm* mk_List(const cursor& c, yList<yTerm> elements) = 0;
  // [e1, ..., en | tail]; with no elements the tail itself.
  /* 137 */ virtual const yTerm* mk_ListTail(const cursor& c, yList<yTerm> elements, const yTerm* tail) = 0;
  // [T1 || F]: "findall$2" applied to T1 and F; a second term before the double bar is a syntax error.
  /* 138 */ virtual const yTerm* mk_findall(const cursor& c, yList<yTerm> iterators,
                                            const yTerm* element) = 0;
  // `symbol` is the interned lower-case identifier, `text` the identifier as written.
  /* 139 */ virtual const yName* mk_Name(const cursor& c, Symbol symbol, std::u16string_view text) = 0;
  /* 140 */ virtual const cursor* mk_Cursor(const inputSourceFile* source, PackedCursor start,
                                            PackedCursor end) = 0;
  // From the start of `first` to the end of `last` (file of `first`; nothing is compared).
  /* 141 */ virtual const cursor* mk_CursorStartEnd(const cursor& first, const cursor& last) = 0;
  /* 142 */ virtual const cursor* mk_Cursor2(const inputSourceFile* source, PackedCursor position) = 0;
  // Reports every element that is a formula rather than an expression; returns nothing.
  /* 143 */ virtual void check_mustBeExpressionList(yList<yTerm> terms) = 0;
  // finally(A, B) with exactly two arguments is a finallyterm, otherwise an application of "finally".
  /* 144 */ virtual const yTerm* mk_FinallyOrApplyTerm(const cursor& c, yList<yTerm> arguments) = 0;
  /* 145 */ virtual const yTerm* mk_TryCatchTerm(const cursor& c, const yTerm* body,
                                                 yList<yTryHandler> handlers) = 0;
  /* 146 */ virtual const yTryHandler* mk_TryCatchHandler(const cursor& c, const yTerm* exception,
                                                          const yTerm* handler) = 0;
  /* 147 */ virtual const yTryHandler* mk_TryFinalHandler(const cursor& c, const yTerm* body) = 0;
  /* 148 */ virtual const yTerm* mk_TypeExpressionTerm(const yTypeExpression* type) = 0;
  /* 149 */ virtual const yUnit* mk_NamespaceDeclaration(const cursor& c, yList<yName> path) = 0;
  /* 150 */ virtual const yCompilerDirective* mk_OptionsCompilerDirective(const yTerm* options) = 0;
  /* 151 */ virtual const yClauseHead* mk_EntryGuardDeclaration(const yName* name, const yTerm* guard) = 0;
  // A scope expression parsed in type position as a type name; type arguments are a syntax error.
  /* 152 */ virtual const yTypeName*
  scopeExpr2maybeNamespacedSimpleTypeName_checkNoParameters(const yScopeExpr* scope) = 0;

protected:
  // Leaves the rest of the current block of list cells unused: the next cell begins a new block.
  void dropCellBlock() const { nextCell_ = cellsEnd_ = nullptr; }

private:
  static constexpr std::size_t cellsPerBlock = 32;
  [[gnu::noinline]] void takeCellBlock() const {
    nextCell_ =
        static_cast<yListCell*>(allocateReferable(cellsPerBlock * sizeof(yListCell), alignof(yListCell)));
    cellsEnd_ = nextCell_ + cellsPerBlock;
  }

  std::pmr::memory_resource* treeMemory_;
  // The free rest of the block that list cells are taken from.
  mutable yListCell* nextCell_ = nullptr;
  mutable yListCell* cellsEnd_ = nullptr;
};

} // namespace cvx::cgen

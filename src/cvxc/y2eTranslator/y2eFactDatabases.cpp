// Fact databases: a named facts section declares the domain of its database at once (with the
// constant that names it); the functors of unnamed sections are collected per member kind and
// become the scope's default class and object databases at the end of its declarations. A
// default database that already exists (from an earlier pass over a conditional section) is
// extended instead of declared again.
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eDeclarations.h"

namespace cvx::compiler::y2eTranslator {

using namespace eTree;

namespace {

// Made as the scope's own name was: it may be taken back with the file that named the scope.
eSymbol defaultName(eScope* scope, std::u16string_view suffix) {
  // The suffix is appended to the scope's own name, so a scope called customer gets
  // customer$classDB or customer$objectDB. The name depends on nothing but scope and suffix, so
  // repeated calls give the same one.
  const std::u16string name = std::u16string(scope->originalName()) + std::u16string(suffix);
  return runtime::InsertReleasableSymbol(name.data(), name.size(),
                                         runtime::symbolHash(name.data(), name.size()));
}

// The text is viewed through the symbol, because the string that defaultName built is gone once
// that function returns.
const eMemberName* defaultMemberName(eSymbol name) {
  return mk_eMemberName(eName{name, std::u16string_view(name)});
}

const eTypeName* defaultTypeName(eSymbol name, const cursor& at) {
  return mk_eTypeName(eTypeNameInfo::_new(at), mkScopeExprOpt::noscope(),
                      eName{name, std::u16string_view(name)});
}

// A kind other than classmember counts as an object database here, whatever it is.
bool isSameDBKind(const eDomainInfo& info, eMemberKind kind) {
  return kind == eMemberKind::classmember ? info.isClassFactDB() : info.isObjectFactDB();
}

eList<eMemberDeclaration> asList(const std::vector<const eMemberDeclaration*>& functors) {
  return mkList<eMemberDeclaration>(std::span<const eMemberDeclaration* const>(functors));
}

// The domain is a compound type with one alternative per functor and no alignment term. An empty
// functor list is accepted, so a named section without facts still declares its domain.
eDomainInfo* _createFactDomain(const cursor& at, const std::vector<const eMemberDeclaration*>& functors,
                               eMemberKind kind, const eMemberName* name, eScope* scope) {
  return _createNew_OrUpdate_FactDB(at, name, scope,
                                    mkTypeExpression::compoundtype(asList(functors), mkTerm::noterm()), kind);
}

void storeUnnamedFactFunctors_IfAny(const cursor& at, const std::vector<const eMemberDeclaration*>& functors,
                                    const ySectionQualifier* qualifier) {
  // An empty section must leave no trace: a cursor stored for it would make
  // createUnnamedFactDomain_IfAny declare a database without functors.
  if (functors.empty()) return;
  y2eTranslatorState& s = state();
  const bool classFacts = yTree::is<ySectionQualifier::classsectionqualifier>(qualifier);
  std::optional<cursor>& first =
      classFacts ? s.firstclassfactfunctorcursor_det : s.firstobjectfactfunctorcursor_det;
  // The position of the first section that has facts becomes the position of the whole database.
  // If two unnamed class sections bring 2 and 3 functors, one class database of 5 functors
  // results, placed at the first section.
  if (!first) first = at;
  auto& stored = classFacts ? s.classfactfunctor_nd : s.objectfactfunctor_nd;
  stored.insert(stored.end(), functors.begin(), functors.end());
}

// The collected functors of one kind as the scope's default database of that kind; the store is
// emptied.
void createUnnamedFactDomain_IfAny(eScope* scope, bool classFacts) {
  y2eTranslatorState& s = state();
  std::optional<cursor>& first =
      classFacts ? s.firstclassfactfunctorcursor_det : s.firstobjectfactfunctorcursor_det;
  // The cursor doubles as the flag that functors are waiting, since it is set only together with a
  // non-empty insertion.
  if (!first) return;
  auto& stored = classFacts ? s.classfactfunctor_nd : s.objectfactfunctor_nd;
  // Functors from sections without the class qualifier take the kind that the scope gives its
  // members by default, so it is not fixed to object members here, though the name still ends in
  // $objectDB.
  const eMemberKind kind = classFacts ? eMemberKind::classmember : defaultMemberKind(scope);
  const eSymbol name = classFacts ? _getDefaultClassFactDBName(scope) : _getDefaultObjectFactDBName(scope);
  eDomainInfo* info = _createFactDomain(*first, stored, kind, defaultMemberName(name), scope);
  // This flag is what a later pass looks for in _createNew_OrUpdate_FactDB; without it the same
  // name would be declared a second time instead of being extended.
  info->isDefaultFactDBDomain(true);
  // Cursor and functors live in the translator state, not in the scope, and must be cleared
  // together. Left behind, they would be declared again for the next scope that gets here.
  first.reset();
  stored.clear();
}

} // namespace

// The name is asked for twice: by _sectionName2TypeName for the functors' return type, and later
// for the domain itself. Both must get the same name, as the functors refer to their database by
// name only.
eSymbol _getDefaultClassFactDBName(eScope* scope) {
  return defaultName(scope, u"$classDB");
}

eSymbol _getDefaultObjectFactDBName(eScope* scope) {
  return defaultName(scope, u"$objectDB");
}

// Gives the type that the section's functors return. The domain need not exist yet: only a name
// without a scope qualifier is built, and nothing is looked up.
const eTypeName* _sectionName2TypeName(eScope* scope, const ySectionName* sectionName,
                                       const ySectionQualifier* qualifier) {
  if (yTree::is<ySectionName::sectionname>(sectionName)) {
    const yName* n = yTree::as<ySectionName::sectionname>(sectionName).name;
    return mk_eTypeName(eTypeNameInfo::_new(n->cursor), mkScopeExprOpt::noscope(), eName{n->symbol, n->text});
  }
  // This class test has to agree with the one in storeUnnamedFactFunctors_IfAny, or functors would
  // return one database's type while being listed in the other.
  if (yTree::is<ySectionQualifier::classsectionqualifier>(qualifier))
    return defaultTypeName(_getDefaultClassFactDBName(scope),
                           yTree::as<ySectionQualifier::classsectionqualifier>(qualifier).cursor);
  return defaultTypeName(_getDefaultObjectFactDBName(scope), scope->_getCursor());
}

void translateFactDeclarationList(const cursor& at, yList<yFactDeclaration> facts,
                                  const ySectionQualifier* qualifier, const ySectionName* sectionName,
                                  eScope* scope) {
  // The order is fixed by what each step needs: the functors carry the type name, and the domain
  // is built from the finished functors.
  const eTypeName* typeName = _sectionName2TypeName(scope, sectionName, qualifier);
  const std::vector<const eMemberDeclaration*> functors =
      _translateYFactList(facts, scope, typeName, qualifier);
  if (!yTree::is<ySectionName::sectionname>(sectionName)) {
    storeUnnamedFactFunctors_IfAny(at, functors, qualifier);
    return;
  }
  const yName* n = yTree::as<ySectionName::sectionname>(sectionName).name;
  const eMemberName* name = _yName2MemberName(n);
  eDomainInfo* info =
      _createFactDomain(n->cursor, functors, _translateSectionQualifier(qualifier, scope), name, scope);
  // The value of the constant names the domain, so it is made after the domain was added, and not
  // at all when the domain is marked as erroneous.
  if (!info->errorFlag()) _createNamedFactDatabaseConstant(n->cursor, name, scope);
}

eDomainInfo* _createNew_OrUpdate_FactDB(const cursor& at, const eMemberName* name, eScope* scope,
                                        const eTypeExpression* compoundType, eMemberKind kind) {
  const auto& added = eTree::as<eTypeExpression::compoundtype>(compoundType);
  eDomainInfo* existing = nullptr;
  // The callback returns true to go on searching and false to stop at a match. A match has no
  // parameters, carries the default flag, is a compound type and agrees in alignment kind and
  // database kind. A domain without the flag, such as that of a named section, is passed over, and
  // a new one is then added.
  supportOf(scope)._getDomain_nd(name->name.symbol, 0, [&](const eMemberDeclaration* declaration) {
    if (!eTree::is<eMemberDeclaration::domain>(declaration)) return true;
    const auto& domain = eTree::as<eMemberDeclaration::domain>(declaration);
    if (!domain.parameters.empty()) return true;
    auto* info = dynamic_cast<eDomainInfo*>(domain.info);
    if (!info || !info->isDefaultFactDBDomain()) return true;
    const eTypeExpression* type = info->_getType();
    if (!eTree::is<eTypeExpression::compoundtype>(type)) return true;
    const auto& old = eTree::as<eTypeExpression::compoundtype>(type);
    if (old.alignment->kind != added.alignment->kind || !isSameDBKind(*info, kind)) return true;
    existing = info;
    return false;
  });
  if (existing) {
    const auto& old = eTree::as<eTypeExpression::compoundtype>(existing->_getType());
    // Old functors stay in front and the new ones follow, so 2 existing and 3 added give 5 in that
    // order. The info object is kept and only its type replaced, which leaves references to it
    // valid.
    std::vector<const eMemberDeclaration*> functors(old.functors.begin(), old.functors.end());
    functors.insert(functors.end(), added.functors.begin(), added.functors.end());
    existing->setType(mkTypeExpression::compoundtype(asList(functors), added.alignment));
    return existing;
  }
  eDomainInfo* info =
      eDomainInfo::_new_FactDB(at, 0, _getOriginalName_eMemberName(name), scope, compoundType, kind);
  scope->addDomain(mkMemberDeclaration::domain(info, name, {}));
  return info;
}

// Call this once the scope's fact sections have all been translated; functors stored later would
// wait for the next call.
void createUnnamedFactDomains(eScope* scope) {
  createUnnamedFactDomain_IfAny(scope, false);
  createUnnamedFactDomain_IfAny(scope, true);
}

const eMemberDeclaration* _createNamedFactDatabaseConstant(const cursor& at, const eMemberName* name,
                                                           eScope* scope) {
  // These symbols stay in statics for later calls, so they are not made with the releasable kind
  // of insertion that defaultName uses.
  static const eSymbol builtInName = runtime::InsertSymbol(u"_builtin");
  static const eSymbol factdb = runtime::InsertSymbol(u"factdb");
  const eScopeExpr* builtIn = mk_eScopeExpr(eScopeInfo::_new(at), {}, eName{builtInName, u"_builtIn"}, {});
  const eTypeExpression* type = mkTypeExpression::typename_(
      mk_eTypeName(eTypeNameInfo::_new(at), mkScopeExprOpt::scope(builtIn), eName{factdb, u"factdb"}));
  // The value is the database's domain written as a type expression, under the same name as the
  // constant itself.
  const eTerm* value = mkTerm::typeexpressionterm(
      eBaseInfo::_new(at), mkTypeExpression::typename_(
                               mk_eTypeName(eTypeNameInfo::_new(at), mkScopeExprOpt::noscope(), name->name)));
  eConstantInfo* info = eConstantInfo::_new(at, name->name.text, scope, type, value);
  // No source text declares this constant, so it is marked as used from the outset and as
  // internal.
  info->setUsed(eMemberInfo::isUsedState::usedstate);
  info->isInternal(true);
  const eMemberDeclaration* declaration = mkMemberDeclaration::constant(info, name);
  scope->addMember_withCheck(declaration);
  return declaration;
}

} // namespace cvx::compiler::y2eTranslator

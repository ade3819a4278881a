// The term dispatcher: one row per term kind. Deep terms are coded on fresh stack segments
// (deepStack), so the deepest tree the parser accepts is coded on any stack.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/basicCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsConstants.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaParameter.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/termCodeSchemas.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

namespace cvx::compiler::Generation::basicCodeSchemas {

namespace {

using namespace eTree;
using K = eTerm::Kind;
using cm = continuedMode;

[[noreturn]] void unexpected(const eTerm* term, std::u16string_view what) {
  messageMgr::internalError(eTools::_getCursor_eTerm(term), u"code_Term", u": Unexpected ", what);
}

// The kinds a clause body rarely holds, out of line: the hot dispatcher below then keeps a small
// frame (its inlined callees' frames would otherwise be set up at every term).
[[gnu::noinline]] continuedMode codeRareKind(const eTerm* term, schemaParameter& parameter) {
  switch (static_cast<K>(term->kind)) {
  case K::noterm:
    return cm::cm_continued;
  case K::failterm:
    code_FailTerm(as<eTerm::failterm>(term).info);
    return cm::cm_failurecall;
  case K::succeedterm:
    code_SucceedTerm(as<eTerm::succeedterm>(term).info);
    return cm::cm_continued;
  case K::cutterm:
    code_Cut(as<eTerm::cutterm>(term).info, parameter);
    return cm::cm_continued;
  case K::cutscope:
    return _code_CutScope(as<eTerm::cutscope>(term).goal, parameter);
  case K::orterm: {
    const auto& orTerm = as<eTerm::orterm>(term);
    return _code_Or(orTerm.info, term, orTerm.left, orTerm.right, parameter);
  }
  case K::foreachterm:
    unexpected(term, u"forEach");
  case K::hasdomainterm:
    unexpected(term, u"hasDomain");
  case K::boundnessoperation:
    unexpected(term, u"boundnessOperation");
  case K::erroneousvalue:
    code_ErroneousValue(eTools::_getCursor_eTerm(term), parameter);
    return cm::cm_continued;
  case K::box:
    termCodeSchemas::code_BoxedTerm_WithCheck(nullptr, as<eTerm::box>(term).value, parameter);
    return cm::cm_continued;
  case K::typeexpressionterm:
    code_TermTE(term, nullptr, as<eTerm::typeexpressionterm>(term).type, parameter);
    return cm::cm_continued;
  case K::termreference:
    return _code_TermReference(term, parameter);
  case K::typelib:
    termCodeSchemas::code_TypeLibrary(nullptr, term, parameter);
    return cm::cm_continued;
  case K::unbox:
    return _code_UnBox(as<eTerm::unbox>(term).value, parameter);
  case K::childthis:
    code_ChildThis(term, as<eTerm::childthis>(term).where, parameter);
    return cm::cm_continued;
  case K::objectselectorapplication:
    code_ObjectSelectorApplication(term, parameter);
    return cm::cm_continued;
  default: {
    schemaFamilyKind family;
    if (isFamilyTermKind(static_cast<K>(term->kind), family))
      return installedSchemaFamily(family).code_Term(term, parameter);
    noSchemaFor(term); // every kind is coded above or by its family
  }
  }
}

// The kinds nearly every clause body is made of first; the dispatcher's other kinds, then the
// families' kinds, only after them.
continuedMode codeByKind(const eTerm* term, schemaParameter& parameter) {
  switch (static_cast<K>(term->kind)) {
  case K::termapplication:
    return _code_TermApplication(term, parameter);
  case K::bind:
    code_Bind2(as<eTerm::bind>(term).info, as<eTerm::bind>(term).where, as<eTerm::bind>(term).value,
               parameter);
    return cm::cm_continued;
  case K::andterm:
    return _code_And(as<eTerm::andterm>(term).left, as<eTerm::andterm>(term).right, parameter);
  case K::location:
    code_Location(as<eTerm::location>(term).where, parameter);
    return cm::cm_continued;
  case K::constant:
    termCodeSchemas::code_Literal(term, parameter);
    return cm::cm_continued;
  default:
    return codeRareKind(term, parameter);
  }
}

} // namespace

void code_ErroneousValue(const basicTypes::cursor& position, schemaParameter& parameter) {
  csTools::code_ConstantValue(cgen::VI_MkCVal_ErroneousValue(), position, parameter);
}

continuedMode _code_Term_WithUnBoxIfNeed(const eTerm* term, schemaParameter& parameter) {
  if (eTypeTools::is_BoxedType(eTools::_getType(term))) return _code_UnBox(term, parameter);
  return _code_Term(term, parameter);
}

continuedMode _code_Term(const eTerm* term, schemaParameter& parameter) {
  continuedMode mode = cm::cm_continued;
  deepStack::call([&] { mode = codeByKind(term, parameter); });
  return mode;
}

} // namespace cvx::compiler::Generation::basicCodeSchemas

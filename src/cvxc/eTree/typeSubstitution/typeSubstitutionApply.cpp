// Making, applying and instantiating substitutions. Application and instantiation rebuild types
// through the explicit-stack walk, so deep types and long chains of bound meta-variables never
// recurse on the machine stack.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeRewrite.h"
#include "cvxc/eTree/entityException.h"
#include "cvxc/eTree/typeBoxing/typeBoxing.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <algorithm>

namespace cvx::compiler {

using namespace eTree;

// Pairs parameters and actual types by index, so a skipped parameter still uses up its type: with
// @A, B, @C against t1, t2, t3 only A (t1) and C (t3) are stored. The result lies in the region
// that is current at the call.
typeSubstitution* typeSubstitution::_new(const cursor& position, eList<eTypeVariable> parameters,
                                         eList<eTypeExpression> actualTypes) {
  if (parameters.size() != actualTypes.size())
    messageMgr::internalErrorf(position, u"Wrong number of actual parameters");
  typeSubstitution* s = currentRegion().make<typeSubstitution>();
  for (std::uint32_t i = 0; i < parameters.size(); ++i) {
    const eTypeVariable* p = parameters[i];
    if (!is<eTypeVariable::name>(p) || !as<eTypeVariable::name>(p).isScopeParameter) continue;
    // Boxing under the false flag leaves a wide number standing alone as it is, but stores a type
    // variable X as box{X} and boxes wide numbers among the arguments of a generic type.
    s->store(as<eTypeVariable::name>(p).variable.symbol, typeBoxing::_boxTypeExpression(actualTypes[i]));
  }
  return s;
}

typeSubstitution* typeSubstitution::_new_compose(const cursor& position, eList<eTypeVariable> parameters,
                                                 eList<eTypeExpression> actualTypes,
                                                 const typeSubstitution& other) {
  // The actual types are substituted before _new boxes them, so the boxing sees the types that
  // `other` puts in. The cast is needed because _substitute_list is not const; substituteRule only
  // reads its substitution.
  return _new(position, parameters, const_cast<typeSubstitution&>(other)._substitute_list(actualTypes));
}

// Only the names of s1 get an entry and a name found in s2 alone is dropped, so the two cannot be
// swapped. With s1 mapping A to box{@B}, and s2 mapping B to string and C to symbol, the result
// maps A to box{string} and has nothing for C.
typeSubstitution* typeSubstitution::_new_composeSubst(const typeSubstitution& s1,
                                                      const typeSubstitution& s2) {
  typeSubstitution* s = currentRegion().make<typeSubstitution>();
  for (std::uint32_t i = 0; i < s1.count_; ++i)
    s->store(s1.entries_[i].name, const_cast<typeSubstitution&>(s2)._substitute(s1.entries_[i].type));
  return s;
}

namespace {

// A box around a type that is not boxed already.
const eTypeExpression* boxOf(const eTypeExpression* type) {
  return is<eTypeExpression::boxtype>(type) ? type : mkTypeExpression::boxtype(type);
}

// The rule behind _substitute: leaf answers a node that is not built of types, and rebuild puts a
// composite node together from its finished children. It makes no meta-variables: local and
// anonymous type variables pass through as written.
class substituteRule final : public eTypeRewriteRule {
public:
  explicit substituteRule(typeSubstitution& s) : s_(s) {}

  bool leaf(const eTypeExpression* type, const eTypeExpression*& result) override {
    if (isBuiltOfTypes(type)) return false;
    using K = eTypeExpression::Kind;
    switch (static_cast<K>(type->kind)) {
    case K::typename_:
      result = typeName(type);
      return true;
    case K::typevariable:
      result = variable(type);
      return true;
    default:
      result = type;
      return true; // unchanged; a meta-variable's binding is not followed
    }
  }

  const eTypeExpression* rebuild(const eTypeExpression* type,
                                 std::span<const eTypeExpression* const> children) override {
    if (is<eTypeExpression::typeapplication>(type)) {
      // The name of an application carries a substitution too, so it goes through typeName,
      // wrapped in a node of its own because typeName takes and returns type name nodes.
      const eTypeExpression* name =
          typeName(mkTypeExpression::typename_(as<eTypeExpression::typeapplication>(type).name));
      return mkTypeExpression::typeapplication(as<eTypeExpression::typename_>(name).name,
                                               mkList<eTypeExpression>(children));
    }
    // A stored type may itself be a box: with A mapped to box{X}, box{@A} arrives here with box{X}
    // as its child and stays box{X} instead of being boxed twice.
    if (is<eTypeExpression::boxtype>(type)) return boxOf(children[0]);
    return eTypeRewriteRule::rebuild(type, children);
  }

private:
  const eTypeExpression* typeName(const eTypeExpression* type) {
    const eTypeName* name = as<eTypeExpression::typename_>(type).name;
    // The type arguments written in the scope become a substitution, and s_ is applied to its
    // values, so a value that mentions @A takes what s_ stores for A. The new name carries the
    // result in its information and needs no scope any more. This happens even when s_ is empty.
    if (is<eScopeExprOpt::scope>(name->scope)) {
      const eScopeExpr* expr = as<eScopeExprOpt::scope>(name->scope).expr;
      typeSubstitution* scopeSubstitution = expr->info->_getScope()->_getTypeSubstitution(expr->parameters);
      // The substitution is set on newly made information, since name->info still belongs to the
      // node that was passed in and must stay unchanged.
      eTypeNameInfo* info = eTypeNameInfo::_new_info(*name->info);
      info->setTypeSubstitution(typeSubstitution::_new_composeSubst(*scopeSubstitution, s_));
      return mkTypeExpression::typename_(mk_eTypeName(info, mkScopeExprOpt::noscope(), name->name));
    }
    // With no entries there is nothing to record, so the node itself is the answer and no new
    // information is made.
    if (s_.empty()) return type;
    eTypeNameInfo* info = eTypeNameInfo::_new_info(*name->info);
    info->setTypeSubstitution(typeSubstitution::_new_composeSubst(s_, *name->info->getTypeSubstitution()));
    return mkTypeExpression::typename_(mk_eTypeName(info, mkScopeExprOpt::noscope(), name->name));
  }

  const eTypeExpression* variable(const eTypeExpression* type) {
    const eTypeVariable* v = as<eTypeExpression::typevariable>(type).variable;
    if (!is<eTypeVariable::name>(v) || !as<eTypeVariable::name>(v).isScopeParameter) return type;
    const eTypeExpression* stored = s_.lookUp(as<eTypeVariable::name>(v).variable.symbol);
    // A parameter without an entry stays open, so that a later substitution can still fill it.
    return stored ? stored : type;
  }

  typeSubstitution& s_;
};

} // namespace

// An empty substitution gets no short cut here: the walk still runs, and typeName still folds
// scope arguments into the names it meets.
const eTypeExpression* typeSubstitution::_substitute(const eTypeExpression* type) {
  substituteRule rule(*this);
  return rewriteType(type, rule);
}

// Keeps order and length, which _new relies on when _new_compose hands it the result.
eList<eTypeExpression> typeSubstitution::_substitute_list(eList<eTypeExpression> types) {
  smallVector<const eTypeExpression*, 8> out;
  for (const eTypeExpression* t : types) out.push_back(_substitute(t));
  return mkList<eTypeExpression>(std::span<const eTypeExpression* const>(out.begin(), out.size()));
}

namespace {

// The meta-variables an instantiation made for the type variables of a declaration, in the order
// made. Declarations have few of them: the inline room holds them without a heap allocation.
using localVariables = smallVector<std::pair<eSymbol, const eTypeExpression*>, 4>;

// The rule behind _instance. In one walk, scope parameters take their stored types, local
// variables become fresh meta-variables and a bound meta-variable gives way to its binding. Unlike
// substituteRule, it leaves type names as they are, the name of an application included.
class instanceRule final : public eTypeRewriteRule {
public:
  instanceRule(typeSubstitution& s, cursor position, localVariables& local)
      : s_(s), position_(position), local_(local) {}

  bool leaf(const eTypeExpression* type, const eTypeExpression*& result) override {
    if (isBuiltOfTypes(type)) return false;
    using K = eTypeExpression::Kind;
    switch (static_cast<K>(type->kind)) {
    case K::typename_:
      result = type;
      return true;
    case K::typevariable:
      result = variable(type);
      return true;
    case K::typemetavariable: {
      eTypeMetaVariableInfo* info = as<eTypeExpression::typemetavariable>(type).info;
      // A bound one is instantiated as its binding, the walk's single child of the node.
      if (info->_tryGetType()) return false;
      // One message per meta-variable and instantiation: an unbound one that occurs twice gives a
      // single error, yet both occurrences become notypeexpression and the walk goes on.
      if (std::find(reported_.begin(), reported_.end(), info) == reported_.end()) {
        reported_.push_back(info);
        messageMgr::errorAndContinue(position_, message::underdeterminedtype());
      }
      result = mkTypeExpression::notypeexpression();
      return true;
    }
    case K::compoundtype:
      raiseEntityException(typeSubstitution::classNameText, u"getInstance",
                           u"Compound domains cannot be 'instanced'");
    default:
      result = type;
      return true;
    }
  }

  const eTypeExpression* rebuild(const eTypeExpression* type,
                                 std::span<const eTypeExpression* const> children) override {
    // The child is the finished instance of the binding, so a chain unwinds completely: with M1
    // bound to M2 and M2 bound to string, both give string.
    if (is<eTypeExpression::typemetavariable>(type)) return children[0];
    if (is<eTypeExpression::typeapplication>(type)) {
      const eTypeName* name = as<eTypeExpression::typeapplication>(type).name;
      return mkTypeExpression::typeapplication(name, mkList<eTypeExpression>(children));
    }
    if (is<eTypeExpression::boxtype>(type)) return mkTypeExpression::boxtype(children[0]);
    return eTypeRewriteRule::rebuild(type, children);
  }

  // A part of the type that no substitution, local variable or meta-variable reached is its own
  // instance. A bound meta-variable stands for its binding, and an arrow whose argument list was
  // not made fixed is copied: a list that was free can still be freed again or read through links.
  bool keepsUnchanged(const eTypeExpression* type) const override {
    if (is<eTypeExpression::typemetavariable>(type)) return false;
    if (is<eTypeExpression::arrowtype>(type))
      return as<eTypeExpression::arrowtype>(type).arguments->isMadeFixed();
    return true;
  }

private:
  // Each meta-variable made is entered in local_, those for _ included, because _instance hands
  // them to its caller from there.
  const eTypeExpression* fresh(eSymbol name) {
    const eTypeExpression* made = eTools::_mk_eTypeMetaVariable(name);
    local_.emplace_back(name, made);
    return made;
  }

  const eTypeExpression* variable(const eTypeExpression* type) {
    const eTypeVariable* v = as<eTypeExpression::typevariable>(type).variable;
    if (is<eTypeVariable::anonymous>(v)) return fresh(runtime::InsertSymbol(u"_"));
    const auto& named = as<eTypeVariable::name>(v);
    if (named.isScopeParameter) {
      if (const eTypeExpression* stored = s_.lookUp(named.variable.symbol)) return stored;
      return type; // a parameter the substitution leaves open stays as written
    }
    // A variable named _ gets a new meta-variable at each occurrence, while another name shares
    // one throughout the walk: X, _, X, _ become M1, M2, M1, M3. Entries named _ are in local_ as
    // well, so without this test the second _ would find M2.
    if (std::u16string_view(named.variable.symbol) != u"_")
      for (const auto& [name, meta] : local_)
        if (name == named.variable.symbol) return meta;
    return fresh(named.variable.symbol);
  }

  typeSubstitution& s_;
  cursor position_;
  localVariables& local_;
  std::vector<const eTypeMetaVariableInfo*> reported_;
};

} // namespace

// Appends to `variables` without clearing it. The table of local variables lives for one call, so
// the same X in two calls gets two different meta-variables; types that must share their variables
// have to be instantiated together, as parts of one type.
const eTypeExpression* typeSubstitution::_instance(const eTypeExpression* type,
                                                   std::vector<const eTypeExpression*>& variables) {
  localVariables local;
  instanceRule rule(*this, eTools::_getCursor_eTypeExpression(type), local);
  const eTypeExpression* result = rewriteType(type, rule);
  for (const auto& entry : local) variables.push_back(entry.second);
  return result;
}

const eTypeExpression*
typeSubstitution::_getInstanceAndVariableTypes(const eTypeExpression* type,
                                               std::vector<const eTypeExpression*>& variables) {
  // The shared substitution has no entries, so scope parameters stay as written and only local
  // variables and meta-variables are replaced.
  return null()->_instance(type, variables);
}

} // namespace cvx::compiler

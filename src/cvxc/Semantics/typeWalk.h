// A walk over type expressions in the order of a left-to-right descent (a type before the types
// inside it), on an explicit stack: types nest as deep as the parser allows. The visitor sees
// every type and may hand further types to visit inside it (the scope arguments of a type name,
// the functor types of a compound type) through `inside`.
#pragma once

#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTree.h"

namespace cvx::compiler {

class typeWalk {
public:
  // The types pending in most declarations fit inside the walk: a walk per declared type
  // allocates nothing.
  typeWalk() = default;

  // Adds the types of a list, to be visited in list order before what was pending.
  void inside(eTree::eList<eTree::eTypeExpression> types) {
    for (std::uint32_t i = types.size(); i-- > 0;) pending_.push_back(types[i]);
  }
  void inside(const eTree::eTypeExpression* type) { pending_.push_back(type); }

  template <class Visit> void run(eTree::eList<eTree::eTypeExpression> roots, Visit visit) {
    using namespace eTree;
    using K = eTypeExpression::Kind;
    inside(roots);
    while (!pending_.empty()) {
      const eTypeExpression* type = pending_.back();
      pending_.pop_back();
      // What the visitor adds is visited after the type's own parts.
      visit(type, *this);
      switch (static_cast<K>(type->kind)) {
      case K::formallynamedtype:
        inside(as<eTypeExpression::formallynamedtype>(type).type);
        break;
      case K::boxtype:
        inside(as<eTypeExpression::boxtype>(type).type);
        break;
      case K::typelibtype:
        inside(as<eTypeExpression::typelibtype>(type).type);
        break;
      case K::typeapplication:
        inside(as<eTypeExpression::typeapplication>(type).parameters);
        break;
      case K::objecttype:
        inside(as<eTypeExpression::objecttype>(type).parameters);
        break;
      case K::arrowtype:
        inside(as<eTypeExpression::arrowtype>(type).returnType);
        inside(as<eTypeExpression::arrowtype>(type).arguments->_getListOrEmpty());
        break;
      default:
        break;
      }
    }
  }

private:
  eTree::smallVector<const eTree::eTypeExpression*, 32> pending_;
};

} // namespace cvx::compiler

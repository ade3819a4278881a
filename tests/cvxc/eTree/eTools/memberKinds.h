// One member declaration of each kind over the type world, each at its own line, for the tables
// of the accessor, position and checked-accessor tests.
#pragma once

#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "typeWorld.h"

namespace cvx::compiler::eTree::testing {

// Builds one declaration per member kind in the scope of a given type world and keeps a pointer to
// each, so that table tests can pick a kind by field. The constructor does all the work in a
// single pass; the fact's information has to exist before the functor that refers to it. The
// struct holds the world by reference and frees nothing itself, so the world and its region must
// outlive it and the declarations it points to.
struct memberKinds {
  using K = eMemberDeclaration::Kind;
  explicit memberKinds(typeWorld& w) : w(w) {
    // The mk and _new calls below take no region argument, so the guard on the world's region has
    // to be in place before the first of them.
    regionGuard guard(w.fx.region());
    auto& fx = w.fx;
    const eTypeExpression* integer = w.type(u"integer");
    constant = w.constant(u"c", fx.integer(1));
    predicate =
        fx.predicate(u"p", fx.predicateType({integer}, nullptr, basicTypes::predicateMode::pm_determ));
    constructor = mkMemberDeclaration::constructor(
        ePredicateInfo::_new(fx.at(40), 0, u"new", &fx.scope(), fx.predicateType({})),
        mk_eMemberName(mkName(u"new")), mkTerm::noterm());
    // Kept in a local because two declarations are built on it: the fact itself and the functor
    // that belongs to the fact.
    eFactInfo* factInfo = eFactInfo::_new(fx.at(41), 1, u"f", &fx.scope(), fx.predicateType({integer}),
                                          basicTypes::predicateMode::pm_nondeterm, eMemberKind::classmember);
    fact = mkMemberDeclaration::fact(factInfo, mk_eMemberName(mkName(u"f")), eMemberKind::classmember);
    factVariable = mkMemberDeclaration::factvariable(
        eFactInfo::_new_FactVariable(fx.at(42), 0, u"v", &fx.scope(), integer, fx.integer(0),
                                     eMemberKind::classmember),
        mk_eMemberName(mkName(u"v")), eMemberKind::classmember);
    // Passing factInfo ties this functor to the fact, so eTools::isFact accepts it. The plain
    // functor below is made without a fact and is refused.
    functor = mkMemberDeclaration::functor(
        eFunctorInfo::_new_FactOrFactVariable(fx.at(43), 1, u"f", &fx.scope(), w.type(u"point"), factInfo),
        mk_eMemberName(mkName(u"f")));
    plainFunctor =
        mkMemberDeclaration::functor(eFunctorInfo::_new(fx.at(44), 2, u"pt", &fx.scope(), w.type(u"point")),
                                     mk_eMemberName(mkName(u"pt")));
    // Looked up in the world by name, not built here, so the world must already declare a domain
    // called small.
    domain = w.declaration(u"small");
    reservedTerm = mkMemberDeclaration::reservedterm(
        eReservedTermInfo::_new(fx.at(45), 0, u"this", &fx.scope(), integer),
        mk_eMemberName(mkName(u"this")));
    eText flowless = u"x";
    // The flow decides the text: input here is written as (i), while output on the next property
    // is written as (o) and makes it read-only.
    property = mkMemberDeclaration::property(ePropertyInfo::_new(fx.at(46), flowless, &fx.scope(), integer,
                                                                 mkFlow::input(eBaseInfo::_new(fx.at(46)))),
                                             mk_eMemberName(mkName(u"x")), eMemberKind::objectmember);
    readOnlyProperty =
        mkMemberDeclaration::property(ePropertyInfo::_new(fx.at(47), u"y", &fx.scope(), integer,
                                                          mkFlow::output(eBaseInfo::_new(fx.at(47)))),
                                      mk_eMemberName(mkName(u"y")), eMemberKind::objectmember);
  }

  typeWorld& w;
  const eMemberDeclaration* constant;
  const eMemberDeclaration* predicate;
  const eMemberDeclaration* constructor;
  const eMemberDeclaration* fact;
  const eMemberDeclaration* factVariable;
  const eMemberDeclaration* functor;      // a fact's functor
  const eMemberDeclaration* plainFunctor; // a domain's functor
  const eMemberDeclaration* domain;
  const eMemberDeclaration* reservedTerm;
  const eMemberDeclaration* property;
  const eMemberDeclaration* readOnlyProperty;
};

} // namespace cvx::compiler::eTree::testing

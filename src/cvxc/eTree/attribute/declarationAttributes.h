// The attributes of whole declarations: "deprecated" and "retired" (every use is reported, with
// the explanation written in the attribute), "union" (a compound domain becomes a functorless
// union, which needs an explicit alignment), "used" (the member counts as used),
// "nodefaultconstructor" (a class gets no default constructor) and attributes with unknown names.
#pragma once

#include "cvxc/eTree/attribute/attribute.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler {

class deprecateAttribute final : public attribute {
public:
  // Reads the explanation; without a string-literal argument the attribute is erroneous at once.
  deprecateAttribute(const eTree::eTerm* term, bool retired);
  static deprecateAttribute* _new_deprecated(const eTree::eTerm* term);
  static deprecateAttribute* _new_retired(const eTree::eTerm* term);

  std::u16string name() const override { return isRetired() ? u"retired" : u"deprecated"; }
  std::u16string _toMessage() const override { return eTree::eTools::_term2Message(attributeTerm()); }
  // Reports a use once per using item (c304: a warning when deprecated, an error when retired),
  // unless the use stands in a context of the same kind.
  void onUse(const eTree::eMemberDeclaration* declaration, const eTree::eCursorInfo& user,
             const attributeKind* inForce, std::size_t inForceCount) override;
  bool isDeprecated() const override { return !errorFlag() && !retired_; }
  bool isRetired() const override { return !errorFlag() && retired_; }
  eTree::eText reason() const { return reason_; }

private:
  struct usage {
    const eTree::eCursorInfo* user;
    usage* next;
  };
  eTree::eText reason_;
  bool retired_;
  usage* registeredUsage_ = nullptr; // in region memory, newest first
};

class functorlessUnionAttribute final : public attribute {
public:
  using attribute::attribute;
  static functorlessUnionAttribute* _new(const eTree::eTerm* term);

  std::u16string name() const override { return u"union"; }
  void initialSemantic(const eTree::eMemberDeclaration* declaration) override;
  bool isFunctorlessUnion() const override { return !errorFlag(); }
  // A non-polymorphic compound domain of several functors, some with arguments, not a fact database.
  bool isLegalAttribute(const eTree::eMemberDeclaration* declaration) const override;
};

class usedEntityAttribute final : public attribute {
public:
  using attribute::attribute;
  static usedEntityAttribute* _new(const eTree::eTerm* term);

  std::u16string name() const override { return u"used"; }
  void onCalculate(const eTree::eMemberDeclaration* declaration) override;
};

class noDefaultConstructorAttribute final : public attribute {
public:
  using attribute::attribute;
  static noDefaultConstructorAttribute* _new(const eTree::eTerm* term);

  std::u16string name() const override { return u"nodefaultconstructor"; }
  void initialSemanticScope(eTree::eScope* scope) override;
  bool isNoDefaultConstructor() const override { return !errorFlag(); }
  bool isLegalScopeAttribute(eTree::eScope* scope) const override;
};

class userAttribute final : public attribute {
public:
  using attribute::attribute;
  static userAttribute* _new(const eTree::eTerm* term);

  std::u16string name() const override { return u"userAttribute"; }
  std::u16string _toMessage() const override { return eTree::eTools::_term2Message(attributeTerm()); }
  void initialSemantic(const eTree::eMemberDeclaration*) override;
  void initialSemanticScope(eTree::eScope*) override;
  bool isUserAttribute() const override { return true; }
};

} // namespace cvx::compiler

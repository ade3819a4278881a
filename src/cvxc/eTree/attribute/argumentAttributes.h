// The attributes of formal arguments: "in" and "out" (the argument's flow), "byval" (a structure
// passed by value to a foreign predicate), "inline" (an argument stored inside its functor's
// term, with an optional size), "formatstring" (the check of calls against the format) and
// arguments with unknown attributes.
#pragma once

#include "cvxc/eTree/attribute/attribute.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler {

class flowArgumentAttribute final : public argumentAttribute {
public:
  flowArgumentAttribute(const eTree::eTerm* term, basicTypes::argumentNumber argument,
                        const eTree::eFlow* flow);
  static flowArgumentAttribute* _new_input(basicTypes::argumentNumber argument, const eTree::eTerm* term);
  static flowArgumentAttribute* _new_output(basicTypes::argumentNumber argument, const eTree::eTerm* term);

  std::u16string name() const override;
  bool isLegalAttribute(const eTree::eMemberDeclaration* declaration) const override;
  // Besides equal names, "in" and "out" on one argument conflict.
  void conflictsCheck(attribute* other) override;
  const eTree::eFlow* _tryGetFlow() const override { return errorFlag() ? nullptr : flow_; }

private:
  const eTree::eFlow* flow_;
};

class byValueArgumentAttribute final : public argumentAttribute {
public:
  using argumentAttribute::argumentAttribute;
  static byValueArgumentAttribute* _new(basicTypes::argumentNumber argument, const eTree::eTerm* term);

  std::u16string name() const override { return u"byval"; }
  bool isLegalAttribute(const eTree::eMemberDeclaration* declaration) const override;
  void onCalculate(const eTree::eMemberDeclaration* declaration) override;
};

// The compile-time value of a size term: the calculator of constant expressions, replaceable
// (the result is a constant term, or null when the term has no constant value).
using constantCalculator = const eTree::eTerm* (*)(const eTree::eTerm* term);
void setConstantCalculator(constantCalculator calculator);

class inlineArgumentAttribute final : public argumentAttribute {
public:
  inlineArgumentAttribute(const eTree::eTerm* term, basicTypes::argumentNumber argument,
                          const eTree::eTerm* sizeTerm)
      : argumentAttribute(term, eTree::eTools::_getCursor_eTerm(term), argument), sizeTerm_(sizeTerm) {}
  static inlineArgumentAttribute* _new(basicTypes::argumentNumber argument, const eTree::eTerm* term,
                                       const eTree::eTerm* sizeTermOpt);

  std::u16string name() const override { return u"inline"; }
  std::u16string _toMessage() const override;
  bool isLegalAttribute(const eTree::eMemberDeclaration* declaration) const override;
  void onCalculate(const eTree::eMemberDeclaration* declaration) override;
  std::optional<std::uint32_t> _tryGetInlineSizeOpt() const override {
    return errorFlag() ? std::nullopt : inlineSize_;
  }
  const eTree::eTerm* _tryGetTerm_toLink() const override { return sizeTerm_; }

private:
  void calculateSizeTerm();
  void checkInlinedArgumentType(const eTree::eTypeExpression* type);

  const eTree::eTerm* sizeTerm_; // null: a bare "inline"
  std::optional<std::uint32_t> inlineSize_;
};

class formatStringAttribute final : public argumentAttribute {
public:
  using argumentAttribute::argumentAttribute;
  static formatStringAttribute* _new(basicTypes::argumentNumber argument, const eTree::eTerm* term);

  std::u16string name() const override { return u"formatstring"; }
  // A predicate, constructor or predicate domain whose type ends in "...".
  bool isLegalAttribute(const eTree::eMemberDeclaration* declaration) const override;
  // The check of one call against the format, when the attribute is not erroneous.
  void onGenerateUse_Arguments(const eTree::eTypeExpression* called,
                               eTree::eList<eTree::eTerm> arguments) override;
};

class userArgumentAttribute final : public argumentAttribute {
public:
  using argumentAttribute::argumentAttribute;
  static userArgumentAttribute* _new(basicTypes::argumentNumber argument, const eTree::eTerm* term);

  std::u16string name() const override { return u"userArgumentAttribute"; }
  std::u16string _toMessage() const override;
  void initialSemantic(const eTree::eMemberDeclaration*) override;
  void initialSemanticScope(eTree::eScope*) override;
  bool isUserAttribute() const override { return true; }
};

} // namespace cvx::compiler

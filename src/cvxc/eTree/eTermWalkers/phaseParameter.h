// The bookkeeping object that a late optimisation pass hands down its walk: the operations of
// the first and second excessive-variable passes and of the term-creation-places pass. A
// concrete parameter derives from dummyPhaseParameter and overrides what its pass uses.
#pragma once

#include "cvxc/eTree/eTree.h"
#include "cvxc/eTree/eYield.h"

#include <cstdint>
#include <memory>

namespace cvx::compiler::eTree {

class optimizeVarsFirstPassParam {
public:
  virtual ~optimizeVarsFirstPassParam() = default;
  virtual void addVariableInfoBind(variableInfo* variable) = 0;
  virtual bool isVariableInfoBindedOnce(variableInfo* variable) = 0;
  virtual void disableVariableAdditional() = 0;
  virtual void enableVariableAdditional() = 0;
  virtual void addVariableUsed(variableInfo* variable) = 0;
  virtual std::uint32_t _getUseNumber(variableInfo* variable) = 0;
};

class phaseParameter;

class optimizeVarsSecondPassParam {
public:
  // A superfluous variable location and the location that replaces it.
  struct excessivePair {
    const eLocation* superfluous;
    const eLocation* replacement;
  };
  // A variable location and the term bound to it.
  struct variableBind {
    const eLocation* location;
    const eTerm* term;
  };
  virtual ~optimizeVarsSecondPassParam() = default;
  virtual eList<variableBind> _getVariableList() = 0;
  virtual eList<excessivePair> _getExcessiveList() = 0;
  virtual void addExcessive(const eLocation* superfluous, const eLocation* replacement) = 0;
  // nullptr: no recorded pair matches.
  virtual const eLocation* _isExcessive(const eLocation* location) = 0;
  virtual void addVariable(const eLocation* location, const eTerm* term) = 0;
  virtual std::unique_ptr<phaseParameter> _copy() = 0;
};

class optimizeTermCreationPlacesParam {
public:
  virtual ~optimizeTermCreationPlacesParam() = default;
  virtual void addVarBind(variableInfo* variable) = 0;
  virtual eList<variableInfo> getBindList() = 0;
  virtual void _getVarBind_nd(eYield<variableInfo*> yield) = 0;
  virtual void addVarUse(variableInfo* variable) = 0;
  virtual eList<variableInfo> getUseList() = 0;
  virtual void _getVarUse_nd(eYield<variableInfo*> yield) = 0;
  virtual void absorb(optimizeTermCreationPlacesParam& other) = 0;
  virtual bool wasNonRavaveCCMeet() = 0;
  virtual void setNonRavaveCCMeet() = 0;
};

class phaseParameter : public optimizeVarsFirstPassParam,
                       public optimizeVarsSecondPassParam,
                       public optimizeTermCreationPlacesParam {};

// Every operation raises the internal exception "dummyPhaseParameter call" naming itself.
class dummyPhaseParameter : public phaseParameter {
public:
  static constexpr std::u16string_view classNameText = u"eTree/eTermVisitor/parametrized/dummyPhaseParameter";

  void addVariableInfoBind(variableInfo* variable) override;
  bool isVariableInfoBindedOnce(variableInfo* variable) override;
  void disableVariableAdditional() override;
  void enableVariableAdditional() override;
  void addVariableUsed(variableInfo* variable) override;
  std::uint32_t _getUseNumber(variableInfo* variable) override;
  eList<variableBind> _getVariableList() override;
  eList<excessivePair> _getExcessiveList() override;
  void addExcessive(const eLocation* superfluous, const eLocation* replacement) override;
  const eLocation* _isExcessive(const eLocation* location) override;
  void addVariable(const eLocation* location, const eTerm* term) override;
  std::unique_ptr<phaseParameter> _copy() override;
  void addVarBind(variableInfo* variable) override;
  eList<variableInfo> getBindList() override;
  void _getVarBind_nd(eYield<variableInfo*> yield) override;
  void addVarUse(variableInfo* variable) override;
  eList<variableInfo> getUseList() override;
  void _getVarUse_nd(eYield<variableInfo*> yield) override;
  void absorb(optimizeTermCreationPlacesParam& other) override;
  bool wasNonRavaveCCMeet() override;
  void setNonRavaveCCMeet() override;
};

} // namespace cvx::compiler::eTree

// What the development environment does between the browse files and the debugger support: a
// variable record read from a file becomes the debugger's record. The files tag type expressions
// and access ways with numbers of their own; the debugger receives terms, whose functor numbers
// count the alternatives in declaration order. Both tables are written out here.
#pragma once

#include "cvxc/browseInfoSerialize/browseRecord/browseRecord.h"
#include "cvxdebug/core/browseRecords.h"

#include <deque>
#include <stdexcept>

namespace cvx::browseTesting {

namespace brw = compiler::browseInfoSerialize;

// File tag of an access way -> functor number of the debugger's access way.
inline std::uint32_t accessWayFunctor(brw::varAccessWay::kind tag) {
  switch (tag) {
  case brw::varAccessWay::kind::ebpRegisterBase: // file tag 1
    return debug::accessWay::ebpRegisterBase;    // 4
  case brw::varAccessWay::kind::registerBase:    // 2
    return debug::accessWay::registerBase;       // 1
  case brw::varAccessWay::kind::valueByImage:    // 3
    return debug::accessWay::valueByImage;       // 3
  case brw::varAccessWay::kind::valueInRegister: // 4
    return debug::accessWay::valueInRegister;    // 2
  default:
    return debug::accessWay::inaccessible; // 5
  }
}

// File tag of a type expression -> functor number of the debugger's type expression.
inline std::uint32_t typeExpressionFunctor(brw::typeExpression::kind tag) {
  switch (tag) {
  case brw::typeExpression::kind::typeName: // file tag 1
    return debug::typeExpression::typeName; // 1
  case brw::typeExpression::kind::typeVariable:
    return debug::typeExpression::typeVariable;    // 2
  case brw::typeExpression::kind::typeApplication: // 3
    return debug::typeExpression::typeApplication; // 4
  case brw::typeExpression::kind::typeLibrary:     // 4
    return debug::typeExpression::typeLibrary;     // 3
  }
  throw std::invalid_argument("type expression tag");
}

class debuggerTerms {
public:
  debug::accessWay accessWay(const brw::varAccessWay& way) {
    debug::accessWay result;
    result.how = accessWayFunctor(way.how);
    switch (way.how) {
    case brw::varAccessWay::kind::ebpRegisterBase:
      result.number = way.offset;
      break;
    case brw::varAccessWay::kind::registerBase:
      result.number = static_cast<std::int32_t>(way.registerId);
      for (std::size_t i = 0; i + 4 <= way.offsets.size(); i += 4)
        result.offsets.push_back(
            static_cast<std::int32_t>(way.offsets[i] | way.offsets[i + 1] << 8 | way.offsets[i + 2] << 16 |
                                      static_cast<std::uint32_t>(way.offsets[i + 3]) << 24));
      break;
    case brw::varAccessWay::kind::valueInRegister:
      result.number = static_cast<std::int32_t>(way.registerId);
      break;
    case brw::varAccessWay::kind::valueByImage:
      result.image = way.image;
      break;
    default:
      break;
    }
    return result;
  }

  const debug::typeExpression* type(const brw::typeExpression& type) {
    debug::typeExpression result;
    result.how = typeExpressionFunctor(type.how);
    switch (type.how) {
    case brw::typeExpression::kind::typeName:
      result.scope = type.scopeName, result.scopeParameters = type.scopeArity;
      result.domain = type.name, result.domainParameters = type.arity;
      break;
    case brw::typeExpression::kind::typeVariable:
      result.variable = type.name;
      break;
    case brw::typeExpression::kind::typeLibrary:
      result.way = accessWay(type.library);
      break;
    case brw::typeExpression::kind::typeApplication:
      result.applied = this->type(type.operands.at(0));
      for (std::size_t i = 1; i < type.operands.size(); ++i)
        result.arguments.push_back(this->type(type.operands[i]));
      break;
    }
    store_.push_back(std::move(result));
    return &store_.back();
  }

  debug::variableInfo variable(const brw::variableInfo& record) {
    return {record.name, type(record.type), accessWay(record.way)};
  }

private:
  std::deque<debug::typeExpression> store_;
};

} // namespace cvx::browseTesting

// Values of variables, fact arguments and sub-terms as value records, over the initialised type
// map (one is initialised on demand, since the records' proxies outlive the call).
#include "cvxdebug/core/variableAccess.h"
#include "cvxdebug/debugExports.h"
#include "cvxdebug/resultLists.h"

namespace cvx::debug::exports {

namespace {

using coreValue = cvx::debug::valueRecord;

// What one value query works with: the type map, the formatter, the environment's objects.
struct valueCall {
  explicit valueCall(session s) : s(s), state(persistentTypeMap(s)) {}

  session s;
  typeMapState& state;
  valueFormatter formatter{state.types, state.host};
  variableAccess access{state.types, formatter};
  typeObjectWrappers objects;
};

// A record for a query that could not be answered: no proxy, "???".
coreValue unanswered(const std::u16string& name) {
  return {name, std::nullopt, nullptr, 0, u"???"};
}

coreValue variableValue(valueCall& call, thread t, browse b, variableInfo variable, std::uint32_t frameBase) {
  if (!variable) return unanswered(u"");
  const cvx::debug::variableInfo info = call.objects.terms.variableOf(*variable);
  try {
    environmentThread stopped(t, call.s);
    environmentBrowse types(b, call.objects);
    return call.access.variableValue(&stopped, b ? &types : nullptr, info, frameBase);
  } catch (const badDebuggeeData&) {
    return unanswered(info.name);
  }
}

} // namespace

valueRecord CVX_DEBUG_CALL dbg_GetVariableValue(session s, browse b, variableInfo variable,
                                                std::uint32_t frameBase) {
  valueCall call(s);
  return exportValueRecord(variableValue(call, s ? s->threadContext() : nullptr, b, variable, frameBase),
                           call.state, s);
}

valueRecord CVX_DEBUG_CALL dbg_GetVarValue(session s, thread t, browse b, variableInfo variable,
                                           std::uint32_t frameBase) {
  valueCall call(s);
  return exportValueRecord(variableValue(call, t, b, variable, frameBase), call.state, s);
}

valueRecord CVX_DEBUG_CALL dbg_GetFactArgumentValue(session s, browse b, variableInfo variable,
                                                    std::uint32_t factAddress, std::uint32_t object) {
  valueCall call(s);
  coreValue value = unanswered(u"");
  if (variable) {
    const cvx::debug::variableInfo info = call.objects.terms.variableOf(*variable);
    try {
      environmentThread stopped(s ? s->threadContext() : nullptr, s);
      environmentBrowse types(b, call.objects);
      value = call.access.factArgumentValue(&stopped, b ? &types : nullptr, info, factAddress, object);
    } catch (const badDebuggeeData&) {
      value = unanswered(info.name);
      value.valueWord = factAddress;
    }
  }
  return exportValueRecord(value, call.state, s);
}

std::uint32_t CVX_DEBUG_CALL dbg_GetNumOfSubTerms(session s, valueRecord value) {
  if (!value) return 0;
  valueCall call(s);
  try {
    return call.access.numOfSubTerms(importValueRecord(*value, call.state, call.objects));
  } catch (const badDebuggeeData&) {
    return 0;
  }
}

TCvxListItem* CVX_DEBUG_CALL dbg_GetSubTerms(session s, browse b, valueRecord value) {
  std::vector<exportedValue*> parts;
  if (value) {
    valueCall call(s);
    environmentThread stopped(s ? s->threadContext() : nullptr, s);
    environmentBrowse types(b, call.objects);
    // Damaged data ends the walk inside; the sub-terms found so far are the answer.
    for (const coreValue& part : call.access.subTerms(&stopped, b ? &types : nullptr,
                                                      importValueRecord(*value, call.state, call.objects)))
      parts.push_back(exportValueRecord(part, call.state, s));
  }
  return valueList(parts);
}

} // namespace cvx::debug::exports

// The type-analysis tracer. Literal text goes to the diagnostic log; types and terms go through
// the internal tree printer over the log's stream, made on the first print of a traced clause.
#include "cvxc/TypeAnalysis/traceTypeConstraint/traceTypeConstraint.h"

#include "cvxc/PrettyPrint/eTreePPInternal.h"
#include "cvxc/PrettyPrint/stringOutput.h"
#include "cvxc/Support/log/log.h"
#include "cvxc/TypeAnalysis/reductionStamps.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eTools.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

namespace cvx::compiler::traceTypeConstraint {
namespace {

using record = eTypeMetaVariableInfo::variableRecord;
using bound = eTypeMetaVariableInfo::bound;

struct tracerState {
  bool on = false;
  std::unique_ptr<PrettyPrint::eTreePP_internal> printer;
  // While an isle is rendered into a string, every write goes to this printer instead.
  PrettyPrint::eTreePP* redirected = nullptr;
};

tracerState& state() {
  static tracerState s;
  return s;
}

// The printer writes to the log's stream directly, which stays open while the log is off: every
// trace point asks both switches.
bool active() {
  return state().on && log::isOn();
}

PrettyPrint::eTreePP& pp() {
  tracerState& s = state();
  if (s.redirected) return *s.redirected;
  if (!s.printer) s.printer = std::make_unique<PrettyPrint::eTreePP_internal>(log::_getLogStream());
  return *s.printer;
}

void write(std::u16string_view text) {
  if (PrettyPrint::eTreePP* redirected = state().redirected)
    redirected->write(text);
  else
    log::write(text);
}
// The texts of the fixed types of the run region, made once: the isle texts of the search print
// every one-of's candidate types again for each step, and most candidates are the declared types
// of the built-in and class predicates. A fixed type reads no meta-variable, and the run region
// gives no address to another object while its release count stands, so a text once made stays
// the type's text; a release of the run region forgets them all.
class runTypeTexts {
public:
  // The text kept for the type, if any.
  const std::u16string* find(const eTypeExpression* t) {
    eTree::eRegion& run = eTree::runRegion();
    if (run.releaseCount() != releaseCount_) {
      texts_.clear();
      releaseCount_ = run.releaseCount();
    }
    const auto found = texts_.find(t);
    return found == texts_.end() ? nullptr : &found->second;
  }
  // Whether the type's text may be kept.
  static bool qualifies(const eTypeExpression* t) {
    return reductionStamps::isFixedType(t) && eTree::runRegion().contains(t);
  }
  // Makes and keeps the text of a type that qualifies.
  const std::u16string& add(const eTypeExpression* t) {
    PrettyPrint::stringOutput out;
    PrettyPrint::eTreePP_internal printer(out);
    printer.pp_eTypeExpression(t);
    return texts_.emplace(t, out.take()).first->second;
  }

private:
  std::unordered_map<const eTypeExpression*, std::u16string> texts_;
  std::uint64_t releaseCount_ = 0;
};

runTypeTexts& runTypes() {
  static runTypeTexts texts;
  return texts;
}

void type(const eTypeExpression* t) {
  // Accelerate the texts of isles: a fixed type of the run is printed once. (A type's text does
  // not depend on what was written before it: an isle's printer stays at indentation level 0.)
  if (state().redirected && !eTree::is<eTypeExpression::typemetavariable>(t)) {
    runTypeTexts& texts = runTypes();
    if (const std::u16string* text = texts.find(t)) return write(*text);
    if (texts.qualifies(t)) return write(texts.add(t));
  }
  pp().pp_eTypeExpression(t);
}
void variable(eTypeMetaVariableInfo* v) {
  type(v->_mk_type());
}

void relationMark(eTypeMetaVariableInfo::literalSubtype literal) {
  write(u" <");
  if (literal == eTypeMetaVariableInfo::literalSubtype::literal) write(u"l");
  write(u" ");
}

void boxedVariable(const record& r) {
  switch (r.mode) {
  case eTypeMetaVariableInfo::boxUnbox::box:
    write(u"box$(");
    variable(r.variable);
    write(u")");
    break;
  case eTypeMetaVariableInfo::boxUnbox::unbox:
    write(u"unbox$(");
    variable(r.variable);
    write(u")");
    break;
  default:
    variable(r.variable);
  }
}

void boundList(eTypeMetaVariableInfo::boundList bounds) {
  for (const bound* b : bounds) {
    write(u"            ");
    if (b->kind == eTypeMetaVariableInfo::boundKind::upper) {
      write(u"_");
      relationMark(b->literal);
      type(b->type);
    } else {
      type(b->type);
      relationMark(b->literal);
      write(u"_");
    }
    write(u"\n");
  }
}

std::u16string testText(const eTypeMetaVariableInfo::test& t) {
  if (t.kind == eTypeMetaVariableInfo::test::Kind::facttype) return u"facttype(...)";
  return u"conversionpossible(" + eTree::eTools::_typeExpression2Message(t.from) + u", " +
         eTree::eTools::_typeExpression2Message(t.to) + u")";
}

// A variable's constraints; where `upTo` is given, only the records and tests it counts.
void variableConstraints(eTypeMetaVariableInfo* v,
                         const eTypeMetaVariableInfo::lastingCounts* upTo = nullptr) {
  write(u"        ");
  variable(v);
  write(u"\n");
  eTypeMetaVariableInfo::boundList lower, upper;
  v->getBounds(lower, upper);
  boundList(lower);
  boundList(upper);
  const auto subtype = [](const record& r) {
    write(u"        ... ");
    boxedVariable(r);
    relationMark(r.literal);
    write(u"_\n");
    return true;
  };
  const auto supertype = [](const record& r) {
    write(u"        ... _");
    relationMark(r.literal);
    boxedVariable(r);
    write(u"\n");
    return true;
  };
  std::u16string tests;
  const auto test = [&](const eTypeMetaVariableInfo::test& t) {
    tests += testText(t) + u" ";
    return true;
  };
  if (upTo) {
    v->getSubtypeVariable_nd(subtype, *upTo);
    v->getSupertypeVariable_nd(supertype, *upTo);
    v->_getTest_nd(test, *upTo);
  } else {
    v->getSubtypeVariable_nd(subtype);
    v->getSupertypeVariable_nd(supertype);
    v->_getTest_nd(test);
  }
  if (!tests.empty()) write(u"    tests : " + tests + u"\n");
}

void isleBody(const isle& i) {
  if (typeConstraintIsle::isEmpty_isle(i)) {
    write(u"    empty\n");
    return;
  }
  if (i.isConflict()) {
    write(u"    conflict\n");
    return;
  }
  write(u"    isle\n");
  for (const typeConstraintIsle::oneof& o : i.oneofs) {
    write(u"        ");
    write(o.name ? std::u16string_view(o.name) : std::u16string_view());
    write(u" : ");
    type(o.type);
    pp().nl();
  }
  std::vector<std::pair<std::u16string, eTypeMetaVariableInfo*>> sorted;
  for (eTypeMetaVariableInfo* v : i.variables)
    sorted.emplace_back(eTree::eTools::_typeExpression2Message(v->_mk_type()), v);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, v] : sorted) variableConstraints(v);
  for (const typeConstraintIsle::objSel& s : i.objectSelectors) {
    write(u"            objsel: ");
    pp().pp_eTerm(s.term);
    write(u" : ");
    type(s.objectType);
    write(u"; ");
    pp().pp_eTerm(s.term);
    write(u":");
    write(s.selector->name.symbol ? std::u16string_view(s.selector->name.symbol) : std::u16string_view());
    write(u" : ");
    type(s.memberType);
    write(u"\n");
  }
  write(u"    end isle\n");
}

} // namespace

std::u16string isleText(const isle& i) {
  return isleText(i, {});
}

std::u16string isleText(const isle& i, std::span<const eTypeMetaVariableInfo::lastingCounts> asKept) {
  PrettyPrint::stringOutput out;
  PrettyPrint::eTreePP_internal printer(out);
  struct redirect {
    PrettyPrint::eTreePP* previous;
    explicit redirect(PrettyPrint::eTreePP* to) : previous(std::exchange(state().redirected, to)) {}
    ~redirect() { state().redirected = previous; }
  } into(&printer);
  if (i.isConflict()) return u"conflict";
  for (const typeConstraintIsle::oneof& o : i.oneofs) {
    write(o.name ? std::u16string_view(o.name) : std::u16string_view());
    write(u" : ");
    type(o.type);
    for (const eTree::memberAndTypeInstance* candidate : o.candidates) {
      write(u" | ");
      type(candidate->type);
    }
    write(u"\n");
  }
  for (std::size_t k = 0; k < i.variables.size(); ++k)
    variableConstraints(i.variables[k], k < asKept.size() ? &asKept[k] : nullptr);
  for (const typeConstraintIsle::objSel& s : i.objectSelectors) {
    pp().pp_eTerm(s.term);
    write(u" : ");
    type(s.objectType);
    write(u" : ");
    write(s.selector->name.symbol ? std::u16string_view(s.selector->name.symbol) : std::u16string_view());
    write(u" : ");
    type(s.memberType);
    write(u"\n");
  }
  return out.take();
}

void trace(bool on) {
  state().on = on;
  state().printer.reset();
}

bool isTracing() {
  return state().on;
}

void traceOneOf(const eTypeExpression* expected, const eTree::memberAndTypeInstance* candidate) {
  if (!active()) return;
  pp().write(u"        ");
  pp().write(eTree::eTools::_memberOnlyName2Message(candidate->declaration));
  pp().write(u" : ");
  type(expected);
  pp().nl();
  type(eTree::eTools::_getMemberInfo(candidate->declaration)->_getType());
  pp().nl();
}

void traceBoundsVar(eTypeMetaVariableInfo* v) {
  if (!active()) return;
  variable(v);
  write(u"#\n");
}

void traceBounds(eTypeMetaVariableInfo* v, const eTypeExpression* t) {
  if (!active()) return;
  variable(v);
  write(u" <<-- ");
  type(t);
  write(u"\n");
}

void traceState(std::u16string_view caption, const std::vector<isle>& isles) {
  if (!active()) return;
  write(caption);
  write(u"\nstate\n");
  for (const isle& i : isles) isleBody(i);
  write(u"end state\n");
}

void traceState_term(const eTree::eTerm* term, const std::vector<isle>& isles) {
  if (!active()) return;
  traceState(eTree::eTools::_term2Message(term), isles);
}

void traceIsle(std::u16string_view caption, const isle& i) {
  if (!active()) return;
  write(caption);
  write(u"\n");
  isleBody(i);
}

void traceFailedIsle(const isle& i) {
  if (!active()) return;
  write(u"    failed Isle\n");
  isleBody(i);
  write(u"    end failed Isle\n");
}

void logLine(std::u16string_view text) {
  write(text);
  write(u"\n");
}

} // namespace cvx::compiler::traceTypeConstraint

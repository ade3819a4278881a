// The tree dump: one writer that walks every alternative of the model. See yTreeDump.h for the
// format. Cursors show positions only (never file objects), so dumps are stable across runs.
#include "cvxc/yTree/yTreeDump.h"

#include "cvxc/Support/decimalText.h"

#include <string_view>
#include <vector>

namespace cvx::compiler::yTreeDump {

using namespace yTree;

namespace {

// Turns a syntax tree, or one term or type, into indented text with a line per node or label. The
// entry functions at the end create a writer, give it the root and call finish last, since finish
// runs the tasks still waiting. Methods ending in Now write a node's own lines and schedule the
// children that can nest; finish pops these from a stack, which keeps depth-first order. The
// methods share the open line and the depth, so a line must be closed with end before parts below
// it begin. Finished text collects in result_ and goes to the sink in pieces if there is one.
std::u16string position(basicTypes::packedCursor p) {
  auto lc = runtime::unpackCursor(p);
  return decimalText(lc.line) + u":" + decimalText(lc.column);
}

// Lines deeper than this keep the indentation of this depth and show their depth as a number,
// so a line's length does not grow with the depth of the tree.
constexpr int indentedDepths = 50;

// The writer walks the tree without recursing on the machine stack: a node whose parts can nest
// without bound (terms, types, flows, units, body items, names of types, domains and scopes) is
// a task on an explicit stack. Each task writes its lines in order; once it has put a task on the
// stack, its later lines wait behind that task as line tasks of their own.
class writer {
public:
  // Writes the node's lines and those of everything below it; returns the whole text.
  std::u16string finish() {
    // The entry functions schedule the root's parts outside of run, so they are still in
    // scheduled_. Without this step the loop would find pending_ empty and stop before writing
    // them.
    flushScheduled();
    while (!pending_.empty()) {
      // Taken off the stack before it runs, so that its own parts land on top of its later
      // siblings and finish before them. With siblings a and b, pending_ holds b below a; the
      // children of a go above b, and the whole of a is written before b begins.
      task next = std::move(pending_.back());
      pending_.pop_back();
      // A line task carries its finished text, indentation included, so depth_ need not be
      // restored for it.
      if (next.kind == taskKind::line) {
        emit(next.line);
        continue;
      }
      // The task that ran before may have been at another depth; head and nested count from this
      // value.
      depth_ = next.depth;
      run(next);
      // Leaves scheduled_ empty for the next task. The test in end depends on that: anything found
      // there was scheduled by the running task.
      flushScheduled();
    }
    // Sends what emit still holds because it did not reach sinkPiece. With a sink the caller gets
    // an empty string, as the text has already gone out; without one result_ is moved from, so a
    // writer serves for one dump.
    if (sink_ && !result_.empty()) sink_->write(result_);
    return sink_ ? std::u16string() : std::move(result_);
  }

  // Text goes to the sink as it is written, in pieces of a bounded size, instead of into one
  // string: a dump into the log costs no more memory than the log's own buffer.
  explicit writer(platform::textOutput* sink = nullptr) : sink_(sink) {}

  void cursor(const yCursor& c) {
    if (basicTypes::isPredefinedCursor(c)) {
      out += u" @-";
      return;
    }
    out += u" @" + position(c.start) + u"-" + position(c.end);
  }
  // Starts the line of a node at the current depth.
  void head(std::u16string_view text) {
    // Two spaces per level up to the limit: depth 3 gives 6 spaces and depth 50 gives 100. Depth
    // 51 keeps the 100 spaces and adds [51], so the level can still be read from the line.
    if (depth_ <= indentedDepths) {
      out.append(static_cast<std::size_t>(depth_) * 2, u' ');
    } else {
      out.append(static_cast<std::size_t>(indentedDepths) * 2, u' ');
      out += u"[" + decimalText(static_cast<std::uint32_t>(depth_)) + u"] ";
    }
    out += text;
  }
  void headAt(std::u16string_view text, const yCursor& c) {
    head(text);
    cursor(c);
  }
  // Brings its own leading space, so callers put no separator before it.
  void quoted(std::u16string_view text) {
    out += u" \"";
    out += text;
    out += u"\"";
  }
  // Ends the line: written at once unless it has to wait behind a task of this one.
  void end() {
    out += u'\n';
    // With nothing scheduled, what came before this line is already written and it can follow at
    // once. Otherwise it has to queue. In a conditional unit the condition is scheduled first, and
    // the label of the then part would come out above the condition if it were written here.
    if (scheduled_.empty()) {
      emit(out);
    } else {
      // Takes a copy, since out is cleared below for the next line. The depth is stored but not
      // read for lines, whose indentation is already part of the text.
      scheduled_.push_back(task{taskKind::line, depth_, nullptr, out});
    }
    out.clear();
  }

  // The node's parts, one level deeper.
  template <class F> void nested(F&& parts) {
    // The lambda runs here, between the two changes of depth_, so its captures by reference stay
    // valid and schedule records the deeper level. Nothing of it is kept for later: tasks hold
    // node pointers, which is why the tree must stay alive until finish returns.
    ++depth_;
    parts();
    --depth_;
  }
  // The label stands one level below the current node and the elements two levels below it: under
  // syntaxtree at depth 0, the units label is at depth 1 and each unit at depth 2. An empty list
  // leaves no trace, not even its label. Since the method nests by itself, calling it inside
  // nested adds a further level.
  template <class T, class F> void list(std::u16string_view label, yList<T> elements, F&& each) {
    if (elements.empty()) return;
    nested([&] {
      head(label);
      out += u":";
      end();
      nested([&] {
        for (const T* element : elements) each(element);
      });
    });
  }

  // The nodes that can nest without bound are visited through the task stack.
  void term(const yTerm* t) { schedule(taskKind::term, t); }
  // These wrappers fix the pointer type before it turns into const void*. run casts back by the
  // task's kind alone, so the kind passed here has to match the parameter's type.
  void typeExpression(const yTypeExpression* t) { schedule(taskKind::typeExpression, t); }
  void flow(const yFlow* f) { schedule(taskKind::flow, f); }
  void unit(const yUnit* u) { schedule(taskKind::unit, u); }
  void bodyItem(const yScopeBodyItem* i) { schedule(taskKind::bodyItem, i); }
  void typeName(const yTypeName* n) { schedule(taskKind::typeName, n); }
  void domainName(const yDomainName* n) { schedule(taskKind::domainName, n); }
  void scopeExpr(const yScopeExpr* e) { schedule(taskKind::scopeExpr, e); }

private:
  // The kind is the only record of what a task's node points to. A new kind needs a wrapper that
  // schedules it and a case in run with the same type.
  enum class taskKind { line, term, typeExpression, flow, unit, bodyItem, typeName, domainName, scopeExpr };
  struct task {
    taskKind kind;
    int depth;
    const void* node;
    // Set for line tasks only; the others leave it empty and use node instead.
    std::u16string line;
  };

  // Stores the depth of this moment, because by the time the task runs depth_ will have moved on.
  void schedule(taskKind kind, const void* node) { scheduled_.push_back(task{kind, depth_, node, {}}); }
  // The tasks the last one scheduled run next, in the order it scheduled them.
  void flushScheduled() {
    // Pushed from last to first, as the back of pending_ runs first. Having scheduled a, b and c,
    // a task leaves c, b, a on the stack, and a comes off first.
    for (auto it = scheduled_.rbegin(); it != scheduled_.rend(); ++it) pending_.push_back(std::move(*it));
    scheduled_.clear();
  }
  void run(const task& t) {
    switch (t.kind) {
    case taskKind::line:
      break;
    case taskKind::term:
      termNow(static_cast<const yTerm*>(t.node));
      break;
    case taskKind::typeExpression:
      typeExpressionNow(static_cast<const yTypeExpression*>(t.node));
      break;
    case taskKind::flow:
      flowNow(static_cast<const yFlow*>(t.node));
      break;
    case taskKind::unit:
      unitNow(static_cast<const yUnit*>(t.node));
      break;
    case taskKind::bodyItem:
      bodyItemNow(static_cast<const yScopeBodyItem*>(t.node));
      break;
    case taskKind::typeName:
      typeNameNow(static_cast<const yTypeName*>(t.node));
      break;
    case taskKind::domainName:
      domainNameNow(static_cast<const yDomainName*>(t.node));
      break;
    case taskKind::scopeExpr:
      scopeExprNow(static_cast<const yScopeExpr*>(t.node));
      break;
    }
  }

  void emit(std::u16string_view text) {
    result_ += text;
    // Checked after the whole line is added, so a line is not split between two pieces and a piece
    // can exceed the limit. With 32,760 units held, a line of 20 makes one piece of 32,780.
    // Without a sink the text just grows until finish returns it.
    if (sink_ && result_.size() >= sinkPiece) {
      sink_->write(result_);
      result_.clear();
    }
  }
  // Counted in char16_t units, so a full piece is at least 65,536 bytes.
  static constexpr std::size_t sinkPiece = 32768;

  std::u16string out; // the line being written
  std::u16string result_;
  // Null means that the text is collected for the caller. The sink is not owned and must outlive
  // the writer.
  platform::textOutput* sink_ = nullptr;
  std::vector<task> scheduled_; // scheduled by the running task, in order
  std::vector<task> pending_;   // the next task to run is at the back
  int depth_ = 0;

public:
  // --- Names and scope expressions ----------------------------------------------------------------
  void name(const yName* n) {
    headAt(u"name", n->cursor);
    quoted(n->text);
    end();
  }
  void names(std::u16string_view label, yList<yName> list_) {
    list(label, list_, [&](const yName* n) { name(n); });
  }

  // The name and the namespace parts hold no nested nodes and are written at once. The type
  // arguments may contain scope expressions again, so typeList puts them on the task stack.
  void scopeExprNow(const yScopeExpr* e) {
    head(u"scopeexpr");
    end();
    nested([&] { name(e->name); });
    names(u"namespace", e->nameSpace);
    typeList(u"arguments", e->arguments);
  }
  void scopeExprs(std::u16string_view label, yList<yScopeExpr> l) {
    list(label, l, [&](const yScopeExpr* e) { scopeExpr(e); });
  }
  // The missing scope gets a line of its own, so a scope without a construction type or a closing
  // name still shows the same number of parts.
  void scopeExprOpt(const yScopeExprOpt* e) {
    if (is<yScopeExprOpt::noscopeexpr>(e)) {
      head(u"noscopeexpr");
      end();
      return;
    }
    head(u"definedscopeexpr");
    end();
    nested([&] { scopeExpr(as<yScopeExprOpt::definedscopeexpr>(e).scope); });
  }
  // Each case leaves its line open, so that monitor can follow the cursor; the end after the
  // switch closes it for the three kinds alike. An implementkind has no monitor mark to show.
  void scopeKind(const yScopeKind* k) {
    switch (k->kind) {
    case yScopeKind::Kind::interfacekind:
      headAt(u"interfacekind", as<yScopeKind::interfacekind>(k).cursor);
      if (as<yScopeKind::interfacekind>(k).monitor) out += u" monitor";
      break;
    case yScopeKind::Kind::classkind:
      headAt(u"classkind", as<yScopeKind::classkind>(k).cursor);
      if (as<yScopeKind::classkind>(k).monitor) out += u" monitor";
      break;
    case yScopeKind::Kind::implementkind:
      headAt(u"implementkind", as<yScopeKind::implementkind>(k).cursor);
      break;
    }
    end();
  }

  // --- Units --------------------------------------------------------------------------------------
  void unitNow(const yUnit* u) {
    switch (u->kind) {
    case yUnit::Kind::scope: {
      const auto& s = as<yUnit::scope>(u);
      head(u"scope");
      end();
      nested([&] {
        scopeKind(s.openingKind);
        scopeExpr(s.name);
        scopeExprOpt(s.constructionType);
      });
      bodyItems(u"body", s.body);
      // By now the name and the body items are scheduled, so the closing kind's line waits behind
      // them and comes out after the body, although this code runs before any body item is
      // written.
      nested([&] {
        scopeKind(s.closingKind);
        scopeExprOpt(s.closingName);
      });
      terms(u"attributes", s.attributes);
      break;
    }
    case yUnit::Kind::ravavegoal: {
      const auto& g = as<yUnit::ravavegoal>(u);
      headAt(u"ravavegoal", g.cursor);
      end();
      nested([&] {
        term(g.goal);
        // The goal is already scheduled, so the line for the end of the clause queues behind it.
        endClause(g.end);
      });
      break;
    }
    case yUnit::Kind::directiveoutsidescope: {
      const auto& d = as<yUnit::directiveoutsidescope>(u);
      headAt(u"directiveoutsidescope", d.cursor);
      end();
      nested([&] { directive(d.directive); });
      break;
    }
    case yUnit::Kind::conditionalunit: {
      const auto& c = as<yUnit::conditionalunit>(u);
      headAt(u"conditionalunit", c.cursor);
      end();
      nested([&] {
        // The condition is either a formula or a directive, and the extra line tells which. The
        // formula goes through the task stack, whereas a directive is written directly and
        // schedules the terms and scopes it contains.
        if (is<yConditionalUnitExpression::ifformula>(c.condition)) {
          head(u"ifformula");
          end();
          nested([&] { term(as<yConditionalUnitExpression::ifformula>(c.condition).formula); });
        } else {
          head(u"ifdirective");
          end();
          nested([&] { directive(as<yConditionalUnitExpression::ifdirective>(c.condition).directive); });
        }
      });
      // Called outside nested, since list goes one level deeper itself; both labels thus line up
      // with the condition's line. An empty else part is not shown.
      units(u"then", c.thenUnits);
      units(u"else", c.elseUnits);
      break;
    }
    case yUnit::Kind::namespacedeclaration: {
      const auto& n = as<yUnit::namespacedeclaration>(u);
      headAt(u"namespacedeclaration", n.cursor);
      end();
      names(u"path", n.path);
      break;
    }
    }
  }
  void units(std::u16string_view label, yList<yUnit> l) {
    list(label, l, [&](const yUnit* u) { unit(u); });
  }

  void directive(const yCompilerDirective* d) {
    using D = yCompilerDirective;
    switch (d->kind) {
    case D::Kind::directiveinclude:
      simpleWithTerm(u"directiveinclude", as<D::directiveinclude>(d).file);
      break;
    case D::Kind::directiverequire:
      simpleWithTerm(u"directiverequire", as<D::directiverequire>(d).file);
      terms(u"alternatives", as<D::directiverequire>(d).alternatives);
      break;
    case D::Kind::directiveerror:
      simpleWithTerm(u"directiveerror", as<D::directiveerror>(d).text);
      break;
    case D::Kind::directivemessage:
      simpleWithTerm(u"directivemessage", as<D::directivemessage>(d).text);
      break;
    case D::Kind::directiveexport:
      headAt(u"directiveexport", as<D::directiveexport>(d).cursor);
      end();
      scopeExprs(u"scopes", as<D::directiveexport>(d).scopes);
      break;
    case D::Kind::directiveexternally:
      headAt(u"directiveexternally", as<D::directiveexternally>(d).cursor);
      end();
      list(u"subjects", as<D::directiveexternally>(d).subjects, [&](const yDirectiveExternallySubject* s) {
        if (is<yDirectiveExternallySubject::externalscope>(s)) {
          head(u"externalscope");
          end();
          nested([&] { scopeExpr(as<yDirectiveExternallySubject::externalscope>(s).scope); });
        } else {
          const auto& f = as<yDirectiveExternallySubject::externalscopefromcomponent>(s);
          head(u"externalscopefromcomponent");
          end();
          nested([&] {
            scopeExpr(f.scope);
            term(f.component);
          });
        }
      });
      break;
    case D::Kind::directiveoptions:
      simpleWithTerm(u"directiveoptions", as<D::directiveoptions>(d).options);
      break;
    }
  }
  // For directives whose content is a single term. No cursor is shown on the directive's own line;
  // positions appear from the term downwards.
  void simpleWithTerm(std::u16string_view text, const yTerm* t) {
    head(text);
    end();
    nested([&] { term(t); });
  }

  // --- Scope bodies -------------------------------------------------------------------------------
  void bodyItems(std::u16string_view label, yList<yScopeBodyItem> l) {
    list(label, l, [&](const yScopeBodyItem* i) { bodyItem(i); });
  }
  // A body item adds no line of its own for the two section kinds: the section's line takes its
  // place at the same depth. Conditional blocks contain body items again, which is why items are
  // tasks.
  void bodyItemNow(const yScopeBodyItem* i) {
    switch (i->kind) {
    case yScopeBodyItem::Kind::scopequalifiersection:
      qualifierSection(as<yScopeBodyItem::scopequalifiersection>(i).section);
      break;
    case yScopeBodyItem::Kind::usualsection:
      usualSection(as<yScopeBodyItem::usualsection>(i).section);
      break;
    case yScopeBodyItem::Kind::directiveinscope: {
      const auto& d = as<yScopeBodyItem::directiveinscope>(i);
      headAt(u"directiveinscope", d.cursor);
      end();
      nested([&] { directive(d.directive); });
      break;
    }
    case yScopeBodyItem::Kind::conditionalblock: {
      const auto& c = as<yScopeBodyItem::conditionalblock>(i);
      headAt(u"conditionalblock", c.cursor);
      end();
      nested([&] { term(c.condition); });
      bodyItems(u"then", c.thenItems);
      bodyItems(u"else", c.elseItems);
      break;
    }
    }
  }
  void qualifierSection(const yScopeQualifierSection* s) {
    using Q = yScopeQualifierSection;
    switch (s->kind) {
    case Q::Kind::supportedinterfaces:
      headAt(u"supportedinterfaces", as<Q::supportedinterfaces>(s).cursor);
      end();
      scopeExprs(u"scopes", as<Q::supportedinterfaces>(s).scopes);
      break;
    case Q::Kind::inheritedclasses:
      headAt(u"inheritedclasses", as<Q::inheritedclasses>(s).cursor);
      end();
      scopeExprs(u"scopes", as<Q::inheritedclasses>(s).scopes);
      break;
    case Q::Kind::openedscopes:
      headAt(u"openedscopes", as<Q::openedscopes>(s).cursor);
      end();
      scopeExprs(u"scopes", as<Q::openedscopes>(s).scopes);
      break;
    case Q::Kind::predicatesfrom:
      headAt(u"predicatesfrom", as<Q::predicatesfrom>(s).cursor);
      end();
      nested([&] { scopeExpr(as<Q::predicatesfrom>(s).scope); });
      // The entries label has to wait, as the scope expression above it is scheduled and not yet
      // written.
      resolutionEntries(as<Q::predicatesfrom>(s).entries);
      break;
    case Q::Kind::propertiesfrom:
      headAt(u"propertiesfrom", as<Q::propertiesfrom>(s).cursor);
      end();
      nested([&] { scopeExpr(as<Q::propertiesfrom>(s).scope); });
      resolutionEntries(as<Q::propertiesfrom>(s).entries);
      break;
    case Q::Kind::resolutions:
      headAt(u"resolutions", as<Q::resolutions>(s).cursor);
      end();
      list(u"entries", as<Q::resolutions>(s).entries, [&](const yResolution* r) { resolution(r); });
      break;
    case Q::Kind::delegations:
      headAt(u"delegations", as<Q::delegations>(s).cursor);
      end();
      list(u"entries", as<Q::delegations>(s).entries, [&](const yDelegation* d) { delegation(d); });
      break;
    }
  }
  void resolutionEntries(yList<yPredicateResolution> l) {
    list(u"entries", l, [&](const yPredicateResolution* e) { predicateResolution(e); });
  }
  // Contains no node that can nest, so it is written directly and shared by the from sections, the
  // resolutions and the delegations.
  void predicateResolution(const yPredicateResolution* e) {
    headAt(u"predicateresolution", e->cursor);
    end();
    nested([&] {
      name(e->name);
      if (is<yPredicateResolutionProperties::nopredicateresolutionproperties>(e->properties)) {
        head(u"nopredicateresolutionproperties");
        end();
        // Leaves only the lambda, so nested still restores depth_.
        return;
      }
      const auto& p = as<yPredicateResolutionProperties::predicateresolutionproperties>(e->properties);
      headAt(u"predicateresolutionproperties", p.cursor);
      // The rest of the entry goes on the same line in a fixed order: the kind, then the arity and
      // the ellipsis where given, each with its cursor. An entry with arity 2 reads predicate
      // arity, the position and "2". The line stays open until the end below, so nothing may be
      // scheduled or started in between.
      out += p.predicateOrFunction == basicTypes::predicateOrFunction::functionkind ? u" function"
                                                                                    : u" predicate";
      if (is<yResolveArity::arity>(p.arity)) {
        out += u" arity";
        cursor(as<yResolveArity::arity>(p.arity).cursor);
        quoted(as<yResolveArity::arity>(p.arity).text);
      }
      if (is<yEllipsis::ellipsis>(p.ellipsis)) {
        out += u" ellipsis";
        cursor(as<yEllipsis::ellipsis>(p.ellipsis).cursor);
      }
      end();
    });
  }
  void resolution(const yResolution* r) {
    using R = yResolution;
    switch (r->kind) {
    case R::Kind::interfaceresolution: {
      const auto& x = as<R::interfaceresolution>(r);
      headAt(u"interfaceresolution", x.cursor);
      end();
      nested([&] {
        scopeExpr(x.interface);
        scopeExpr(x.from);
      });
      break;
    }
    case R::Kind::externalpredicateresolution: {
      const auto& x = as<R::externalpredicateresolution>(r);
      headAt(u"externalpredicateresolution", x.cursor);
      end();
      nested([&] { predicateResolution(x.entry); });
      break;
    }
    case R::Kind::externalfrompredicateresolution: {
      const auto& x = as<R::externalfrompredicateresolution>(r);
      headAt(u"externalfrompredicateresolution", x.cursor);
      end();
      nested([&] {
        predicateResolution(x.entry);
        term(x.library);
      });
      break;
    }
    case R::Kind::fromscopepredicateresolution: {
      const auto& x = as<R::fromscopepredicateresolution>(r);
      headAt(u"fromscopepredicateresolution", x.cursor);
      end();
      nested([&] {
        predicateResolution(x.entry);
        scopeExpr(x.from);
      });
      break;
    }
    case R::Kind::renamepredicateresolution: {
      const auto& x = as<R::renamepredicateresolution>(r);
      headAt(u"renamepredicateresolution", x.cursor);
      end();
      // The scope expression is scheduled between the two names, so nameInScope queues behind it
      // and the parts keep this order in the dump.
      nested([&] {
        predicateResolution(x.entry);
        scopeExpr(x.from);
        name(x.nameInScope);
      });
      break;
    }
    }
  }
  void delegation(const yDelegation* d) {
    if (is<yDelegation::interfacedelegation>(d)) {
      const auto& x = as<yDelegation::interfacedelegation>(d);
      headAt(u"interfacedelegation", x.cursor);
      end();
      nested([&] {
        scopeExpr(x.interface);
        name(x.to);
      });
      return;
    }
    const auto& x = as<yDelegation::predicatedelegation>(d);
    headAt(u"predicatedelegation", x.cursor);
    end();
    nested([&] {
      predicateResolution(x.entry);
      name(x.to);
    });
  }

  // --- Usual sections and declarations ------------------------------------------------------------
  void sectionQualifier(const ySectionQualifier* q) {
    if (is<ySectionQualifier::classsectionqualifier>(q)) {
      out += u" class";
      cursor(as<ySectionQualifier::classsectionqualifier>(q).cursor);
    }
  }
  void usualSection(const yUsualSection* s) {
    using U = yUsualSection;
    switch (s->kind) {
    case U::Kind::domainssection:
      headAt(u"domainssection", as<U::domainssection>(s).cursor);
      end();
      list(u"declarations", as<U::domainssection>(s).declarations,
           [&](const yDomainDeclaration* d) { domain(d); });
      break;
    case U::Kind::constantssection:
      headAt(u"constantssection", as<U::constantssection>(s).cursor);
      end();
      list(u"declarations", as<U::constantssection>(s).declarations, [&](const yConstantDeclaration* c) {
        headAt(u"constant", c->cursor);
        end();
        nested([&] {
          name(c->name);
          typeExpression(c->type);
          term(c->value);
        });
        terms(u"attributes", c->attributes);
      });
      break;
    case U::Kind::factssection: {
      const auto& f = as<U::factssection>(s);
      headAt(u"factssection", f.cursor);
      sectionQualifier(f.qualifier);
      end();
      // An unnamed fact database gets no line, unlike absent terms and types, which are written as
      // noterm and nonetypeexpression.
      if (is<ySectionName::sectionname>(f.name))
        nested([&] { name(as<ySectionName::sectionname>(f.name).name); });
      list(u"declarations", f.declarations, [&](const yFactDeclaration* d) { fact(d); });
      break;
    }
    case U::Kind::predicatessection:
      headAt(u"predicatessection", as<U::predicatessection>(s).cursor);
      sectionQualifier(as<U::predicatessection>(s).qualifier);
      end();
      list(u"declarations", as<U::predicatessection>(s).declarations,
           [&](const yPredicateDeclaration* d) { predicateDeclaration(d); });
      break;
    case U::Kind::constructorssection:
      headAt(u"constructorssection", as<U::constructorssection>(s).cursor);
      end();
      list(u"declarations", as<U::constructorssection>(s).declarations,
           [&](const yPredicateDeclaration* d) { predicateDeclaration(d); });
      break;
    case U::Kind::clausessection:
      headAt(u"clausessection", as<U::clausessection>(s).cursor);
      end();
      list(u"clauses", as<U::clausessection>(s).clauses, [&](const yClause* c) { clause(c); });
      break;
    case U::Kind::propertiessection:
      headAt(u"propertiessection", as<U::propertiessection>(s).cursor);
      sectionQualifier(as<U::propertiessection>(s).qualifier);
      end();
      list(u"declarations", as<U::propertiessection>(s).declarations, [&](const yPropertyDeclaration* p) {
        headAt(u"property", p->cursor);
        end();
        nested([&] {
          name(p->name);
          typeExpression(p->type);
        });
        flowPatterns(p->flowPatterns);
        terms(u"attributes", p->attributes);
      });
      break;
    }
  }
  void fact(const yFactDeclaration* d) {
    if (is<yFactDeclaration::ordinaryfact>(d)) {
      const auto& f = as<yFactDeclaration::ordinaryfact>(d);
      headAt(u"ordinaryfact", f.cursor);
      mode(f.mode);
      end();
      nested([&] { name(f.name); });
      formalArguments(u"arguments", f.arguments);
      return;
    }
    const auto& f = as<yFactDeclaration::factvariable>(d);
    headAt(u"factvariable", f.cursor);
    end();
    nested([&] {
      name(f.name);
      typeExpression(f.type);
      term(f.initialValue);
    });
  }
  // Continues the line of the fact or predicate property it belongs to. The default mode adds
  // nothing, so a line without a mode word stands for defaultmode.
  void mode(const yModeWithCursor* m) {
    if (!is<yModeWithCursor::mode>(m)) return;
    out += u" ";
    out += basicTypes::_predicateMode2String(as<yModeWithCursor::mode>(m).value);
    cursor(as<yModeWithCursor::mode>(m).cursor);
  }
  void predicateDeclaration(const yPredicateDeclaration* d) {
    if (is<yPredicateDeclaration::predicatedomaininstance>(d)) {
      const auto& p = as<yPredicateDeclaration::predicatedomaininstance>(d);
      head(u"predicatedomaininstance");
      end();
      nested([&] {
        name(p.name);
        typeExpression(p.domain);
        term(p.linkName);
      });
      terms(u"attributes", p.attributes);
      return;
    }
    const auto& p = as<yPredicateDeclaration::predicate>(d);
    head(u"predicate");
    end();
    nested([&] { name(p.name); });
    // Stands between the two nested calls and not inside one, because list already moves one level
    // down. The name, the arguments label and the return value therefore share one depth, in this
    // order.
    formalArguments(u"arguments", p.arguments);
    nested([&] { returnValue(p.returnValue); });
    list(u"properties", p.properties, [&](const yPredicateProperty* x) { predicateProperty(x); });
    terms(u"attributes", p.attributes);
  }
  // Also reached from arrow types. It calls formalArgument directly, but the type in there is
  // scheduled, so a function type returning function types does not deepen the machine stack.
  void returnValue(const yReturnValue* r) {
    if (is<yReturnValue::formula>(r)) {
      head(u"formula");
      end();
      return;
    }
    head(u"returnvalue");
    end();
    nested([&] { formalArgument(as<yReturnValue::returnvalue>(r).argument); });
  }
  void predicateProperty(const yPredicateProperty* p) {
    head(u"predicateproperty");
    mode(p->mode);
    if (is<yCallingConvention::callconvention>(p->callingConvention)) {
      const auto& c = as<yCallingConvention::callconvention>(p->callingConvention);
      out += u" convention";
      cursor(c.cursor);
      quoted(c.text);
    }
    end();
    flowPatterns(p->flowPatterns);
    // Written whether or not a link name was given, so a property without one ends in a noterm
    // line.
    nested([&] { term(p->linkName); });
  }
  // Serves predicate properties and property declarations alike. An anyflowpattern is a single
  // line, while a flowpattern puts its flows below itself; one with an empty flow list shows just
  // its own line.
  void flowPatterns(yList<yFlowPatternItem> l) {
    list(u"flowpatterns", l, [&](const yFlowPatternItem* i) {
      if (is<yFlowPatternItem::anyflowpattern>(i)) {
        headAt(u"anyflowpattern", as<yFlowPatternItem::anyflowpattern>(i).cursor);
        end();
        return;
      }
      headAt(u"flowpattern", as<yFlowPatternItem::flowpattern>(i).cursor);
      end();
      flows(as<yFlowPatternItem::flowpattern>(i).flows);
    });
  }
  void flows(yList<yFlow> l) {
    list(u"flows", l, [&](const yFlow* f) { flow(f); });
  }
  void flowNow(const yFlow* f) {
    switch (f->kind) {
    case yFlow::Kind::simple:
      headAt(u"simple", as<yFlow::simple>(f).cursor);
      quoted(as<yFlow::simple>(f).text);
      end();
      break;
    case yFlow::Kind::ellipsisflow:
      headAt(u"ellipsisflow", as<yFlow::ellipsisflow>(f).cursor);
      end();
      break;
    case yFlow::Kind::compoundflow:
      headAt(u"compoundflow", as<yFlow::compoundflow>(f).cursor);
      end();
      nested([&] { term(as<yFlow::compoundflow>(f).functor); });
      flows(as<yFlow::compoundflow>(f).flows);
      break;
    case yFlow::Kind::listflow: {
      const auto& l = as<yFlow::listflow>(f);
      headAt(u"listflow", l.cursor);
      end();
      flows(l.flows);
      // A list flow without a tail shows no tail line. When elements precede it, the tail line
      // waits behind their tasks and so stays below them.
      if (is<yListFlowTail::flow>(l.tail))
        nested([&] {
          head(u"tail");
          end();
          nested([&] { flow(as<yListFlowTail::flow>(l.tail).value); });
        });
      break;
    }
    }
  }
  void formalArguments(std::u16string_view label, yList<yFormalArgument> l) {
    list(label, l, [&](const yFormalArgument* a) { formalArgument(a); });
  }
  // The parameter name and its cursor are put on the argument's own line, and the type comes
  // below. Not a task itself, as its nesting runs through the type and the attributes, and both
  // are scheduled.
  void formalArgument(const yFormalArgument* a) {
    if (is<yFormalArgument::ellipsisarg>(a)) {
      headAt(u"ellipsisarg", as<yFormalArgument::ellipsisarg>(a).cursor);
      end();
      return;
    }
    const auto& x = as<yFormalArgument::argument>(a);
    head(u"argument");
    if (is<yParameterName::parametername>(x.parameterName)) {
      const auto& p = as<yParameterName::parametername>(x.parameterName);
      out += u" parameter";
      cursor(p.cursor);
      quoted(p.text);
    }
    end();
    nested([&] { typeExpression(x.type); });
    terms(u"attributes", x.attributes);
  }

  // --- Clauses ------------------------------------------------------------------------------------
  void clause(const yClause* c) {
    head(u"clause");
    end();
    nested([&] {
      switch (c->head->kind) {
      case yClauseHead::Kind::clausehead:
        head(u"clausehead");
        end();
        nested([&] { name(as<yClauseHead::clausehead>(c->head).name); });
        terms(u"arguments", as<yClauseHead::clausehead>(c->head).arguments);
        break;
      case yClauseHead::Kind::clauseheadwithoutarguments:
        head(u"clauseheadwithoutarguments");
        end();
        nested([&] { name(as<yClauseHead::clauseheadwithoutarguments>(c->head).name); });
        break;
      case yClauseHead::Kind::clausehead_asguarddeclaration:
        head(u"clausehead_asguarddeclaration");
        end();
        nested([&] {
          name(as<yClauseHead::clausehead_asguarddeclaration>(c->head).name);
          term(as<yClauseHead::clausehead_asguarddeclaration>(c->head).guard);
        });
        break;
      }
      // Result and body are both written even when absent, as noterm, so the first term after the
      // head is the result and the second the body.
      term(c->result);
      term(c->body);
      endClause(c->end);
    });
  }
  // An unknown end has no cursor, hence head instead of headAt.
  void endClause(const yEndClause* e) {
    if (is<yEndClause::unknown>(e)) {
      head(u"unknown");
    } else {
      headAt(u"dot", as<yEndClause::dot>(e).cursor);
    }
    end();
  }

  // --- Domains and types --------------------------------------------------------------------------
  void domain(const yDomainDeclaration* d) {
    headAt(u"domain", d->cursor);
    end();
    nested([&] {
      domainName(d->name);
      // Either way the definition's line queues behind the domain name scheduled just above. A
      // definition by type has no cursor of its own to show, while a compound one has.
      if (is<yDomainDefinition::typeexpression>(d->definition)) {
        head(u"typeexpression");
        end();
        nested([&] { typeExpression(as<yDomainDefinition::typeexpression>(d->definition).type); });
      } else {
        const auto& c = as<yDomainDefinition::compound>(d->definition);
        headAt(u"compound", c.cursor);
        end();
        // This list runs inside nested, so with the domain at depth d the compound line is at d+1,
        // the functors label at d+2 and each functor at d+3. The alignment term follows at d+2,
        // after the last functor.
        list(u"functors", c.functors, [&](const yFunctorDeclaration* f) {
          headAt(u"functor", f->cursor);
          end();
          nested([&] { name(f->name); });
          formalArguments(u"arguments", f->arguments);
        });
        nested([&] { term(c.alignment); });
      }
    });
    terms(u"attributes", d->attributes);
  }
  void domainNameNow(const yDomainName* n) {
    if (is<yDomainName::domainname>(n)) {
      head(u"domainname");
      end();
      nested([&] { name(as<yDomainName::domainname>(n).name); });
      return;
    }
    const auto& a = as<yDomainName::domainapplication>(n);
    headAt(u"domainapplication", a.cursor);
    end();
    // An application holds a domain name again, which may itself be an application. Going through
    // the task stack keeps such chains off the machine stack, and the parameters follow once the
    // inner name is complete.
    nested([&] { domainName(a.name); });
    typeList(u"parameters", a.parameters);
  }
  void typeList(std::u16string_view label, yList<yTypeExpression> l) {
    list(label, l, [&](const yTypeExpression* t) { typeExpression(t); });
  }
  // A simple name ends the chain and is written directly. A qualified one leads to a scope
  // expression and a further type name, whose type arguments can come back here, so both parts are
  // scheduled, the scope first.
  void typeNameNow(const yTypeName* n) {
    if (is<yTypeName::simpletypename>(n)) {
      head(u"simpletypename");
      end();
      nested([&] { name(as<yTypeName::simpletypename>(n).name); });
      names(u"namespace", as<yTypeName::simpletypename>(n).nameSpace);
      return;
    }
    head(u"qualifiedtypename");
    end();
    nested([&] {
      scopeExpr(as<yTypeName::qualifiedtypename>(n).scope);
      typeName(as<yTypeName::qualifiedtypename>(n).name);
    });
  }
  // Common to integral and float types, which differ just in their label. Below the label come
  // three parts in a fixed order, base, range and size, with a placeholder line where base or
  // range is missing.
  void numeric(std::u16string_view text, const yCursor& c, const yTypeName* base, const yNumericProperty* p) {
    headAt(text, c);
    end();
    nested([&] {
      // The one place in the writer where a missing node is a null pointer and not an alternative
      // of its own. typeName must not get the null, as typeNameNow would read its kind.
      if (base) {
        typeName(base);
      } else {
        head(u"none");
        end();
      }
      if (is<yRange::range>(p->range)) {
        const auto& r = as<yRange::range>(p->range);
        headAt(u"range", r.cursor);
        end();
        nested([&] {
          term(r.lower);
          term(r.upper);
        });
      } else {
        head(u"nonerange");
        end();
      }
      term(p->size);
    });
  }
  void typeExpressionNow(const yTypeExpression* t) {
    using T = yTypeExpression;
    switch (t->kind) {
    case T::Kind::nonetypeexpression:
      head(u"nonetypeexpression");
      end();
      break;
    case T::Kind::typename_:
      // The dump shows the plain word; the constant ends in an underscore because typename is a
      // C++ keyword. The float literal is treated in the same way.
      head(u"typename");
      end();
      nested([&] { typeName(as<T::typename_>(t).name); });
      break;
    case T::Kind::typevariableexpression:
      head(u"typevariableexpression");
      if (as<T::typevariableexpression>(t).global) out += u" global";
      end();
      nested([&] { name(as<T::typevariableexpression>(t).name); });
      break;
    case T::Kind::typeapplication:
      headAt(u"typeapplication", as<T::typeapplication>(t).cursor);
      end();
      // The applied type and the arguments can both be applications again. The applied type is
      // scheduled first, which makes the arguments label wait until it has been written in full.
      nested([&] { typeExpression(as<T::typeapplication>(t).applied); });
      formalArguments(u"arguments", as<T::typeapplication>(t).arguments);
      break;
    case T::Kind::arrowtype: {
      const auto& a = as<T::arrowtype>(t);
      headAt(u"arrowtype", a.cursor);
      end();
      formalArguments(u"arguments", a.arguments);
      nested([&] {
        returnValue(a.returnValue);
        predicateProperty(a.property);
      });
      break;
    }
    case T::Kind::integraltype: {
      const auto& i = as<T::integraltype>(t);
      numeric(u"integraltype", i.cursor, i.base, i.property);
      break;
    }
    case T::Kind::floattype: {
      const auto& f = as<T::floattype>(t);
      numeric(u"floattype", f.cursor, f.base, f.property);
      break;
    }
    }
  }

  // --- Terms --------------------------------------------------------------------------------------
  void terms(std::u16string_view label, yList<yTerm> l) {
    list(label, l, [&](const yTerm* t) { term(t); });
  }
  // For nodes with exactly two child terms, a being written before b. Long chains of and terms or
  // or terms are safe from machine recursion, because both children are merely scheduled.
  void binary(std::u16string_view text, const yCursor& c, const yTerm* a, const yTerm* b) {
    headAt(text, c);
    end();
    nested([&] {
      term(a);
      term(b);
    });
  }
  // Writes the term's own line and schedules its children, so one call never goes down more than
  // one term. The names of the labels follow the alternatives of yTerm; a new kind needs a case
  // here, or it would leave no line.
  void termNow(const yTerm* t) {
    using K = yTerm::Kind;
    switch (t->kind) {
    case K::noterm:
      head(u"noterm");
      end();
      break;
    case K::literal:
      literal(as<yTerm::literal>(t).value);
      break;
    case K::variable:
      variable(as<yTerm::variable>(t).value());
      break;
    case K::namedterm:
      head(u"namedterm");
      end();
      nested([&] { name(as<yTerm::namedterm>(t).name); });
      break;
    case K::scopequalifiedterm: {
      const auto& q = as<yTerm::scopequalifiedterm>(t);
      headAt(u"scopequalifiedterm", q.cursor);
      end();
      nested([&] {
        scopeExpr(q.scope);
        term(q.member);
      });
      break;
    }
    case K::termqualifiedterm: {
      const auto& q = as<yTerm::termqualifiedterm>(t);
      binary(u"termqualifiedterm", q.cursor, q.object, q.member);
      break;
    }
    case K::termapplication: {
      const auto& a = as<yTerm::termapplication>(t);
      headAt(u"termapplication", a.cursor);
      end();
      // For f(1) at depth 0 the application's line is written at once, then the functor is
      // scheduled at depth 1, the arguments label waits as a line task and the literal is
      // scheduled at depth 2. They run in that order, so the functor's name comes out above the
      // label.
      nested([&] { term(a.functor); });
      terms(u"arguments", a.arguments);
      break;
    }
    case K::binaryinclusion:
      headAt(u"binaryinclusion", as<yTerm::binaryinclusion>(t).cursor);
      end();
      nested([&] { term(as<yTerm::binaryinclusion>(t).file); });
      break;
    case K::erroneousvalue:
      headAt(u"erroneousvalue", as<yTerm::erroneousvalue>(t).cursor);
      end();
      break;
    case K::andterm: {
      const auto& a = as<yTerm::andterm>(t);
      binary(u"andterm", a.cursor, a.left, a.right);
      break;
    }
    case K::orterm: {
      const auto& o = as<yTerm::orterm>(t);
      binary(u"orterm", o.cursor, o.left, o.right);
      break;
    }
    case K::cutterm:
      headAt(u"cutterm", as<yTerm::cutterm>(t).cursor);
      end();
      break;
    case K::ifthenelseterm: {
      const auto& i = as<yTerm::ifthenelseterm>(t);
      headAt(u"ifthenelseterm", i.cursor);
      end();
      nested([&] {
        term(i.condition);
        term(i.thenPart);
        term(i.elsePart);
      });
      break;
    }
    case K::foreachterm: {
      const auto& f = as<yTerm::foreachterm>(t);
      binary(u"foreachterm", f.cursor, f.iteration, f.body);
      break;
    }
    case K::anonymouspredicateterm: {
      const auto& a = as<yTerm::anonymouspredicateterm>(t);
      headAt(u"anonymouspredicateterm", a.cursor);
      // Tells an empty parameter list from a missing one. In both cases list writes no parameters
      // label, so this word is the only sign of the difference.
      out += a.hasParameters ? u" parameters" : u" noparameters";
      end();
      terms(u"parameters", a.parameters);
      nested([&] {
        term(a.result);
        term(a.body);
      });
      break;
    }
    case K::trycatchterm: {
      const auto& c = as<yTerm::trycatchterm>(t);
      headAt(u"trycatchterm", c.cursor);
      end();
      nested([&] { term(c.body); });
      // The handlers keep their order in the list. A catch handler shows two terms, the exception
      // and the handler, and a finally handler one; neither is a task, since their terms are
      // scheduled.
      list(u"handlers", c.handlers, [&](const yTryHandler* h) {
        if (is<yTryHandler::catchhandler>(h)) {
          const auto& x = as<yTryHandler::catchhandler>(h);
          binary(u"catchhandler", x.cursor, x.exception, x.handler);
        } else {
          headAt(u"finallyhandler", as<yTryHandler::finallyhandler>(h).cursor);
          end();
          nested([&] { term(as<yTryHandler::finallyhandler>(h).body); });
        }
      });
      break;
    }
    case K::finallyterm: {
      const auto& f = as<yTerm::finallyterm>(t);
      binary(u"finallyterm", f.cursor, f.body, f.finally);
      break;
    }
    case K::typeexpressionterm:
      head(u"typeexpressionterm");
      end();
      nested([&] { typeExpression(as<yTerm::typeexpressionterm>(t).type); });
      break;
    }
  }
  // The cases leave their line open for the shared end after the switch, except binary, which has
  // elements below it.
  void literal(const yLiteral* l) {
    switch (l->kind) {
    case yLiteral::Kind::integral:
      headAt(u"integral", as<yLiteral::integral>(l).cursor);
      quoted(as<yLiteral::integral>(l).text);
      break;
    case yLiteral::Kind::float_:
      headAt(u"float", as<yLiteral::float_>(l).cursor);
      quoted(as<yLiteral::float_>(l).text);
      break;
    case yLiteral::Kind::character: {
      headAt(u"character", as<yLiteral::character>(l).cursor);
      out += u" U+" + hex4(as<yLiteral::character>(l).value);
      break;
    }
    case yLiteral::Kind::string:
      headAt(u"string", as<yLiteral::string>(l).cursor);
      quoted(as<yLiteral::string>(l).text);
      break;
    case yLiteral::Kind::binary:
      headAt(u"binary", as<yLiteral::binary>(l).cursor);
      end();
      terms(u"elements", as<yLiteral::binary>(l).elements);
      // The line is already closed and the elements may be scheduled, so running on into the
      // shared end would add an empty line to the dump.
      return;
    }
    end();
  }
  // Takes four bits at a time from the top, so there are always four digits, as many as a char16_t
  // needs. For u'A', 0x0041, the shifts 12, 8, 4 and 0 give 0, 0, 4 and 1.
  static std::u16string hex4(char16_t c) {
    const char16_t* digits = u"0123456789ABCDEF";
    std::u16string text;
    for (int shift = 12; shift >= 0; shift -= 4) text += digits[(c >> shift) & 0xF];
    return text;
  }
  // Closes its line in each case, unlike literal. No variable contains a nested node, so nothing
  // is scheduled here.
  void variable(const yVariable* v) {
    switch (v->kind) {
    case yVariable::Kind::variablename:
      head(u"variablename");
      end();
      nested([&] { name(as<yVariable::variablename>(v).name); });
      break;
    case yVariable::Kind::anonymousvariable:
      headAt(u"anonymousvariable", as<yVariable::anonymousvariable>(v).cursor);
      end();
      break;
    case yVariable::Kind::ellipsisvariable:
      headAt(u"ellipsisvariable", as<yVariable::ellipsisvariable>(v).cursor);
      end();
      break;
    }
  }
};

} // namespace

// The root line is at depth 0 and is written at once, as nothing is scheduled yet. The units wait
// until finish, so leaving out that call would lose them. The whole dump is held in memory and
// returned.
std::u16string _dumpSyntaxTree(const ySyntaxTree* tree) {
  writer w;
  w.headAt(u"syntaxtree", tree->cursor);
  w.end();
  w.units(u"units", tree->units);
  return w.finish();
}

// Writes the same text as the overload above. The string that finish returns is empty here and is
// dropped; the call is still needed, as it runs the tasks and sends the last piece.
void _dumpSyntaxTree(const ySyntaxTree* tree, platform::textOutput& out) {
  writer w(&out);
  w.headAt(u"syntaxtree", tree->cursor);
  w.end();
  w.units(u"units", tree->units);
  w.finish();
}

// The term itself is the first task, at depth 0, so a dump of a part is indented as if it were a
// tree of its own. The pointer must not be null: termNow reads its kind without a test.
std::u16string _dumpTerm(const yTerm* term) {
  writer w;
  w.term(term);
  return w.finish();
}

// Works as _dumpTerm does, with a type as the root. An absent type is passed as a
// nonetypeexpression node and gives that one line.
std::u16string _dumpTypeExpression(const yTypeExpression* type) {
  writer w;
  w.typeExpression(type);
  return w.finish();
}

} // namespace cvx::compiler::yTreeDump

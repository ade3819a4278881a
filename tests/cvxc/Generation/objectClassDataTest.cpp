// The object-class data of small classes: views depth first with one image per view that does not
// share its supporter's, image contents and entry kinds, the object header, the main table's
// numbering, the book of thunks into inherited classes, the calls in clause bodies that need a
// free thunk, and the layout report that data preparation writes into the log while it is on.
#include "cvxc/Generation/ObjectClassStructures/objectClassData.h"

#include "Scope/scopeFixture.h"
#include "cvxc/Generation/DataPreparation/dataPreparation.h"
#include "cvxc/Generation/DataPreparation/thunkMarking.h"
#include "cvxc/Generation/ObjectClassStructures/objectClassDataPP.h"
#include "cvxc/PrettyPrint/stringOutput.h"
#include "cvxc/Support/log/log.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/Scope/indexedMethodStore.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "platform/textEncoding.h"

#include <sstream>

namespace cvx::compiler::Generation::testing {
namespace {

using namespace eTree;
using eTree::testing::at;
using eTree::testing::caughtInternalError;
using eTree::testing::scopeTest;
using K = vtblEntryKind;

// The helpers build small classes from scopes and render the computed layout as short strings, so
// a test compares a whole layout at once. Order matters: supported interfaces, inherited classes
// and inherited predicates are added to an implementation first, and prepared() then derives views
// and images from them.
class objectClassDataTest : public scopeTest {
protected:
  // An interface with its supported interfaces and its object predicates, in order.
  eInterfaceDefinitionScope* iface(std::u16string_view name,
                                   std::initializer_list<eInterfaceDefinitionScope*> supports,
                                   std::initializer_list<std::u16string_view> methods) {
    // Supported interfaces keep the order given, and that order shapes the layout: the first one
    // can share its supporter's image, while a later one gets an image of its own. Methods have
    // arity 0, which is why reports print them as b::p/0.
    eInterfaceDefinitionScope* i = interface(name);
    for (eInterfaceDefinitionScope* s : supports) i->support().addSupportedInterface(ref(s));
    for (std::u16string_view m : methods) predicate(i, m, 0, false, eMemberKind::objectmember);
    return i;
  }
  // A class making objects of the construction interface; its implementation supports the others.
  eClassImplementationScope*
  objectClass(std::u16string_view name, eInterfaceDefinitionScope* construction,
              std::initializer_list<eInterfaceDefinitionScope*> alsoSupports = {}) {
    eClassDeclarationScope* declaration = classDecl(name, construction);
    eClassImplementationScope* implementation = this->implementation(name);
    implementation->setClassDeclaration(declaration);
    // The construction interface goes in ahead of the others, so its view is created first, at
    // offset 0, and its methods get their slots before those of interfaces that the implementation
    // alone supports.
    implementation->support().addSupportedInterface(ref(construction));
    for (eInterfaceDefinitionScope* s : alsoSupports) implementation->support().addSupportedInterface(ref(s));
    return implementation;
  }
  static std::string text(std::u16string_view t) { return platform::utf16ToUtf8(t); }
  // Finds a method by its original name. The callback returns false once it has a match, which
  // ends the walk. The result is null when no method has that name, so callers pass names they
  // gave to iface() themselves.
  static ePredicateInfo* method(eInterfaceDefinitionScope* interface, std::u16string_view name) {
    ePredicateInfo* found = nullptr;
    interface->_getOrderedPredicate_nd([&](ePredicateInfo* p) {
      if (p->originalName() == name) found = p;
      return found == nullptr;
    });
    return found;
  }
  // "A@0 B@0 ..." in creation order.
  static std::string views(const objectClassData& data) {
    std::ostringstream out;
    // The write position is 0 before the first view, so the separating blank appears from the
    // second view on and the text has no leading blank.
    for (const viewDescriptor* v : data.viewDescriptors())
      out << (out.tellp() ? " " : "") << text(v->interfaceDefinition()->originalName()) << "@"
          << v->vtblOffset();
    return out.str();
  }
  // Per image "offset: entries", an entry its method with kind and slot index:
  // p (ordinary, slot 0) = "p#0", compile-time thunk "p-4", run-time thunk "p~", free "p!".
  static std::string images(const objectClassData& data) {
    std::ostringstream out;
    for (const vTableImageEntry* image : data.objectVTableImageTable().images()) {
      out << "[" << image->view()->vtblOffset() << ":";
      for (const vTableEntry& e : image->vTableEntries()) {
        out << " " << text(e.predicate->originalName());
        switch (e.info->kind()) {
        case K::vek_ordinary:
          break;
        case K::vek_vtablethunk:
          // The addition brings its own sign: -4 for method pd prints as "pd-4", with no separator
          // written here.
          out << e.info->vTableThunkAddition();
          break;
        case K::vek_runtimeinitthunk:
          out << "~";
          break;
        default:
          out << "?";
          break;
        }
        // In the layouts tested here the slot numbers appear in the image at 0. The same method in
        // a later image has no index and prints bare, as r does in "[0: p#0 q~#1 r#2][4: p-4 q~
        // r-4]".
        if (e.info->hasVTableIndex()) out << "#" << e.info->vTableIndexOpt();
      }
      out << "]";
    }
    return out.str();
  }
  // Returns data whose views, images and header size are computed and whose image slots for
  // inherited methods are already booked as thunks. The data is not attached to the implementation
  // here; tests that print the layout report call objectClassDataOpt themselves.
  static objectClassData& prepared(eClassImplementationScope* implementation) {
    objectClassData* data = objectClassData::_create(*implementation);
    data->fillViewDescriptorsAll();
    return *data;
  }
};

// The header takes 4 bytes per image, so images at 0 and 4 give a header of 8, and three images
// give 12. Views that share an image add nothing. Each row builds its scopes when its turn comes,
// which lets rows reuse names such as a and b.
TEST_F(objectClassDataTest, viewsImagesAndHeaderFollowTheSupportedInterfaces) {
  struct row {
    const char* what;
    std::function<eClassImplementationScope*()> build;
    std::string views, images;
    std::uint32_t header;
  };
  std::vector<row> rows{
      {"construction interface supporting only object: one image, both views at 0",
       [&] {
         // object is the first interface that a supports, so it shares a's image at offset 0.
         // Supported methods are numbered before the interface's own, hence o in slot 0 and p in
         // slot 1.
         auto* object = iface(u"object", {}, {u"o"});
         return objectClass(u"c", iface(u"a", {object}, {u"p"}));
       },
       "a@0 object@0", "[0: o#0 p#1]", 4},
      {"A supports B (supporting object) and D, the implementation E: three images in order A, D, E",
       [&] {
         // The chain a, b, object follows first supported interfaces and stays at 0. d is a's
         // second interface and starts an image at 4; e comes from the implementation and starts
         // one at 8. Slots run depth first with own methods last: o 0, pb 1, pd 2, pa 3, then the
         // private pe 4. The thunk additions -4 and -8 are the negated offsets of the images they
         // stand in.
         auto* object = iface(u"object", {}, {u"o"});
         auto* b = iface(u"b", {object}, {u"pb"});
         auto* d = iface(u"d", {}, {u"pd"});
         auto* e = iface(u"e", {}, {u"pe"});
         return objectClass(u"c", iface(u"a", {b, d}, {u"pa"}), {e});
       },
       "a@0 b@0 object@0 d@4 e@8", "[0: o#0 pb#1 pd#2 pa#3 pe#4][4: pd-4][8: pe-8]", 12},
      {"A supports nothing, the implementation E: the image at 0 takes E's methods after A's",
       [&] {
         // a does not support e, so e cannot share a's image even though a has no supported
         // interface of its own. It gets the image at 4, and pe still receives slot 1 in the image
         // at 0.
         auto* e = iface(u"e", {}, {u"pe"});
         return objectClass(u"c", iface(u"a", {}, {u"pa"}), {e});
       },
       "a@0 e@4", "[0: pa#0 pe#1][4: pe-4]", 8},
      {"an interface reached along two paths gets one view, at its first visit",
       [&] {
         // s is first reached through b, where it is the first supported interface and so lands at
         // 0. When d is visited, s already has its view, but d's image must still offer the
         // methods of s, so ps appears there as a thunk with -4 next to pd while keeping its
         // single slot 0.
         auto* shared = iface(u"s", {}, {u"ps"});
         auto* b = iface(u"b", {shared}, {u"pb"});
         auto* d = iface(u"d", {shared}, {u"pd"});
         return objectClass(u"c", iface(u"a", {b, d}, {u"pa"}));
       },
       "a@0 b@0 s@0 d@4", "[0: ps#0 pb#1 pd#2 pa#3][4: ps-4 pd-4]", 8},
      {"a privately supported interface already reached gets no second view; its methods stay once",
       [&] {
         // b is supported by a and then named again by the implementation. The second mention
         // changes nothing: no new view, no new image, and pb keeps slot 0.
         auto* b = iface(u"b", {}, {u"pb"});
         return objectClass(u"c", iface(u"a", {b}, {u"pa"}), {b});
       },
       "a@0 b@0", "[0: pb#0 pa#1]", 4},
      {"the child-this word follows two images",
       [&] {
         auto* b = iface(u"b", {}, {u"pb"});
         auto* d = iface(u"d", {}, {u"pd"});
         eClassImplementationScope* c = objectClass(u"c", iface(u"a", {b, d}, {}));
         // Two images take 8 bytes and the child-this word another 4, which gives the expected 12.
         // The flag is set while the class is built, before prepared() computes the header.
         c->setUsesChildThis();
         return c;
       },
       "a@0 b@0 d@4", "[0: pb#0 pd#1][4: pd-4]", 12},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    eClassImplementationScope* implementation = r.build();
    objectClassData& data = prepared(implementation);
    EXPECT_EQ(views(data), r.views);
    EXPECT_EQ(images(data), r.images);
    EXPECT_EQ(data.objectHeaderSize(), r.header);
    // Filling the views also stores the header size as the implementation's object size, the
    // starting point for data placed behind the header.
    EXPECT_EQ(implementation->objectSize(), r.header);
    EXPECT_EQ(data.totalViewDescriptors(), data.viewDescriptors().size());
    // None of these classes inherits from another class, so preparation has no thunks to book.
    EXPECT_EQ(data.totalNestedClassThunks(), 0u);
    EXPECT_EQ(data._getViewDescriptorTableOffset(), 0);
  }
}

// A class that adds no interfaces of its own can use the numbering of its construction interface
// as it stands. Once the implementation supports another interface, the class needs a separate
// numbering that continues after the construction interface's methods: pa 0, pb 1.
TEST_F(objectClassDataTest, theMainTableNumbersThePrivatelySupportedMethodsToo) {
  auto* b = iface(u"b", {}, {u"pb"});
  auto* a = iface(u"a", {}, {u"pa"});
  objectClassData& alone = prepared(objectClass(u"c1", a));
  // The interface's own method store is created here, after the class data was prepared, and the
  // comparison below still finds the same store.
  a->makeIndexesAll();
  EXPECT_EQ(alone.constructionInterfaceIndexedMethod(), a->_tryGetIndexedMethodStore());
  objectClassData& both = prepared(objectClass(u"c2", a, {b}));
  EXPECT_NE(both.constructionInterfaceIndexedMethod(), a->_tryGetIndexedMethodStore());
  EXPECT_EQ(both.constructionInterfaceIndexedMethod()->_getIndexByMethod(method(b, u"pb")), 1u);
  EXPECT_EQ(both._tryGetOffsetInObject(b), 4);
  // x has no view in the class. The asking forms answer with an empty or false result, while the
  // form that has to find the view raises an internal error naming both the interface and the
  // class.
  auto* stranger = iface(u"x", {}, {});
  EXPECT_FALSE(both._tryGetOffsetInObject(stranger));
  EXPECT_FALSE(both.is_PubliclySupportedInterface(stranger));
  EXPECT_EQ(text(caughtInternalError([&] { both._getPublicVTableOffset(stranger); })),
            "Public view descriptor for interface 'x' is not found for class 'c2'");
}

TEST_F(objectClassDataTest, inheritedMethodsAndDirectCallsAreBookedPerClassAndPredicate) {
  // Class "base" makes objects of "b" (p, q); "c" makes objects of "a" supporting "b" and "d"
  // (also supporting "b"), and takes q from "base".
  auto* b = iface(u"b", {}, {u"p", u"q"});
  auto* d = iface(u"d", {b}, {u"r"});
  auto* a = iface(u"a", {b, d}, {});
  eClassDeclarationScope* base = classDecl(u"base", b);
  eClassImplementationScope* c = objectClass(u"c", a);
  c->addInheritedClass(ref(base));
  const eMemberDeclaration* q = nullptr;
  // The walk continues after a match because the callback returns true in each case. The
  // declaration found is what the inheritance call needs, whereas thunks are looked up by the
  // predicate info.
  b->support()._getNonDomain_nd([&](const eMemberDeclaration* m) {
    if (m->info->originalName() == u"q") q = m;
    return true;
  });
  // The inheritance is recorded before prepared() runs, so the images show q as a run-time thunk
  // in both places: slot 1 of the image at 0 and again in d's image at 4. The methods p and r,
  // which c implements itself, are ordinary at 0 and get an addition of -4 at 4.
  c->addSupportedPredicate_Inherited(q, base);
  objectClassData& data = prepared(c);
  EXPECT_EQ(images(data), "[0: p#0 q~#1 r#2][4: p-4 q~ r-4]");
  ePredicateInfo* qInfo = method(b, u"q");
  // Ten requests for the same class and predicate must end in one free thunk, since the book keeps
  // one per pair and later requests find it there.
  for (int call = 0; call < 10; ++call) data.addFreeThunk(base, qInfo);
  // Two constructors of the inherited class share one nested predicate.
  auto constructor = [&](std::u16string_view name) {
    // Constructors belong to the class scope, not to an interface, so they have no slot in an
    // interface's table. The index -1 stands for that, and both constructors are gathered under
    // it.
    ePredicateInfo* p = ePredicateInfo::_new(at(70, 1), 0, runRegion().copyText(name), base,
                                             mkTypeExpression::notypeexpression());
    p->isConstructor(true);
    return p;
  };
  ePredicateInfo* make = constructor(u"new");
  ePredicateInfo* copy = constructor(u"copy");
  data.addFreeThunk(base, make);
  data.addFreeThunk(base, copy);
  // The repeated request for new adds no entry, because constructors are told apart by predicate
  // even though they share one nested predicate.
  data.addFreeThunk(base, make);
  ASSERT_EQ(data.totalNestedClassThunks(), 1u);
  const nestedClassThunks& thunks = *data.nestedClassThunksList()[0];
  EXPECT_EQ(thunks.nestedClass(), base);
  ASSERT_EQ(thunks._getTotalNestedPredicates(), 2u);
  std::ostringstream book;
  for (const nestedPredicate* n : thunks.nestedPredicates()) {
    book << "(" << n->nestedVTableIndex() << ":";
    // Each entry prints as name@offset/kind. The offset is that of the image holding the slot, so
    // q shows 0 and 4 for its two slots, and its free thunk is recorded with offset 0.
    for (const thunkEntry& t : n->thunkEntries())
      book << " " << text(t.entry.predicate->originalName()) << "@" << t.offset << "/"
           << int(t.entry.info->kind());
    book << ")";
  }
  // q is slot 1 of base's construction interface: two image slots, then one free thunk (kind 4);
  // the constructors (index -1) get kind 5 once each.
  EXPECT_EQ(book.str(), "(1: q@0/3 q@4/3 q@0/4)(-1: new@0/5 copy@0/5)");
  // The free thunk of q is the third entry, behind the two image slots. The lookup has to skip
  // those, since they belong to the same predicate but are of another kind.
  EXPECT_EQ(data._getFreeThunk(base, qInfo).info, thunks.nestedPredicates()[0]->thunkEntries()[2].entry.info);
  EXPECT_EQ(data._getFreeThunk(base, copy).predicate, copy);
  // p is a method of b, yet no free thunk was requested for it. The lookup does not create one but
  // raises an internal error.
  EXPECT_EQ(text(caughtInternalError([&] { data._getFreeThunk(base, method(b, u"p")); })),
            "No free thunk for predicate b::p/0");
}

// Both base and other make objects of b, but c inherits from base alone. Whether a call needs a
// thunk therefore depends on the class it reaches, not on the interface that declares the
// predicate.
TEST_F(objectClassDataTest, directCallsOfInheritedPredicatesGetAFreeThunkAndAreMarked) {
  auto* b = iface(u"b", {}, {u"p", u"q"});
  eClassDeclarationScope* base = classDecl(u"base", b);
  eClassDeclarationScope* other = classDecl(u"other", b);
  eClassImplementationScope* c = objectClass(u"c", iface(u"a", {b}, {}));
  c->addInheritedClass(ref(base));
  const auto member = [&](std::u16string_view name) {
    const eMemberDeclaration* found = nullptr;
    b->support()._getNonDomain_nd([&](const eMemberDeclaration* m) {
      if (m->info->originalName() == name) found = m;
      return true;
    });
    return found;
  };
  c->addSupportedPredicate_Inherited(member(u"q"), base);
  std::vector<const eSelector*> selectors;
  const auto call = [&](std::u16string_view name, eScope* qualifier = nullptr) {
    eNamedTermInfo* info = eNamedTermInfo::_new(at(20, 1));
    info->setMemberDeclaration(member(name));
    // Selectors are kept in the order the calls are made, so that the marks can later be compared
    // position by position. The qualifier does not change the member recorded: base::p and
    // other::p both refer to b's p.
    selectors.push_back(mk_eSelector(info, mkName(name)));
    return mkTerm::namedterm(eTermInfo::_new(at(20, 1)),
                             qualifier ? mkScopeExprOpt::scope(ref(qualifier)) : mkScopeExprOpt::noscope(),
                             selectors.back());
  };
  const auto both = [&](const eTerm* left, const eTerm* right) {
    return mkTerm::andterm(eFormulaInfo::_new(at(21, 1)), left, right);
  };
  // findall(q, p), q, base::p, other::p, q: only the goal of the findall is looked at; p is not
  // inherited; base::p names an inherited class, other::p does not.
  const eTerm* template_ = call(u"q");
  // Each call is created in its own statement because C++ leaves the evaluation order of function
  // arguments open. Nested directly in the body expression, the calls could enter the selector
  // list in another order.
  const eTerm* goal = call(u"p");
  const eTerm* q1 = call(u"q");
  const eTerm* baseP = call(u"p", base);
  const eTerm* otherP = call(u"p", other);
  const eTerm* q2 = call(u"q");
  const eTerm* body = both(mkTerm::findalloperation(eTermInfo::_new(at(22, 1)), template_, goal),
                           both(q1, both(baseP, both(otherP, q2))));
  // Preparation must precede the walk over the body: it books the image slot of q, and the walk
  // then adds free thunks to the same book.
  objectClassData& data = prepared(c);
  dataPreparation::addPossibleThunks_eTerm(body, data);
  std::vector<bool> marked;
  for (const eSelector* s : selectors) marked.push_back(s->info->isCalledViaThunk());
  // The positions are template q, goal p, q, base::p, other::p, q. The last q is marked as well
  // although its thunk was already booked by the earlier one: marks are set per call, thunks are
  // booked once per predicate.
  EXPECT_EQ(marked, (std::vector<bool>{false, false, true, true, false, true}));
  // other leaves no entry, since the call qualified with it gets no thunk.
  ASSERT_EQ(data.totalNestedClassThunks(), 1u);
  std::ostringstream book;
  for (const nestedPredicate* n : data.nestedClassThunksList()[0]->nestedPredicates())
    for (const thunkEntry& t : n->thunkEntries())
      book << text(t.entry.predicate->originalName()) << int(t.entry.info->kind()) << " ";
  // The image slot of q first, then the free thunks in the order of the calls.
  EXPECT_EQ(book.str(), "q3 q4 p4 ");
}

TEST_F(objectClassDataTest, theLogReportsIndexesViewsImagesThunksAndInheritedMethods) {
  auto* b = iface(u"b", {}, {u"p", u"q"});
  auto* e = iface(u"e", {}, {u"r"});
  auto* a = iface(u"a", {b}, {});
  eClassDeclarationScope* base = classDecl(u"base", b);
  eClassImplementationScope* c = objectClass(u"c", a, {e});
  c->addInheritedClass(ref(base));
  b->support()._getNonDomain_nd([&](const eMemberDeclaration* m) {
    if (m->info->originalName() == u"q") c->addSupportedPredicate_Inherited(m, base);
    return true;
  });
  // This implementation never receives class data, and the expected report has no section for it.
  eClassImplementationScope* plain = implementation(u"plain");
  unit().addGlobalClassDeclaration(classDecl(u"_global"));
  // The indexes have to exist before printing for the sections per interface to have content. The
  // report lists the interfaces in the order they are added here: b, e, a.
  for (eInterfaceDefinitionScope* i : {b, e, a}) {
    i->makeIndexesAll();
    unit().addInterfaceDefinition(i);
  }
  unit().addClassImplementation(c);
  unit().addClassImplementation(plain);
  unit().actualizeImplementationsTable();
  objectClassData& data = prepared(c);
  c->objectClassDataOpt(&data);
  // This replaces the header size of 8 left by preparation, as if data had been placed behind it.
  // The report subtracts the header again: 20 - 8 gives the data size 12.
  c->objectSize(20);
  const auto printed = [&] {
    PrettyPrint::stringOutput out;
    PrettyPrint::objectClassDataPP(out).pp_ObjectClassDataAll(unit());
    return text(out.text());
  };
  // a and b share the image at 0, which gives three views but two tables. The interface section
  // for a ends at index 1, while the local numbering of the class goes on with e::r at 2. q is not
  // in e's image, so its thunk is listed for offset 0 alone.
  EXPECT_EQ(printed(), "\n\n===> Indexed methods for interface 'b'\n"
                       "\t0\tb::p/0\n"
                       "\t1\tb::q/0\n"
                       "\n\n===> Indexed methods for interface 'e'\n"
                       "\t0\te::r/0\n"
                       "\n\n===> Indexed methods for interface 'a'\n"
                       "\t0\tb::p/0\n"
                       "\t1\tb::q/0\n"
                       "\n\n===> Data for object class 'c'\n"
                       "\t+++ Full object size = 20, data size = 12\n"
                       "\t+++ Local indexed methods for construction interface 'a'\n"
                       "\t0\tb::p/0\n"
                       "\t1\tb::q/0\n"
                       "\t2\te::r/0\n"
                       "\t+++ Table of view descriptors (total=3)\n"
                       "\t\toffset: 0\tinterface: 'a'\n"
                       "\t\toffset: 0\tinterface: 'b'\n"
                       "\t\toffset: 4\tinterface: 'e'\n"
                       "\t+++ Table of VTBLs (total = 2)\n"
                       "\t+++ VTBL for 'a'\n"
                       "\t\t<b::p/0>    <kind=ordinal, index=0>\n"
                       "\t\t<b::q/0>    <kind=rtInitThunk, index=1>\n"
                       "\t\t<e::r/0>    <kind=ordinal, index=2>\n"
                       "\t+++ VTBL for 'e'\n"
                       "\t\t<e::r/0>    <kind=vtblThunk(offset=-4)>\n"
                       "\t+++ All nested class THUNKs\n"
                       "\t+++ Class 'base' THUNKs\n"
                       "\t\t*** Nested index = 1\n"
                       "\t\t    Offset=0\t<b::q/0>    <kind=rtInitThunk, index=1>\n"
                       "\t+++ Table of inherited methods\n"
                       "\t\t<b::q/0> from class 'base'\n");
}

// Report lines the report above does not reach: the count of a header with many images, and a
// thunk offset that is negative.
TEST_F(objectClassDataTest, theLogCountsTheImagesAndPrintsThunkOffsetsWithTheirSign) {
  struct row {
    const char* what;
    std::function<eClassImplementationScope*()> build;
    std::string line;
  };
  std::vector<row> rows{
      {"a construction interface supporting twelve interfaces: twelve images, 48 bytes",
       [&] {
         std::vector<eInterfaceDefinitionScope*> supported;
         // The names are doubled letters, aa to ll, so the twelve interfaces stay distinct.
         for (char16_t k = u'a'; k < u'a' + 12; ++k) supported.push_back(iface(std::u16string(2, k), {}, {}));
         eInterfaceDefinitionScope* construction = iface(u"main", {}, {});
         for (eInterfaceDefinitionScope* s : supported) construction->support().addSupportedInterface(ref(s));
         eClassImplementationScope* c = objectClass(u"many", construction);
         c->objectClassDataOpt(&prepared(c));
         // main shares the image of its first supported interface, aa, at 0, and the other eleven
         // get one each. That makes twelve images of 4 bytes, 48 in all, for thirteen views.
         EXPECT_EQ(c->objectClassDataOpt()->objectVTableImageTable().vTablesImageSize(), 48u);
         return c;
       },
       "\t+++ Table of VTBLs (total = 12)\n"},
      {"a thunk entry at offset -4",
       [&] {
         auto* b = iface(u"b", {}, {u"p", u"q"});
         eClassDeclarationScope* base = classDecl(u"base", b);
         eClassImplementationScope* c = objectClass(u"c", iface(u"a", {b}, {}));
         c->addInheritedClass(ref(base));
         objectClassData& data = prepared(c);
         c->objectClassDataOpt(&data);
         ePredicateInfo* q = method(b, u"q");
         data.addFreeThunk(base, q);
         // A free thunk is booked at offset 0, so the entry with a negative offset is added by
         // hand. Index 0 is right for both lists because the request above booked exactly one
         // class and one predicate.
         data.nestedClassThunksList()[0]->nestedPredicates()[0]->addThunkEntry(data._getFreeThunk(base, q),
                                                                               -4);
         return c;
       },
       "\t\t*** Nested index = 1\n"
       "\t\t    Offset=0\t<b::q/0>    <kind=freeThunk>\n"
       "\t\t    Offset=-4\t<b::q/0>    <kind=freeThunk>\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    eClassImplementationScope* c = r.build();
    // A fresh unit per row keeps the class of one row out of the report of the next.
    eCompilationUnit* unit = eCompilationUnit::_new(at(1, 1));
    unit->addClassImplementation(c);
    unit->actualizeImplementationsTable();
    PrettyPrint::stringOutput out;
    PrettyPrint::objectClassDataPP(out).pp_ObjectClassDataAll(*unit);
    // Just the lines of interest are searched for; on failure the whole report is shown.
    EXPECT_NE(text(out.text()).find(r.line), std::string::npos) << text(out.text());
  }
}

// Data preparation writes the report into the log while the log is on and nothing while it is off,
// also into a log stream that was once on.
TEST_F(objectClassDataTest, dataPreparationReportsTheLayoutOnlyWhileTheLogIsOn) {
  // The log takes ownership of the output object, so the text is gathered in a string of the test,
  // which can still be read once the log is off.
  struct captured final : platform::textOutput {
    explicit captured(std::u16string& into) : into(into) {}
    void write(std::u16string_view text) override { into += text; }
    std::u16string& into;
  };
  const struct {
    bool on;
    std::string logged;
  } rows[] = {{true, "\n\n===> Indexed methods for interface 'b'\n\t0\tb::p/0\n"}, {false, ""}};
  unit().addGlobalClassDeclaration(classDecl(u"_global"));
  // The unit has one interface and no class implementation, which keeps the expected report to a
  // single section. The indexes are not made here, so the listing of b::p/0 also shows that data
  // preparation makes them before it reports.
  unit().addInterfaceDefinition(iface(u"b", {}, {u"p"}));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.on ? "log on" : "log off");
    log::resetForTesting();
    std::u16string logged;
    log::on(std::make_unique<captured>(logged));
    if (!r.on) log::off();
    dataPreparation::calculate(&unit(), false);
    log::off();
    EXPECT_EQ(text(logged), r.logged);
  }
  // Leaves no log stream behind that refers to a string of the finished loop.
  log::resetForTesting();
}

TEST_F(objectClassDataTest, aTypeParameterWrittenTwiceIsNumberedOnce) {
  auto* a = iface(u"a", {}, {});
  const auto variable = [&](std::u16string_view name) {
    return mkTypeExpression::typevariable(
        mkTypeVariable::name(eTypeVariableInfo::_new(at(3, 1)), mkName(name), true));
  };
  // The two K come from separate calls and are separate nodes, yet they must get the same number,
  // so the name decides. Numbers start at 1 and a repetition uses none up: K 1, D 2, K 1, E 3.
  const eTypeExpression* parameters[] = {variable(u"K"), variable(u"D"), variable(u"K"), variable(u"E")};
  eClassDeclarationScope* declaration = eClassDeclarationScope::_new(
      mk_eScopeExpr(eScopeInfo::_new(at(2, 1)), {}, mkName(u"g"), mkList<eTypeExpression>(parameters)),
      mkScopeExprOpt::scope(ref(a)), at(2, 40));
  eClassImplementationScope* implementation = this->implementation(u"g");
  implementation->setClassDeclaration(declaration);
  // The views are not filled here: the numbering of type parameters is available as soon as the
  // data is created, which requires the class declaration to be set beforehand.
  objectClassData* data = objectClassData::_create(*implementation);
  std::vector<std::uint32_t> numbers;
  for (const eTypeVariable* v : declaration->parameterList())
    numbers.push_back(data->_getTypeLibraryIndex(v));
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 2, 1, 3}));
  const eTypeVariable* stranger = mkTypeVariable::name(eTypeVariableInfo::_new(at(4, 1)), mkName(u"Z"), true);
  EXPECT_NE(caughtInternalError([&] { data->_getTypeLibraryIndex(stranger); }).find(u"is not bound in class"),
            std::u16string::npos);
  // A class without type parameters has no class parameters to place.
  data->calculateClassParameters_IfAny();
  EXPECT_TRUE(data->classParameters().empty());
}

TEST_F(objectClassDataTest, classParametersAreTheTypeLibraryFactVariablesOfTheTypeParameters) {
  const auto variable = [&](std::u16string_view name, bool scopeParameter) {
    return mkTypeVariable::name(eTypeVariableInfo::_new(at(3, 1)), mkName(name), scopeParameter);
  };
  // The last argument tells parameters of the class from variables local to a clause. T is local
  // and must not become a class parameter, even though it gets a fact like the others.
  const eTypeVariable* key = variable(u"Key", true);
  const eTypeVariable* data = variable(u"Data", true);
  const eTypeVariable* local = variable(u"T", false);
  const eTypeExpression* parameters[] = {mkTypeExpression::typevariable(key),
                                         mkTypeExpression::typevariable(data)};
  auto* declaration = eClassDeclarationScope::_new(
      mk_eScopeExpr(eScopeInfo::_new(at(2, 1)), {}, mkName(u"map"), mkList<eTypeExpression>(parameters)),
      mkScopeExprOpt::scope(ref(iface(u"a", {}, {}))), at(2, 40));
  eClassImplementationScope* implementation = this->implementation(u"map");
  implementation->setClassDeclaration(declaration);
  // The fact variables that hold the type libraries, in one object fact database.
  std::vector<const eMemberDeclaration*> functors;
  std::vector<std::pair<const eTypeVariable*, eFactInfo*>> facts;
  // T stands between the two parameters so that the test shows it being skipped in the middle,
  // with the order of the others kept.
  for (const eTypeVariable* v : {key, local, data}) {
    const std::u16string name = u"@" + std::u16string(as<eTypeVariable::name>(v).variable.text);
    const eTypeExpression* library = mkTypeExpression::typelibtype(mkTypeExpression::typevariable(v));
    eFactInfo* fact = eFactInfo::_new_FactVariable(at(4, 1), 0, runRegion().copyText(name), implementation,
                                                   library, mkTerm::noterm(), eMemberKind::objectmember);
    fact->isInternal(true);
    eArrowTypeInfo* arrow = eArrowTypeInfo::_new(at(4, 1), basicTypes::predicateMode::pm_procedure,
                                                 eCallingConvention::cc_ravave);
    const eTypeExpression* type = mkTypeExpression::arrowtype(
        arrow, eTypeExpressionList::_fixed(mkList<eTypeExpression>({library})), mkEllipsisType::noellipsis(),
        mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
    eFunctorInfo* functor = eFunctorInfo::_new_FactOrFactVariable(at(4, 1), 1, runRegion().copyText(name),
                                                                  implementation, type, fact);
    functor->isInternal(true);
    // The link goes both ways: the functor received the fact when it was made, and the fact is now
    // told its functor.
    fact->factFunctor(functor);
    functors.push_back(mkMemberDeclaration::functor(functor, mk_eMemberName(mkName(name))));
    facts.emplace_back(v, fact);
  }
  eDomainInfo* database = eDomainInfo::_new_FactDB(
      at(5, 1), 0, u"typeLibraries", implementation,
      mkTypeExpression::compoundtype(mkList<eMemberDeclaration>(functors), mkTerm::noterm()),
      eMemberKind::objectmember);
  // The domain needs its own declaration, which can be made only after the domain info exists.
  database->sem_initialUpdate(
      mkMemberDeclaration::domain(database, mk_eMemberName(mkName(u"typeLibraries")), {}));
  for (const auto& [v, fact] : facts)
    implementation->addTypeLibraryFact(v, fact, mkName(fact->originalName()));
  objectClassData* object = objectClassData::_create(*implementation);
  // The views are not filled in this test, so the header size is set by hand. Facts are placed
  // from the current object size on, which puts the first one at 8.
  implementation->objectSize(8);
  dataPreparation::calculateFactDatabase(*database, mkList<eMemberDeclaration>(functors), *implementation);
  // Reads the offsets that the fact database calculation has just assigned, so it has to come
  // after that step.
  object->calculateClassParameters_IfAny();
  std::ostringstream table;
  table << object->_getNumberOfClassParameters();
  for (const objectClassData::classParameter& p : object->classParameters())
    table << ", " << text(p.name.text) << " " << p.offset;
  // The local variable's fact is skipped; the names keep the form the debugger reads.
  EXPECT_EQ(table.str(), "2, @Key 8, @Data 16");
  // The lookup takes the interned name with its @ prefix. The fact of T has an entry in the
  // database but is no class parameter, so asking for @T gives an empty result.
  EXPECT_EQ(object->_tryGetTypeLibraryFactOffset(runtime::InsertSymbol(u"@Data")), 16);
  EXPECT_FALSE(object->_tryGetTypeLibraryFactOffset(runtime::InsertSymbol(u"@T")));
  // The layout report lists them with their names in upper case.
  implementation->objectClassDataOpt(object);
  unit().addClassImplementation(implementation);
  unit().actualizeImplementationsTable();
  PrettyPrint::stringOutput out;
  PrettyPrint::objectClassDataPP(out).pp_ObjectClassDataAll(unit());
  EXPECT_NE(text(out.text())
                .find("\t+++ Class parameters (total=2)\n"
                      "\t\tName: '@KEY'\ttype library fact offset: 8\n"
                      "\t\tName: '@DATA'\ttype library fact offset: 16\n"),
            std::string::npos)
      << text(out.text());
}

} // namespace
} // namespace cvx::compiler::Generation::testing

// The object layout report.
#include "cvxc/Generation/ObjectClassStructures/objectClassDataPP.h"

#include "cvxc/Generation/ObjectClassStructures/objectClassData.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/indexedMethodStore.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "platform/textCase.h"

namespace cvx::compiler::PrettyPrint {

namespace {

using Generation::objectClassData;
using Generation::vtblEntryKind;
// Writes a plain-text dump of the object layout, reading finished data and changing none of it.
// pp_ObjectClassDataAll hands its own stream to a report helper, then walks the unit twice: first
// the interfaces with their numbered methods, then the class implementations. For a class,
// classStructures checks the sizes and calls one section writer after another on the same
// objectClassData, so sections come out in a fixed order. The image section and the thunk section
// share vTableEntry, which prints an entry the same way in both.
constexpr std::u16string_view heading = u"\n\n===> ";
constexpr std::u16string_view subHeading = u"\t+++ ";

// Holds nothing but a reference to the output stream, so that stream must outlive the helper;
// pp_ObjectClassDataAll keeps it as a local for one run.
class report {
public:
  explicit report(ppOutputStream& out) : out_(out) {}

  // The title goes out before the null test, so an interface without a method store still shows up
  // in the log, as a heading with no lines under it.
  void interfaceIndexedMethods(std::u16string_view title, const eTree::indexedMethodStore* store) {
    out_.write(title);
    if (!store) return;
    store->getIndexAndMethod_nd([&](std::uint32_t index, eTree::ePredicateInfo* method) {
      out_.writef(u"\t%u\t%s\n", index, eTree::eTools::_predicate2Message(method));
      return true;
    });
  }

  // A class implementation without object-class data is passed over silently, without even a
  // heading. For the others the layout must be complete, because the sizes are read here as they
  // stand.
  void classStructures(eTree::eClassImplementationScope& implementation) {
    const objectClassData* data = implementation.objectClassDataOpt();
    if (!data) return;
    out_.writef(u"%sData for object class '%s'\n", heading, implementation._message());
    const std::uint32_t full = implementation.objectSize();
    // Both sizes are unsigned, so this test has to come before the subtraction below: with a full
    // size of 8 and a header of 12 the difference would wrap to 4294967292 instead of giving -4.
    if (full < data->objectHeaderSize())
      messageMgr::internalErrorf(implementation._getCursor(),
                                 u"%s: Object size % is smaller than its header %",
                                 u"objectClassDataPP::pp_ObjectSizes", full, data->objectHeaderSize());
    // The data size is whatever was added to the object size after fillViewDescriptorsAll set it
    // to the header size. A full size of 24 with a header of 12 reports 12 bytes of data.
    out_.writef(u"%sFull object size = %u, data size = %u\n", subHeading, full,
                full - data->objectHeaderSize());
    localIndexedMethods(*data);
    classParameters(*data);
    viewDescriptors(*data);
    vTableImages(*data);
    nestedClassThunks(*data);
    inheritedMethods(implementation);
  }

private:
  void localIndexedMethods(const objectClassData& data) {
    eTree::eInterfaceDefinitionScope& construction = data.ownConstructionInterface();
    // The stores are compared by address. When the class uses the very store of its construction
    // interface it has no numbering of its own, and the section is left out.
    if (data.constructionInterfaceIndexedMethod() == construction._tryGetIndexedMethodStore()) return;
    interfaceIndexedMethods(
        runtime::formatValues(u"%sLocal indexed methods for construction interface '%s'\n", subHeading,
                              construction._message()),
        data.constructionInterfaceIndexedMethod());
  }

  void classParameters(const objectClassData& data) {
    const std::uint32_t count = data._getNumberOfClassParameters();
    if (count == 0) return;
    // A class without type parameters of this kind gets no section at all, unlike the view and
    // image sections, which print their total even when it is zero.
    out_.writef(u"%sClass parameters (total=%u)\n", subHeading, count);
    for (const objectClassData::classParameter& p : data.classParameters())
      out_.writef(u"\t\tName: '%s'\ttype library fact offset: %d\n", platform::toUpperCase(p.name.text),
                  p.offset);
  }

  // Lines follow the order in which the views were made, so the construction interface comes
  // first. Several lines may show the same offset, since a view can share the image of its
  // supporter.
  void viewDescriptors(const objectClassData& data) {
    out_.writef(u"%sTable of view descriptors (total=%u)\n", subHeading, data.totalViewDescriptors());
    for (const Generation::viewDescriptor* view : data.viewDescriptors()) {
      eTree::eInterfaceDefinition* interface = view->interfaceDefinition();
      out_.writef(u"\t\toffset: %d\tinterface: '%s'", view->vtblOffset(), interface->_message());
      // The type is printed only for an interface with type arguments; they are the effective
      // ones, already expressed in the parameters of the class.
      if (view->effectiveArgList().size() == 0)
        out_.nl();
      else
        out_.writef(u" (type='%s%s')\n", interface->originalName(),
                    eTree::eTools::_typeExpressionList2Message(view->effectiveArgList()));
    }
  }

  void vTableImages(const objectClassData& data) {
    const Generation::vTableImageTable& table = data.objectVTableImageTable();
    // The table reports its size in bytes, with 4 for each image's pointer, so three images give
    // 12 bytes and a printed total of 3. The divisor must stay equal to addressSize in
    // objectClassEntries.cpp.
    out_.writef(u"%sTable of VTBLs (total = %u)\n", subHeading, table.vTablesImageSize() / 4);
    for (const Generation::vTableImageEntry* image : table.images()) {
      out_.writef(u"%sVTBL for '%s'\n", subHeading, image->view()->interfaceDefinition()->_message());
      for (const Generation::vTableEntry& entry : image->vTableEntries()) {
        out_.write(u"\t\t");
        vTableEntry(entry);
        out_.nl();
      }
    }
  }

  void vTableEntry(const Generation::vTableEntry& entry) {
    out_.writef(u"<%s>    ", eTree::eTools::_predicate2Message(entry.predicate));
    out_.write(u"<kind=");
    // There is no default branch, so a new vtblEntryKind needs its own case here, or its entries
    // would be printed with an empty kind.
    switch (entry.info->kind()) {
    case vtblEntryKind::vek_ordinary:
      out_.write(u"ordinal");
      break;
    case vtblEntryKind::vek_vtablethunk:
      out_.writef(u"vtblThunk(offset=%d)", entry.info->vTableThunkAddition());
      break;
    case vtblEntryKind::vek_runtimeinitthunk:
      out_.write(u"rtInitThunk");
      break;
    case vtblEntryKind::vek_freethunkruntimeinit:
      out_.write(u"freeThunk");
      break;
    case vtblEntryKind::vek_constrthunkruntimeinit:
      out_.write(u"constructorThunk");
      break;
    }
    // The index is optional: for virtual-table slots, fillVTableMethod records one only in the
    // image at offset 0. The closing bracket is therefore written in both branches.
    if (entry.info->hasVTableIndex())
      out_.writef(u", index=%u>", static_cast<std::uint32_t>(entry.info->vTableIndexOpt()));
    else
      out_.write(u">");
  }

  void nestedClassThunks(const objectClassData& data) {
    out_.writef(u"%sAll nested class THUNKs\n", subHeading);
    for (const Generation::nestedClassThunks* thunks : data.nestedClassThunksList()) {
      out_.writef(u"%sClass '%s' THUNKs\n", subHeading, thunks->nestedClass()->_message());
      for (const Generation::nestedPredicate* predicate : thunks->nestedPredicates()) {
        // Printed as signed because the constructors of an inherited class share the index -1.
        out_.writef(u"\t\t*** Nested index = %d\n", predicate->nestedVTableIndex());
        // One predicate can have several thunks, for example one slot in each image that lists it,
        // and the offset tells those images apart.
        for (const Generation::thunkEntry& thunk : predicate->thunkEntries()) {
          out_.write(u"\t\t    Offset=", thunk.offset, u"\t");
          vTableEntry(thunk.entry);
          out_.nl();
        }
      }
    }
  }

  void inheritedMethods(eTree::eClassImplementationScope& implementation) {
    out_.writef(u"%sTable of inherited methods\n", subHeading);
    implementation.getInheritedSupportedPredicate_nd(
        [&](eTree::ePredicateInfo* predicate, eTree::eClassDeclaration* from) {
          out_.writef(u"\t\t<%s> from class '%s'\n", eTree::eTools::_predicate2Message(predicate),
                      from->_message());
          return true;
        });
  }

  ppOutputStream& out_;
};

} // namespace

void objectClassDataPP::pp_ObjectClassDataAll(const eTree::eCompilationUnit& unit) {
  report out(*this);
  unit._getInterfaceDefinition_nd([&](eTree::eInterfaceDefinition* interface) {
    // Returning true moves on to the next interface, so predefined ones are left out without
    // ending the walk.
    if (eTree::builtIn::embeddedScopesBuilder::isPredefinedObjectInterface(interface)) return true;
    auto* scope = dynamic_cast<eTree::eInterfaceDefinitionScope*>(interface);
    // A definition that is not an eInterfaceDefinitionScope is passed on with a null store and so
    // gets its heading only.
    out.interfaceIndexedMethods(
        runtime::formatValues(u"%sIndexed methods for interface '%s'\n", heading, interface->_message()),
        scope ? scope->_tryGetIndexedMethodStore() : nullptr);
    return true;
  });
  unit._getClassImplementation_nd([&](eTree::eClassImplementation* implementation) {
    if (auto* scope = dynamic_cast<eTree::eClassImplementationScope*>(implementation))
      out.classStructures(*scope);
    return true;
  });
}

} // namespace cvx::compiler::PrettyPrint

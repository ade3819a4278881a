// The views of an object, its virtual-table images and their entries, and the object header.
#include "cvxc/Generation/ObjectClassStructures/objectClassData.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace cvx::compiler::Generation {

namespace {

using eTree::eTypeExpression;
using eTree::eTypeVariable;
// Lays out the header of an object: which interfaces it offers, which virtual-table pointer serves
// each, and what each table contains. The builder starts with the construction interface at offset
// 0, walks the supported interfaces with an explicit work stack, then does the same for the
// interfaces the implementation supports on its own. On the way, type arguments are rewritten into
// the parameters of the class by substituted. A view that needs its own image has it filled at
// once, before the next view is made, because an image's offset is the number of images before it
// times 4. The header size is computed last, from the final image count.
constexpr std::int32_t addressSize = 4;
// Real offsets are multiples of 4 from 0 upwards, so -1 cannot be mistaken for one.
constexpr std::int32_t ownImage = -1; // a view that needs an image of its own

// The types given for the type parameters of a scope.
using bindingList = std::vector<std::pair<const eTypeVariable*, const eTypeExpression*>>;

// Null when the reference does not lead to an interface definition scope; the callers skip such
// references.
eTree::eInterfaceDefinitionScope* interfaceOf(const eTree::eScopeExpr* reference) {
  return dynamic_cast<eTree::eInterfaceDefinitionScope*>(eTree::eTools::_scopeExpr2Interface(reference));
}

// Pairs arguments and parameters by position and ignores surplus arguments. Parameters left
// without an argument stay unbound, and meeting one later in boundType is an internal error.
bindingList bindingsOf(eTree::eList<eTypeExpression> arguments, eTree::eList<eTypeVariable> parameters) {
  bindingList bindings;
  if (arguments.size() == 0) return bindings;
  std::size_t i = 0;
  for (const eTypeExpression* argument : arguments) {
    if (i >= parameters.size()) break;
    bindings.emplace_back(parameters[i++], argument);
  }
  return bindings;
}

// Matches by the interned symbol of the name, not by node address, because the same variable may
// occur as several nodes. An unnamed variable matches nothing and ends in the internal error,
// which lists the known parameters.
const eTypeExpression* boundType(const eTypeVariable* variable, const bindingList& bindings) {
  if (eTree::is<eTypeVariable::name>(variable)) {
    const eTree::eSymbol name = eTree::as<eTypeVariable::name>(variable).variable.symbol;
    for (const auto& [parameter, type] : bindings)
      if (eTree::is<eTypeVariable::name>(parameter) &&
          eTree::as<eTypeVariable::name>(parameter).variable.symbol == name)
        return type;
  }
  std::vector<const eTypeVariable*> known;
  for (const auto& binding : bindings) known.push_back(binding.first);
  messageMgr::internalErrorf(eTree::eTools::_getCursor_eTypeVariable(variable),
                             u"%s: Illegal type variable '%s' or not found in list '%s'",
                             u"objectClassData::getSubstitution_TV",
                             eTree::eTools::_typeVariable2Message(variable),
                             eTree::eTools::_typeVariableList2Message(
                                 eTree::mkList<eTypeVariable>(std::span<const eTypeVariable* const>(known))));
}

// The parts of a type that the rewriting enters.
std::vector<const eTypeExpression*> partsOf(const eTypeExpression* type) {
  // The number and order of the parts must agree with what rebuilt expects for the same kind: it
  // reads parts[0] for the single-part kinds and takes the whole list for applications and object
  // types.
  switch (static_cast<eTypeExpression::Kind>(type->kind)) {
  case eTypeExpression::Kind::formallynamedtype:
    return {eTree::as<eTypeExpression::formallynamedtype>(type).type};
  case eTypeExpression::Kind::boxtype:
    return {eTree::as<eTypeExpression::boxtype>(type).type};
  case eTypeExpression::Kind::typemetavariable:
    return {eTree::as<eTypeExpression::typemetavariable>(type).info->_getType()};
  case eTypeExpression::Kind::typeapplication: {
    eTree::eList<eTypeExpression> list = eTree::as<eTypeExpression::typeapplication>(type).parameters;
    return {list.begin(), list.end()};
  }
  case eTypeExpression::Kind::objecttype: {
    eTree::eList<eTypeExpression> list = eTree::as<eTypeExpression::objecttype>(type).parameters;
    return {list.begin(), list.end()};
  }
  default:
    return {};
  }
}

// Expects the parts already rewritten, in the order partsOf gave them. Kinds without a case are
// returned as the same node, so unchanged leaves are shared and not copied.
const eTypeExpression* rebuilt(const eTypeExpression* type, const std::vector<const eTypeExpression*>& parts,
                               const bindingList& bindings) {
  const auto list = [&] {
    return eTree::mkList<eTypeExpression>(std::span<const eTypeExpression* const>(parts));
  };
  switch (static_cast<eTypeExpression::Kind>(type->kind)) {
  case eTypeExpression::Kind::formallynamedtype:
  case eTypeExpression::Kind::typemetavariable:
    // These two wrappers disappear: the result is the rewritten inner type itself.
    return parts[0];
  case eTypeExpression::Kind::boxtype:
    return eTree::mkTypeExpression::boxtype(parts[0]);
  case eTypeExpression::Kind::typevariable:
    // The bound type is taken as it is and not rewritten again. Its variables already belong to
    // the outer scope, so one that happens to share a name with a parameter here is not replaced a
    // second time.
    return boundType(eTree::as<eTypeExpression::typevariable>(type).variable, bindings);
  case eTypeExpression::Kind::typeapplication:
    return eTree::mkTypeExpression::typeapplication(eTree::as<eTypeExpression::typeapplication>(type).name,
                                                    list());
  case eTypeExpression::Kind::objecttype:
    return eTree::mkTypeExpression::objecttype(eTree::as<eTypeExpression::objecttype>(type).scope, list());
  default:
    return type;
  }
}

// The type with the bound type variables replaced, rebuilt bottom-up without the machine stack.
const eTypeExpression* substituted(const eTypeExpression* root, const bindingList& bindings) {
  struct frame {
    const eTypeExpression* type;
    std::vector<const eTypeExpression*> parts;
    std::vector<const eTypeExpression*> done;
  };
  std::vector<frame> stack;
  stack.push_back({root, partsOf(root), {}});
  for (;;) {
    // A frame is finished when it has as many results as parts, so done.size() is also the index
    // of the next part. For a box of variable A with A bound to T, the box frame pushes A, A
    // yields T, and the box is then rebuilt around T.
    if (stack.back().done.size() < stack.back().parts.size()) {
      const eTypeExpression* part = stack.back().parts[stack.back().done.size()];
      stack.push_back({part, partsOf(part), {}});
      continue;
    }
    const eTypeExpression* result = rebuilt(stack.back().type, stack.back().done, bindings);
    stack.pop_back();
    // The last frame popped is the root, so its result is the whole type; any other result becomes
    // the next finished part of the frame below.
    if (stack.empty()) return result;
    stack.back().done.push_back(result);
  }
}

} // namespace

// Works for a single build on one objectClassData, whose private members it fills as a friend.
class objectViewsBuilder {
public:
  explicit objectViewsBuilder(objectClassData& data) : data_(data) {}

  void build() {
    // Kept for the whole build, during which mkList and mkTypeExpression create nodes without
    // being handed a region.
    eTree::regionGuard guard(data_.region_);
    const eTree::eScopeExpr* construction = data_.declaration_.constructionExpr();
    if (!construction)
      messageMgr::internalErrorf(
          data_.declaration_._getCursor(), u"%s: Class '%s' has no construction interface",
          u"objectClassData::fillViewDescriptor_ConstructionInterface", data_.declaration_._message());
    // Private interfaces change how the first image is filled, so the list has to be complete
    // before the build starts.
    const bool extend = !data_.private_.empty();
    // The construction interface's type arguments as written, then what it supports.
    std::vector<pending> work;
    // No image exists yet, so this one gets offset 0, the offset at which methods are reached
    // directly.
    const std::int32_t offset = newViewEntry(data_.construction_, construction->parameters, ownImage, extend);
    pushList(work, data_.construction_,
             bindingsOf(construction->parameters, data_.construction_.parameterList()), offset, extend);
    // The public walk must finish before the private references are pushed. An interface supported
    // both ways then keeps its public view, and the private visit finds it and skips it.
    visitAll(work);
    if (extend) {
      bindingList own;
      eTree::eList<eTypeExpression> types = data_.declaration_.support().parameterList_typeExpression();
      // Binds the class's own type parameters to the type expressions of its support information,
      // walking both lists in step.
      std::size_t i = 0;
      for (const eTypeExpression* type : types)
        own.emplace_back(data_.declaration_.parameterList()[i++], type);
      std::vector<const eTree::eScopeExpr*> list(data_.private_.begin(), data_.private_.end());
      // The offset passed is ownImage, so even the first private interface gets a new image and
      // does not share the one at offset 0. What it supports first in turn shares that new image.
      pushReferences(work, list, own, ownImage, false);
      visitAll(work);
    }
    // Needs the final number of images: three images and a child-this word give 12 + 4 = 16.
    data_.headerSize_ =
        data_.images_->vTablesImageSize() +
        (data_.implementation_.usesChildThis() ? static_cast<std::uint32_t>(addressSize) : 0u);
    // This overwrites the object size, so space for the object's facts must be added after the
    // build.
    data_.implementation_.objectSize(data_.headerSize_);
  }

private:
  // A supported-interface reference still to visit, with what it inherits from its supporter.
  struct pending {
    const eTree::eScopeExpr* reference;
    bindingList bindings;
    std::int32_t offset;
    bool extend;
  };

  // The references in order: the first shares the offset, the others get images of their own.
  void pushReferences(std::vector<pending>& work, const std::vector<const eTree::eScopeExpr*>& references,
                      const bindingList& bindings, std::int32_t offset, bool extend) {
    // Pushed backwards because the work stack pops from the end: for A, B, C the pushes are C, B,
    // A and A is visited first. Sharing is decided here by position; if A turns out to have a view
    // already, B still gets its own image. An empty list pushes nothing.
    for (std::size_t i = references.size(); i-- > 0;)
      work.push_back({references[i], bindings, i == 0 ? offset : ownImage, extend});
  }
  void pushList(std::vector<pending>& work, eTree::eInterfaceDefinitionScope& interface, bindingList bindings,
                std::int32_t offset, bool extend) {
    pushReferences(work, interface.support()._getSupportedInterfaceList(), bindings, offset, extend);
  }

  // Depth first, in order: an interface that has a view is not visited again.
  void visitAll(std::vector<pending>& work) {
    while (!work.empty()) {
      // Moved out before the pop, since pushList below adds to the same vector.
      pending next = std::move(work.back());
      work.pop_back();
      eTree::eInterfaceDefinitionScope* interface = interfaceOf(next.reference);
      // Tested at the visit and not at the push, because another branch may have made the view in
      // between. It also ends cycles among interfaces, and the type arguments of the first visit
      // stand.
      if (!interface || data_._tryGetOffsetInObject(interface)) continue;
      // Say an interface with parameter A supports another with a list of A, and the class passes
      // T: the binding A to T turns the second interface's argument into a list of T.
      eTree::eList<eTypeExpression> arguments = effectiveArguments(next.reference->parameters, next.bindings);
      const std::int32_t offset = newViewEntry(*interface, arguments, next.offset, next.extend);
      pushList(work, *interface, bindingsOf(arguments, interface->parameterList()), offset, next.extend);
    }
  }

  eTree::eList<eTypeExpression> effectiveArguments(eTree::eList<eTypeExpression> arguments,
                                                   const bindingList& bindings) {
    // Without bindings there is nothing to replace, and the argument list is reused as written.
    if (bindings.empty() || arguments.size() == 0) return arguments;
    std::vector<const eTypeExpression*> result;
    for (const eTypeExpression* argument : arguments) result.push_back(substituted(argument, bindings));
    return eTree::mkList<eTypeExpression>(std::span<const eTypeExpression* const>(result));
  }

  std::int32_t newViewEntry(eTree::eInterfaceDefinitionScope& interface,
                            eTree::eList<eTypeExpression> arguments, std::int32_t offset, bool extend) {
    viewDescriptor* view = data_.region_.make<viewDescriptor>(&interface, arguments);
    data_.views_.push_back(view);
    // The resolved offset is returned to the caller, who passes it on so that the first supported
    // interface can share this image.
    if (offset == ownImage) offset = newImage(interface, view, extend);
    view->vtblOffset(offset);
    return offset;
  }

  std::int32_t newImage(eTree::eInterfaceDefinitionScope& interface, viewDescriptor* view, bool extend) {
    vTableImageEntry* image = data_.region_.make<vTableImageEntry>(view, data_.memory_);
    // Read before the image is added to the table: with two images present the new one gets offset
    // 8. Adding it first would shift the offset by 4 and, through it, the thunk additions.
    const auto imageOffset = static_cast<std::int32_t>(data_.images_->vTablesImageSize());
    fillVTableAll(interface, *image, imageOffset, extend);
    data_.images_->addVTableImageEntry(image);
    return imageOffset;
  }

  // Supported interfaces first, then the interface's own methods; the construction interface's
  // image then takes the methods of the privately supported interfaces.
  void fillVTableAll(eTree::eInterfaceDefinitionScope& root, vTableImageEntry& image,
                     std::int32_t imageOffset, bool extend) {
    // next runs over both lists as one sequence, first before, then after; methodsDone separates
    // the two phases.
    struct frame {
      eTree::eInterfaceDefinitionScope* interface;
      std::vector<std::pair<eTree::eInterfaceDefinitionScope*, bool>> before, after;
      std::size_t next = 0;
      bool methodsDone = false;
    };
    std::vector<frame> stack;
    // Holds the interfaces currently open on the stack, so it stops cycles only. An interface
    // reached along two separate paths is opened twice, and fillVTableMethod drops the repeated
    // methods.
    std::unordered_set<eTree::eInterfaceDefinitionScope*> onPath;
    const auto open = [&](eTree::eInterfaceDefinitionScope* interface, bool flag) {
      frame f{interface, {}, {}};
      interface->support()._getSupportedInterface_nd([&](const eTree::eScopeExpr* supported) {
        if (eTree::eInterfaceDefinitionScope* s = interfaceOf(supported)) f.before.emplace_back(s, flag);
        return true;
      });
      // The private interfaces are attached with the flag false, so if one of them leads back to
      // the construction interface they are not attached again.
      if (flag && interface == &data_.construction_)
        for (const eTree::eScopeExpr* supported : data_.private_)
          if (eTree::eInterfaceDefinitionScope* s = interfaceOf(supported)) f.after.emplace_back(s, false);
      onPath.insert(interface);
      stack.push_back(std::move(f));
    };
    // Slot numbers start from 0 in each image.
    currentIndex_ = 0;
    // accelerate an interface that supports none and takes no private ones: its own methods only
    bool supportsAny = extend && &root == &data_.construction_ && !data_.private_.empty();
    root.support()._getSupportedInterface_nd([&](const eTree::eScopeExpr* supported) {
      supportsAny = supportsAny || interfaceOf(supported) != nullptr;
      // One supported interface is enough to settle the question, so the walk asks to stop there.
      return !supportsAny;
    });
    if (!supportsAny) {
      root._getOrderedPredicate_nd([&](eTree::ePredicateInfo* method) {
        fillVTableMethod(method, image, imageOffset);
        return true;
      });
      return;
    }
    open(&root, extend);
    while (!stack.empty()) {
      frame& top = stack.back();
      const std::size_t count = top.before.size() + top.after.size();
      // With two entries in before and one in after, next values 0 and 1 take the supported
      // interfaces; at 2 the test fails until the own methods are written, and then after[0] is
      // opened.
      if (top.next < top.before.size() || (top.methodsDone && top.next < count)) {
        auto [child, flag] =
            top.next < top.before.size() ? top.before[top.next] : top.after[top.next - top.before.size()];
        // Advanced before open, which may reallocate the stack and leave top dangling. The child
        // and its flag are copies for the same reason, and top is not used again in this pass.
        ++top.next;
        if (!onPath.contains(child)) open(child, flag);
        continue;
      }
      if (!top.methodsDone) {
        top.methodsDone = true;
        top.interface->_getOrderedPredicate_nd([&](eTree::ePredicateInfo* method) {
          fillVTableMethod(method, image, imageOffset);
          return true;
        });
        // Goes round again instead of closing the frame, so that the after list gets its turn.
        continue;
      }
      // Once closed, the interface may be opened again below a different supporter.
      onPath.erase(top.interface);
      stack.pop_back();
    }
  }

  void fillVTableMethod(eTree::ePredicateInfo* method, vTableImageEntry& image, std::int32_t imageOffset) {
    const auto inherited = data_.implementation_.tryGetInheritedPredicateProperties(method);
    // An inherited method is compared by the predicate of the class it comes from, the one its
    // thunk leads to. A repeated method returns here before the counter moves, so it takes no
    // slot.
    if (image.isRepresentedMethod(inherited ? inherited->second : method)) return;
    vTableEntry entry{};
    if (inherited) {
      entry = data_._addToThunkInit(inherited->first, inherited->second, true, imageOffset);
    } else {
      // In an image at offset 8 the reference points 8 bytes into the object, so the thunk adds -8
      // to get back to its start. At offset 0 no correction is needed.
      entry = {imageOffset == 0
                   ? data_.region_.make<vTableEntryInfo>(vtblEntryKind::vek_ordinary)
                   : data_.region_.make<vTableEntryInfo>(vtblEntryKind::vek_vtablethunk, -imageOffset),
               method};
    }
    image.addVTableEntry(entry);
    // The index is kept for the image at offset 0 alone; there it equals the entry's position in
    // the image.
    if (imageOffset == 0) entry.info->vTableIndexOpt(static_cast<vTableIndex>(currentIndex_));
    ++currentIndex_;
  }

  objectClassData& data_;
  std::uint32_t currentIndex_ = 0;
};

// Appends to the view and image lists, so it is meant for data whose lists are still empty.
void objectClassData::fillViewDescriptorsAll() {
  objectViewsBuilder(*this).build();
}

} // namespace cvx::compiler::Generation

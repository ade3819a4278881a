// How `_nd` operations hand out their results: one call of the receiver per result, in order;
// the receiver returns false to stop the enumeration early. A non-owning reference to any
// callable, so that an enumeration allocates nothing.
#pragma once

#include <type_traits>
#include <utility>

namespace cvx::compiler::eTree {

template <class... Args> class eYield {
public:
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, eYield> && std::is_invocable_r_v<bool, F&, Args...>)
      eYield(F&& receiver) // NOLINT: implicit, so that lambdas pass directly
      : object_(const_cast<void*>(static_cast<const void*>(&receiver))),
        call_([](void* object, Args... args) -> bool {
          return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
        }) {}

  // Hands out one result; false: the receiver wants no more.
  bool operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
  void* object_;
  bool (*call_)(void*, Args...);
};

} // namespace cvx::compiler::eTree

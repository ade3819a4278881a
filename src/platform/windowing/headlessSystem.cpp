// The default system of the headless model.
#include "headlessSystem.h"

namespace cvx::platform {

headlessSystem::headlessSystem() {
  // Each colour index gets a value of its own, so a reader that takes the wrong index is seen.
  for (std::int32_t index = 0; index <= 30; ++index)
    colours[index] = 0x00101010u * static_cast<std::uint32_t>(index) + 0x000102u;
  metrics = {{2, 17},  {3, 16},  {4, 23}, {5, 1},  {6, 2},  {7, 3},  {8, 6}, {11, 32},
             {12, 31}, {15, 19}, {19, 1}, {32, 4}, {33, 5}, {45, 2}, {46, 3}};
  screen = {{8, 1024}, {10, 768}, {12, 32}, {14, 1}, {24, -1}, {88, 96}, {90, 96}};
}

} // namespace cvx::platform

// The builder of menu terms that the menu tests share.
#pragma once

#include "cvxgui/guiRecords.h"

#include <deque>
#include <vector>

namespace cvx::gui::test {

// Menu terms laid out as a compiled program lays them out; every record lives as long as the
// builder.
struct menuTerms {
  std::deque<CVX_XGI::menu_txt_item> items;
  std::deque<std::vector<CVX_XGI::menu_item_list_struct>> lists;
  const std::uint32_t noAccelerator = 1;
  const std::uint32_t separatorRecord = CVX_XGI::menuItemFunctor::separator;
  const std::uint32_t menubreakRecord = 4;

  const void* txt(std::uint32_t id, const char16_t* text, bool enabled = true, std::uint32_t state = 0,
                  const CVX_XGI::menu_item_list_struct* sub = nullptr,
                  const std::uint32_t* accelerator = nullptr) {
    items.push_back({CVX_XGI::menuItemFunctor::txt, id, text, accelerator ? accelerator : &noAccelerator,
                     enabled ? 1u : 0u, state, sub ? sub : list({})});
    return &items.back();
  }
  const CVX_XGI::menu_item_list_struct* list(const std::vector<const void*>& elements) {
    auto& cells =
        lists.emplace_back(elements.size() + 1, CVX_XGI::menu_item_list_struct{2, nullptr, nullptr});
    for (std::size_t i = 0; i < elements.size(); ++i) cells[i] = {1, elements[i], &cells[i + 1]};
    return cells.data();
  }
};

} // namespace cvx::gui::test

// The records of the DDE exports as the compiled program lays them out: lists of flags, options,
// conversations and service pairs (cells {tag 1, value, next}, ended by a cell with tag 2), the
// data of a transaction {functor, value} and the event record {functor, arguments...} that an
// `e_dde` event points at.
#pragma once

#include "guiRecords.h"

#include <cstdint>

namespace CVX_XGI {

struct dde_initflags_struct {
  std::uint32_t tag;
  std::uint32_t value;
  const dde_initflags_struct* next;
};
struct dde_advflags_struct {
  std::uint32_t tag;
  std::uint32_t value;
  const dde_advflags_struct* next;
};
struct dde_convlist_struct {
  std::uint32_t tag;
  std::uint32_t value;
  const dde_convlist_struct* next;
};
// Functors: 1 str (a string), 2 bin (a binary), 3 pict (a picture: a binary holding a packed
// device-independent bitmap), 4 nodata.
struct dde_data_struct {
  std::uint32_t functor;
  const void* value;
};
struct dde_serviceinfo_struct {
  const char16_t* service;
  const char16_t* topic;
};
struct dde_servlist_struct {
  std::uint32_t tag;
  const dde_serviceinfo_struct* value;
  const dde_servlist_struct* next;
};

static_assert(sizeof(void*) != 4 || (sizeof(dde_data_struct) == 8 && sizeof(dde_servlist_struct) == 12));

} // namespace CVX_XGI

namespace cvx::gui {

namespace ddeDataFunctor {
inline constexpr std::uint32_t str = 1, bin = 2, pict = 3, nodata = 4;
}
// The functors of the event record, in order.
namespace ddeEventFunctor {
inline constexpr std::uint32_t advdata = 1, advreq = 2, advstart = 3, advstop = 4, connect = 5,
                               connectConfirm = 6, disconnect = 7, error = 8, execute = 9, poke = 10,
                               request = 11, wildconnect = 12, transcomplete = 13;
}

} // namespace cvx::gui

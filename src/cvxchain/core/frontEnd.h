// The two engines' process-wide front ends: names from the API (UTF-16) to the engine's units and
// to host paths, places, the list of closed memory databases, and the handles by which callers name
// open databases (slots of `chainDB`, caller-chosen numbers of `chainDB8`). Each engine keeps its
// own state: a memory database of one is not visible to the other. One mutex guards each engine's
// lists.
#pragma once

#include "cvxchain/core/database.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cvx::chain {

class frontEnd {
public:
  explicit frontEnd(engineKind kind) : kind_(kind) {}

  engineKind kind() const { return kind_; }
  // The engine's form of a name: itself (UTF-16) or its bytes in the code page (8-bit engine).
  unitString units(const std::u16string& name) const;
  std::u16string text(const unitString& units) const;
  void setCodePage(std::uint32_t codePage) { codePage_ = codePage; }
  std::uint32_t codePage() const { return codePage_; }
  // The host path of a database name (1315 when it cannot live here).
  std::string hostPathOf(const std::u16string& name) const;

  // Places as callers give them: 1 memory, 2 file; others name no place (1315).
  std::unique_ptr<database> create(const std::u16string& name, std::uint8_t place);
  std::unique_ptr<database> open(const std::u16string& name, std::uint8_t place, database::openMode mode);
  std::unique_ptr<database> openShare(const std::u16string& name, std::uint8_t accessMode,
                                      std::uint8_t shareMode);
  // Closes a database: a memory database joins the closed memory databases.
  void close(std::unique_ptr<database> db);
  // 777 on any failure (1308 inside for a memory name in use, 1315 for a bad place).
  void copy(database& db, const std::u16string& name, std::uint8_t place);
  void load(const std::u16string& fileName, const std::u16string& memoryName);
  void remove(const std::u16string& name, std::uint8_t place);

  // Handles of open databases of the 8-bit engine, numbers the callers choose (the UTF-16 engine
  // keeps its databases in the callers' slots).
  void adoptAt(std::uint32_t handle, std::unique_ptr<database> db);
  // 1302 when the handle is in use.
  void reserve(std::uint32_t handle);
  void release(std::uint32_t handle);
  database& at(std::uint32_t handle);
  std::unique_ptr<database> take(std::uint32_t handle);
  bool inUse(std::uint32_t handle);
  std::uint32_t nextFreeHandle();

private:
  std::unique_ptr<database> takeClosedMemory(const unitString& name);
  bool hasClosedMemory(const unitString& name);

  engineKind kind_;
  std::uint32_t codePage_ = 0;
  std::mutex mutex_;
  std::vector<std::unique_ptr<database>> closedMemory_;
  std::map<std::uint32_t, std::unique_ptr<database>> handles_;
};

frontEnd& wideEngine();
frontEnd& narrowEngine();

} // namespace cvx::chain

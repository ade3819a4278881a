// The definition file of kernel32's import library that `cvxexec --print-def kernel32` prints:
// each service with the stdcall decoration of its system signature (the bytes it pops, written here
// from the signatures by hand), and every service the loader binds listed, none twice.
#include "cvxexec/systemImports.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>

namespace cvx::exec {
namespace {

TEST(Kernel32DefinitionTest, ServicesCarryTheirSystemDecorations) {
  const std::string text = kernel32Definition();
  ASSERT_EQ(text.rfind("LIBRARY kernel32\nEXPORTS\n", 0), 0u) << text;
  const char* lines[] = {
      "GetStdHandle=_GetStdHandle@4",
      "WriteFile=_WriteFile@20",
      "ReadFile=_ReadFile@20",
      "WriteConsoleW=_WriteConsoleW@20",
      "ReadConsoleW=_ReadConsoleW@20",
      "GetConsoleMode=_GetConsoleMode@8",
      "SetConsoleMode=_SetConsoleMode@8",
      "GetConsoleOutputCP=_GetConsoleOutputCP@0",
      "SetConsoleOutputCP=_SetConsoleOutputCP@4",
      "GetCommandLineW=_GetCommandLineW@0",
      "GetFileType=_GetFileType@4",
      "FlushFileBuffers=_FlushFileBuffers@4",
      "CreateFileW=_CreateFileW@28",
      "CloseHandle=_CloseHandle@4",
      "GetFileSize=_GetFileSize@8",
      "SetFilePointer=_SetFilePointer@16",
      "DeleteFileW=_DeleteFileW@4",
      "ExitProcess=_ExitProcess@4",
      "CreateThread=_CreateThread@24",
      "WaitForSingleObject=_WaitForSingleObject@8",
      "GetExitCodeThread=_GetExitCodeThread@8",
      "GetLastError=_GetLastError@0",
      "SetLastError=_SetLastError@4",
      "lstrlenW=_lstrlenW@4",
      "LoadLibraryW=_LoadLibraryW@4",
      "GetProcAddress=_GetProcAddress@8",
      "FreeLibrary=_FreeLibrary@4",
  };
  for (const char* line : lines)
    EXPECT_NE(text.find("\n  " + std::string(line) + "\n"), std::string::npos) << line;
}

TEST(Kernel32DefinitionTest, EveryListedServiceIsBoundOnce) {
  std::istringstream text(kernel32Definition());
  std::string line;
  std::getline(text, line);
  std::getline(text, line);
  std::set<std::string> names;
  while (std::getline(text, line)) {
    std::string name = line.substr(2, line.find('=') - 2);
    EXPECT_TRUE(names.insert(name).second) << name << " listed twice";
    EXPECT_NE(findSystemImport(name), nullptr) << name;
  }
  EXPECT_FALSE(names.empty());
}

} // namespace
} // namespace cvx::exec

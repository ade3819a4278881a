// The main function of the host's test programs: GoogleTest's own, or, when a case client starts
// the program with the server option, a case server that keeps the program's set-up for many cases.
#include "caseChannel.h"
#include "caseServer.h"

#include <cstring>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], cvx::testharness::serverOption,
                                std::strlen(cvx::testharness::serverOption)) == 0) {
    const std::string address = argv[1] + std::strlen(cvx::testharness::serverOption);
    int arguments = 1;
    testing::InitGoogleTest(&arguments, argv);
    return cvx::testharness::serveCases(address);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

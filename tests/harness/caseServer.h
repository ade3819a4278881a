// The case server inside a test program: after the program's set-up it runs each GoogleTest case
// asked for in a fork of itself, with the requesting client's standard output and error.
#pragma once

#include <string>

namespace cvx::testharness {

// Listens at `address` until no request came for a while or the program's file was replaced;
// returns the exit code of the server.
int serveCases(const std::string& address);

} // namespace cvx::testharness

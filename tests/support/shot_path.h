// Where a test keeps a picture it writes into the build folder. The name
// carries the token of the test run (KT590_TEST_RUN, which scripts/test
// sets), so that two suites sharing a build folder never write or read each
// other's pictures; without a token the plain name is used.
#pragma once

#include <string>

namespace testing_support {

// <folder>/<stem>-<run token>.png, or <folder>/<stem>.png outside a run.
std::string ShotPath(const std::string& folder, const std::string& stem);

}  // namespace testing_support

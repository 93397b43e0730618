#pragma once

#include <map>
#include <string>
#include <vector>

namespace stowmere::testing {

struct ProcessResult {
  int exitCode = -1;  // -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs a program to completion with the given arguments (argv[0] is `program`), capturing its
// standard output and error. `environment` entries are set on top of the test's own environment.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment = {});

// Runs the stowmere binary built with the tests (in the scenario support library, which makes the
// tests that link it wait for the binary).
ProcessResult runStowmere(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& environment = {});

}  // namespace stowmere::testing

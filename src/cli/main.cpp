/*
 * Runs the command line over the arguments after the program name, with the standard streams and
 * the process environment, and exits with its status.
 */
#include <iostream>

#include "cli/command_line.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto status =
      stowmere::cli::runCommandLine(args, {std::cout, std::cerr}, stowmere::processEnvironment());
  return static_cast<int>(status);
}

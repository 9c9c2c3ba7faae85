#pragma once
// A program run to its end by a test, without a shell.

#include <string>
#include <vector>

namespace durak::server::testing {

// Runs `argv` (found on PATH), its standard output and error appended to the file `log`; waitpid's
// status (WIFEXITED, WIFSIGNALED…), or -1 when it could not be started or waited for.
int run_program(std::vector<std::string> argv, const std::string& log);

} // namespace durak::server::testing

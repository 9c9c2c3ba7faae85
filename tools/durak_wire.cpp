// durak-wire: prints type identifiers, encodes commands and decodes captured payloads. The logic
// lives in core/wire_tool so that the core tests cover it.

#include "core/wire_tool.h"

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string_view> args(argv + 1, argv + argc);
    return durak::core::run_wire_tool(args, std::cout, std::cerr);
}

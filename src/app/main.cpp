// durak: the game. `durak --help` lists the options.

#include <iostream>
#include <string_view>
#include <vector>

#include "app/client_app.h"
#include "app/options.h"

int main(int argc, char** argv)
{
    std::vector<std::string_view> args(argv + 1, argv + argc);
    auto options = durak::app::parse_options(args);
    // Status 2 marks a bad command line; run_client() uses 1 for its own failures.
    if (!options) {
        std::cerr << "durak: " << options.error() << "\n" << durak::app::usage();
        return 2;
    }
    // Looked at once parsing has succeeded, so --help beside a wrong option still gives the error.
    if (options->help) {
        std::cout << durak::app::usage();
        return 0;
    }
    return durak::app::run_client(*options);
}

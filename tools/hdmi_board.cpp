// hdmi-board: the simulated board's console. Boots a board from the
// environment (HDMI_SIM_*) and runs commands from a script or standard input;
// exits 1 when a line failed to parse or run.
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>

#include "board_console.h"
#include "sim/board.h"

int main(int argc, char** argv)
{
    CLI::App app{"The simulated board's console: runs board commands one a line.\n\n" +
                 std::string(tools::BoardConsole::help())};
    app.set_version_flag("--version", "hdmi-board " HDMI_OUTPUT_VERSION, "print the version and exit");
    std::string script;
    app.add_option("script", script, "file of commands (default: standard input)")->check(CLI::ExistingFile);
    bool echo = false;
    app.add_flag("-v,--verbose", echo, "print each command, after \"> \", before its answer");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A usage error ends with 2, as a board setting that cannot be honoured does.
        const int status = app.exit(error);
        return status == 0 ? 0 : 2;
    }

    std::ifstream file;
    if (!script.empty())
        file.open(script);
    std::istream& in = script.empty() ? std::cin : file;

    tools::BoardConsole console(sim::Board::current(), std::cout, echo);
    console.run_lines(in);
    return console.any_failed() ? 1 : 0;
}

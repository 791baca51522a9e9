// edidinfo: what the library makes of a sink. Each file is the EDID of a
// simulated sink (binary or hex text, as HDMI_SIM_EDID takes it); the tool
// reads it as the program does and prints the block dumps and the EDID
// report, and with --modes what the sink accepts. --sweep runs the program's
// bring-up over a collection of EDIDs instead, in parallel, with what the
// display receives.
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/hdmi_video_modes.h"
#include "lib/edid/libedid.h"
#include "sim/board.h"
#include "sweep_pool.h"
#include "sweep_report.h"

namespace {

constexpr int kRead = 0;
constexpr int kUnreadable = 1;
constexpr int kUsage = 2;

void print_modes()
{
    // The test program's fixed colour settings: only the format decides.
    HDMIVideoParameter video{HDMI, v640x480p_60Hz, HDMI_CS_RGB, HDMI_CD_24, HDMI_COLORIMETRY_NO_DATA,
                             HDMI_PIXEL_RATIO_16_9};
    for (size_t i = 0; i < gHdmiVideoModeList.size(); ++i) {
        video.resolution = gHdmiVideoModeList[i].resolution;
        video.pixelAspectRatio = gHdmiVideoModeList[i].pixelAspectRatio;
        const int32_t supported = EDIDVideoModeSupport(&video);
        printf("mode %2d %s: %s\n", static_cast<int>(i), gHdmiVideoModeList[i].name, supported ? "yes" : "no");
    }
    printf("hdmi: %s\n", EDIDHDMIModeSupport(&video) ? "yes" : "no");
    int32_t address = 0;
    if (EDIDGetCECPhysicalAddress(&address))
        printf("cec: %d.%d.%d.%d\n", (address >> 12) & 0xF, (address >> 8) & 0xF, (address >> 4) & 0xF, address & 0xF);
    else
        printf("cec: none\n");
}

// One sink on the board as booted for it: answers whether its EDID was read.
bool report(bool modes)
{
    const bool opened = EDIDOpen() == 1;
    const bool read = opened && EDIDInfo() == 1;
    if (read && modes)
        print_modes();
    EDIDClose();
    return read;
}

// The files of the paths, each folder's files below it in name order.
// Answers false when a path does not exist.
bool CollectFiles(const std::vector<std::string>& paths, std::vector<std::string>& files)
{
    namespace fs = std::filesystem;
    bool all = true;
    for (const std::string& path : paths) {
        std::error_code error;
        if (fs::is_directory(path, error)) {
            std::vector<std::string> found;
            for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error))
                if (it->is_regular_file(error))
                    found.push_back(it->path().string());
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::exists(path, error)) {
            files.push_back(path);
        } else {
            fprintf(stderr, "edidinfo: %s: no such file or folder\n", path.c_str());
            all = false;
        }
        if (error) {
            fprintf(stderr, "edidinfo: %s: %s\n", path.c_str(), error.message().c_str());
            all = false;
        }
    }
    return all;
}

int sweep(const std::vector<std::string>& paths, bool json, unsigned jobs, edidinfo::SweepChoice choice)
{
    std::vector<std::string> files;
    const bool found = CollectFiles(paths, files);
    const auto started = std::chrono::steady_clock::now();
    edidinfo::SweepSummary summary(choice);
    edidinfo::RunSweep(files, {jobs, isatty(STDERR_FILENO) == 1, choice}, [&](const edidinfo::SweepResult& result) {
        summary.add(result);
        const std::string line = json ? nlohmann::json(result).dump() : edidinfo::SweepLine(result);
        printf("%s\n", line.c_str());
    });
    printf("%s", json ? (summary.json().dump() + "\n").c_str() : summary.table().c_str());
    fflush(stdout);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    fprintf(stderr, "edidinfo: swept %zu files in %.1f s, %.0f a second, on %u workers\n", files.size(), seconds,
            seconds > 0 ? static_cast<double>(files.size()) / seconds : 0.0, jobs);
    return found ? kRead : kUnreadable;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Reads each FILE as the EDID of a simulated sink, as the library does, and prints the\n"
                 "block dumps and the EDID report. FILE is binary or hex text (lines of hex byte pairs).\n"
                 "Exit status: 0 every EDID was read, 1 one could not be read, 2 usage error.",
                 "edidinfo"};
    std::vector<std::string> files;
    bool modes = false;
    bool sweeping = false;
    bool json = false;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    unsigned jobs = cores > 0 ? static_cast<unsigned>(cores) : 1;
    app.set_version_flag("--version", "edidinfo " HDMI_OUTPUT_VERSION, "print the version and exit");
    app.add_option("FILE", files, "EDID file (with --sweep: files or folders of them)")->required();
    auto* modes_flag = app.add_flag(
        "--modes", modes,
        "also list the test program's 15 modes as the sink accepts them, HDMI support and the CEC address");
    auto* sweep_flag = app.add_flag(
        "--sweep", sweeping,
        "for each EDID, what `orvexa3 auto auto` decides (read or not, HDMI or DVI, the mode), the output brought "
        "up so and what the link analyser and the checks against the display's own declarations find: one line "
        "per EDID, then a summary table");
    sweep_flag->excludes(modes_flag);
    app.add_flag("--json", json, "with --sweep: the lines and the summary as JSON lines")->needs(sweep_flag);
    std::string choose = "orvexa3";
    app.add_option("--choose", choose,
                   "with --sweep: whose choice is swept, orvexa3 (`orvexa3 auto auto`'s, the default) or service "
                   "(the display service hdmid's, within what the display declares)")
        ->check(CLI::IsMember({"orvexa3", "service"}))
        ->needs(sweep_flag);
    app.add_option("--jobs", jobs, "with --sweep: worker processes (default: the machine's cores)")
        ->check(CLI::Range(1u, 1024u))
        ->needs(sweep_flag);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? 0 : kUsage;
    }

    sim::BoardConfig base;
    try {
        base = sim::BoardConfig::from_environment();
    } catch (const sim::ConfigError& error) {
        fprintf(stderr, "edidinfo: %s\n", error.what());
        return kUsage;
    }

    if (sweeping)
        return sweep(files, json, jobs,
                     choose == "service" ? edidinfo::SweepChoice::service : edidinfo::SweepChoice::orvexa3);

    // Reading the sink needs the DDC bus alone: the transmitter stays
    // powered down, so the driver's power-up waits never run.
    base.power_on_boot = false;
    base.wait_delays = false;
    // One board for every file, rebooted with each sink.
    std::unique_ptr<sim::Board> board;
    int status = kRead;
    for (const std::string& file : files) {
        if (files.size() > 1)
            printf("==> %s <==\n", file.c_str());
        sim::BoardConfig config = base;
        config.edid_path = file;
        try {
            sim::Board::boot_again(board, std::move(config));
            if (!report(modes)) {
                fprintf(stderr, "edidinfo: %s: the EDID could not be read\n", file.c_str());
                status = kUnreadable;
            }
        } catch (const sim::ConfigError& error) {
            fflush(stdout);
            fprintf(stderr, "edidinfo: %s\n", error.what());
            status = kUnreadable;
        }
        fflush(stdout);
    }
    return status;
}

// edidinfo: what the library makes of a sink. Each file is the EDID of a
// simulated sink (binary or hex text, as HDMI_SIM_EDID takes it); the tool
// reads it as the program does and prints the block dumps and the EDID
// report, and with --modes what the sink accepts.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/hdmi_video_modes.h"
#include "lib/edid/libedid.h"
#include "sim/board.h"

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

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Reads each FILE as the EDID of a simulated sink, as the library does, and prints the\n"
                 "block dumps and the EDID report. FILE is binary or hex text (lines of hex byte pairs).\n"
                 "Exit status: 0 every EDID was read, 1 one could not be read, 2 usage error.",
                 "edidinfo"};
    std::vector<std::string> files;
    bool modes = false;
    app.add_option("FILE", files, "EDID file")->required();
    app.add_flag("--modes", modes,
                 "also list the test program's 15 modes as the sink accepts them, HDMI support and the CEC address");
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

// edidinfo: what the library makes of a sink. Each file is the EDID of a
// simulated sink (binary or text, as HDMI_SIM_EDID takes it); the tool reads
// it as the program does and prints the block dumps and the EDID report, and
// with --modes what the sink accepts, with --output the EDID as read. --check
// gives the conformity verdict of the bytes instead. --sweep runs the
// program's bring-up over a collection of EDIDs, in parallel, with what the
// display receives, and --html draws it as a page.
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/hdmi_video_modes.h"
#include "edid_conformity.h"
#include "edid_contradictions.h"
#include "lib/edid/edid_cache.h"
#include "lib/edid/edid_file.h"
#include "lib/edid/libedid.h"
#include "sim/board.h"
#include "sweep_files.h"
#include "sweep_page.h"
#include "sweep_pool.h"
#include "sweep_report.h"

namespace {

// The values are the exit statuses. kUnreadable also stands for an EDID that does not conform
// under --check, and for an incomplete collection or an unwritten page under --sweep.
constexpr int kRead = 0;
constexpr int kUnreadable = 1;
constexpr int kUsage = 2;
// As a shell reports a program ended by SIGINT.
constexpr int kInterrupted = 128 + SIGINT;

// Asks the library about the EDID it holds, so it has to run after a successful EDIDInfo and
// before EDIDClose, as report and report_files arrange.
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
    // The address is four hex digits, one per level of the HDMI tree: 0x2100 prints as 2.1.0.0.
    if (EDIDGetCECPhysicalAddress(&address))
        printf("cec: %d.%d.%d.%d\n", (address >> 12) & 0xF, (address >> 8) & 0xF, (address >> 4) & 0xF, address & 0xF);
    else
        printf("cec: none\n");
}

// One sink on the board as booted for it: answers whether its EDID was read.
bool report(bool modes)
{
    // EDIDInfo runs only on an opened bus. The EDID stays open on return, since report_files may
    // still write the cache out; closing it is the caller's part.
    const bool opened = EDIDOpen() == 1;
    const bool read = opened && EDIDInfo() == 1;
    if (read && modes)
        print_modes();
    return read;
}

// Writes the bytes into the file opened for them and closes it, or says why
// they could not be written: what names them.
bool write_and_close(std::FILE* file, std::string_view bytes, const std::string& what)
{
    // A null file counts as not written, so callers can pass the result of fopen straight in and
    // get the one error message for opening, writing and closing.
    bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Saved before fclose, which may change errno. A failed close replaces it only when the write
    // itself went well, so the first cause is the one reported.
    int error = errno;
    // A full device takes the bytes into the buffer and refuses them on close.
    if (file != nullptr && std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        fprintf(stderr, "edidinfo: cannot write %s: %s\n", what.c_str(), strerror(error));
    return written;
}

// The EDID the library read, as the blocks came over the bus.
bool write_edid_read(const std::string& path)
{
    const EDIDCacheView cache = EDIDCache();
    // The base block and its extensions lie one after the other in the cache: one extension makes
    // 256 bytes.
    const size_t size = (1 + static_cast<size_t>(cache.extensions)) * EDID_BLOCK_SIZE;
    return write_and_close(std::fopen(path.c_str(), "wb"),
                           {reinterpret_cast<const char*>(cache.data), size}, "the EDID to " + path);
}

std::string joined(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& text : texts)
        out += (out.empty() ? "" : "; ") + text;
    return out;
}

// The reports of the files, each on the board rebooted with its EDID.
int report_files(const std::vector<std::string>& files, sim::BoardConfig base, bool modes, const std::string& output)
{
    // Reading the sink needs the DDC bus alone: the transmitter stays
    // powered down, so the driver's power-up waits never run.
    base.power_on_boot = false;
    base.wait_delays = false;
    std::unique_ptr<sim::Board> board;
    int status = kRead;
    // Kept apart from status, because a failed dump outranks an unreadable EDID in the exit
    // status.
    bool dumped = true;
    for (const std::string& file : files) {
        if (files.size() > 1)
            printf("==> %s <==\n", file.c_str());
        // A fresh copy for each file, so that the settings moved into one board are still there in
        // base for the next.
        sim::BoardConfig config = base;
        try {
            config.edid = edid_file::load_edid_file(file);
        } catch (const edid_file::EdidFileError& error) {
            // Flushes the report so far before writing to stderr, so that the two streams keep
            // their order when they go to the same place.
            fflush(stdout);
            fprintf(stderr, "edidinfo: %s\n", error.what());
            status = kUnreadable;
            continue;
        }
        // Taken before the boot, as config and the EDID in it are moved into the board there.
        const std::vector<std::string> problems = edidinfo::FileProblems(*config.edid);
        sim::Board::boot_again(board, std::move(config));
        const bool read = report(modes);
        fflush(stdout);
        if (!read)
            fprintf(stderr, "edidinfo: %s: the EDID could not be read%s%s\n", file.c_str(),
                    problems.empty() ? "" : ": ", joined(problems).c_str());
        else if (!problems.empty())
            fprintf(stderr, "edidinfo: %s: %s\n", file.c_str(), joined(problems).c_str());
        // An EDID the library reads still gives status 1 when its bytes have problems, such as a
        // missing extension block; its report is printed all the same.
        if (!read || !problems.empty())
            status = kUnreadable;
        // Without a successful read nothing is written, and the status is already 1 from the step
        // above.
        if (!output.empty() && !read)
            fprintf(stderr, "edidinfo: nothing written to %s\n", output.c_str());
        else if (!output.empty() && !write_edid_read(output))
            status = kUnreadable;
        EDIDClose();
        // write_exit_dump stands first so that it runs for each booted board: with the operands
        // swapped, one failed dump would short-circuit the later ones away.
        dumped = board->write_exit_dump() && dumped;
    }
    return dumped ? status : kUsage;
}

// The conformity verdict of each file, its notes first.
int check_files(const std::vector<std::string>& files)
{
    // Works on the bytes alone and boots no board. One EDID that does not conform or cannot be
    // loaded sets the status for the run, and the remaining files are still checked.
    int status = kRead;
    for (const std::string& file : files) {
        if (files.size() > 1)
            printf("==> %s <==\n", file.c_str());
        std::vector<uint8_t> edid;
        try {
            edid = edid_file::load_edid_file(file);
        } catch (const edid_file::EdidFileError& error) {
            fflush(stdout);
            fprintf(stderr, "edidinfo: %s\n", error.what());
            status = kUnreadable;
            continue;
        }
        size_t faults = 0;
        size_t remarks = 0;
        std::vector<edidinfo::ConformityNote> notes = edidinfo::ConformityNotes(edid);
        for (std::string& contradiction : edidinfo::SelfContradictions(edid)) {
            // The analyser's sentences end in a full stop and a note's text must not, since the
            // printf below adds one.
            contradiction.pop_back();  // its full stop
            notes.push_back({true, std::move(contradiction)});
        }
        for (const edidinfo::ConformityNote& note : notes) {
            printf("%s: %s.\n", note.fault ? "error" : "warning", note.text.c_str());
            // The conditional picks the counter itself, not its value, so the increment lands in
            // faults or in remarks.
            ++(note.fault ? faults : remarks);
        }
        // Remarks alone leave the verdict and the exit status good: two warnings and no error
        // print "The EDID conforms (2 warnings).".
        if (faults == 0) {
            printf("The EDID conforms");
        } else {
            printf("The EDID does not conform: %zu error%s", faults, faults == 1 ? "" : "s");
            status = kUnreadable;
        }
        // The first format uses none of the arguments after it; printf evaluates and ignores the
        // excess ones.
        printf(remarks == 0 ? ".\n" : " (%zu warning%s).\n", remarks, remarks == 1 ? "" : "s");
        fflush(stdout);
    }
    return status;
}

int sweep(const std::vector<std::string>& paths, const sim::BoardConfig& base, bool json, unsigned jobs,
          edidinfo::SweepChoice choice, const std::string& html)
{
    // Refused before the page is opened, so that an existing page is not emptied by a sweep that
    // never starts.
    if (!base.dump_path.empty() || !base.cable) {
        fprintf(stderr, "edidinfo: --sweep boots a board for each EDID, with its cable plugged and no dump: "
                        "HDMI_SIM_DUMP and HDMI_SIM_CABLE=0 do not apply\n");
        return kUsage;
    }
    // Opened first, so that a page that cannot be written costs no sweep.
    std::FILE* page_file = html.empty() ? nullptr : std::fopen(html.c_str(), "w");
    if (!html.empty() && page_file == nullptr) {
        fprintf(stderr, "edidinfo: cannot write the page to %s: %s\n", html.c_str(), strerror(errno));
        return kUsage;
    }
    edidinfo::SweepPage page;
    const edidinfo::SweepFiles found = edidinfo::CollectSweepFiles(paths);
    const auto started = std::chrono::steady_clock::now();
    edidinfo::SweepSummary summary(choice);
    size_t swept = 0;
    // The callback takes each result as it is delivered, feeding summary and page and printing its
    // line at once, so an interrupted sweep still has the results up to then. RunSweep answers
    // false when it was interrupted.
    const bool whole = edidinfo::RunSweep(found.files, {jobs, isatty(STDERR_FILENO) == 1, choice, base},
                                          [&](const edidinfo::SweepResult& result) {
                                              summary.add(result);
                                              page.add(result);
                                              ++swept;
                                              const std::string line = json ? nlohmann::json(result).dump()
                                                                            : edidinfo::SweepLine(result);
                                              printf("%s\n", line.c_str());
                                          });
    // The string made here lives until the end of the full expression, so the pointer from c_str
    // stays valid through the printf.
    printf("%s", json ? (summary.json().dump() + "\n").c_str() : summary.table().c_str());
    fflush(stdout);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!whole)
        fprintf(stderr, "edidinfo: interrupted: %zu of %zu files swept\n", swept, found.files.size());
    // The closing figures go to stderr, which leaves stdout to the result lines and the summary.
    // The rate is 0 when no time was measured, to avoid a division by zero.
    fprintf(stderr, "edidinfo: swept %zu files in %.1f s, %.0f a second, on %u workers\n", swept, seconds,
            seconds > 0 ? static_cast<double>(swept) / seconds : 0.0, jobs);
    // The page is written after an interruption too, and is told of it by !whole. Without --html
    // the null file ends the test at once and counts as success.
    const bool paged =
        page_file == nullptr ||
        write_and_close(page_file, page.html(summary.json().at("summary"), !whole), "the page to " + html);
    // Comes after the page and before the other outcomes, so an interrupted sweep ends with 128 +
    // 2 = 130 whatever else went wrong.
    if (!whole)
        return kInterrupted;
    return found.complete && paged ? kRead : kUnreadable;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Reads each FILE as the EDID of a simulated sink, as the library does, and prints the\n"
                 "block dumps and the EDID report. FILE is binary or text: hex bytes (with or without 0x,\n"
                 "blanks or commas), decimal bytes with commas, xrandr --props or edid-decode output;\n"
                 "- is standard input.\n"
                 "Exit status: 0 every EDID was read (with --check: conforms), 1 one could not be read or is\n"
                 "no whole EDID (with --check: one does not conform), 2 usage error, or a board setting or\n"
                 "dump that cannot be honoured; with --sweep 130 when SIGINT stopped it.",
                 "edidinfo"};
    std::vector<std::string> files;
    bool modes = false;
    bool sweeping = false;
    bool json = false;
    bool checking = false;
    std::string output;
    std::string html;
    // sysconf answers -1 when it cannot tell the number, in which case one worker is used. The
    // value is set before parsing, so it stands unless --jobs replaces it.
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
    // CLI11 records an exclusion on both options, so the order of the two on the command line does
    // not matter.
    sweep_flag->excludes(modes_flag);
    auto* check_flag = app.add_flag("--check", checking,
                                    "in place of the report, whether each EDID conforms to E-EDID (its header, the "
                                    "checksums, the blocks announced, the extensions' tags and block map) and to "
                                    "itself (no format it lists outside its range limits): a line per error and "
                                    "warning found, then the verdict; exit 0 when each conforms");
    // With these exclusions at most one of --sweep, --check and --modes is set, and the dispatch
    // at the end can test them one after the other.
    check_flag->excludes(sweep_flag)->excludes(modes_flag);
    app.add_option("--output", output, "also write the EDID as the library read it over the bus, binary, to OUT")
        ->option_text("OUT")
        ->excludes(sweep_flag)
        ->excludes(check_flag);
    app.add_flag("--json", json, "with --sweep: the lines and the summary as JSON lines")->needs(sweep_flag);
    // Holds the default when the option is absent; the check below limits it to two words, so the
    // comparison with "service" at the end decides between them fully.
    std::string choose = "orvexa3";
    app.add_option("--choose", choose,
                   "with --sweep: whose choice is swept, orvexa3 (`orvexa3 auto auto`'s, the default) or service "
                   "(the display service hdmid's, within what the display declares)")
        ->check(CLI::IsMember({"orvexa3", "service"}))
        ->needs(sweep_flag);
    app.add_option("--html", html,
                   "with --sweep: also write the sweep as a page to PAGE, self-contained HTML: the summary as tables "
                   "and charts, and the first displays of each finding")
        ->option_text("PAGE")
        ->needs(sweep_flag);
    app.add_option("--jobs", jobs, "with --sweep: worker processes (default: the machine's cores)")
        ->check(CLI::Range(1u, 1024u))
        ->needs(sweep_flag);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // exit prints the help, the version or the error. It gives 0 for the first two, and
        // CLI11's own codes for errors are folded into the usage status 2.
        const int status = app.exit(error);
        return status == 0 ? 0 : kUsage;
    }

    // Each report would reopen the same path and overwrite the EDID before it, so more than one
    // FILE is refused up front.
    if (!output.empty() && files.size() != 1) {
        fprintf(stderr, "edidinfo: --output takes the EDID of one FILE\n");
        return kUsage;
    }
    sim::BoardConfig base;
    try {
        // Read after the command line, so --help and --version work whatever the board settings in
        // the environment are. A bad setting ends the run in each of the three ways below, --check
        // included.
        base = sim::BoardConfig::from_environment();
    } catch (const sim::ConfigError& error) {
        fprintf(stderr, "edidinfo: %s\n", error.what());
        return kUsage;
    }

    if (sweeping)
        return sweep(files, base, json, jobs,
                     choose == "service" ? edidinfo::SweepChoice::service : edidinfo::SweepChoice::orvexa3, html);
    if (checking)
        return check_files(files);
    return report_files(files, base, modes, output);
}

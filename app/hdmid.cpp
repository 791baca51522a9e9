// hdmid: the display service. Keeps the HDMI output matched to whatever
// display is connected, within what the display declares, until SIGINT or
// SIGTERM; every change of the output's state is a JSON line on standard
// output.
#include <fcntl.h>
#include <getopt.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "display_choice.h"
#include "lib/edid/edid_file.h"
#include "lib/edid/libedid.h"
#include "lib/hdmi/libhdmi.h"
#include "lib/hpd/libhpd.h"
#include "service_events.h"

#ifndef HDMI_OUTPUT_VERSION
#error "the build gives the project's version"
#endif

namespace {

constexpr int EXIT_USAGE = 2;

// What reaches the main loop, one byte each, from the signal handlers and
// the hot-plug watcher's thread.
constexpr char MSG_UNPLUGGED = '0';
constexpr char MSG_PLUGGED = '1';
constexpr char MSG_REAPPLY = 'h';
constexpr char MSG_STOP_INT = 'i';
constexpr char MSG_STOP_TERM = 't';

int gWakeFds[2] = {-1, -1};

void Post(char message)
{
    [[maybe_unused]] ssize_t n = write(gWakeFds[1], &message, 1);
}

// SIGINT, SIGTERM and SIGHUP are blocked in every thread from the start
// (the threads the library and the board start inherit the mask) and taken
// by one thread of their own, which posts each to the main loop: no handler
// runs in the middle of the library's or the board's code, and none is
// lost to a thread that ends before it would have run it.
sigset_t ServiceSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void* TakeSignals(void*)
{
    const sigset_t set = ServiceSignals();
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) == 0)
            Post(sig == SIGHUP ? MSG_REAPPLY : sig == SIGTERM ? MSG_STOP_TERM : MSG_STOP_INT);
    }
    return nullptr;
}

void OnCable(int32_t state) { Post(state != 0 ? MSG_PLUGGED : MSG_UNPLUGGED); }

const char USAGE[] =
    "usage: hdmid [--edid FILE] [--signal auto|hdmi|dvi] [--colour auto|rgb|ycbcr444|ycbcr422]\n"
    "             [--range auto|full|limited] [--depth auto|24|30|36] [--audio auto|off|i2s|spdif]\n"
    "             [--mode auto|VIC] [--status FILE] [--once]\n"
    "Keeps the HDMI output matched to the display connected, within what it declares.\n"
    "  --edid FILE     the display's EDID from FILE (binary or hex text) instead of the DDC bus\n"
    "  --signal WHAT   auto: HDMI where the display has an HDMI VSDB, else DVI\n"
    "  --colour WHAT   auto: RGB; YCbCr where the display declares it\n"
    "  --range WHAT    auto: CEA-861's for the format (limited for CE formats, full for IT formats and DVI)\n"
    "  --depth WHAT    auto: 24-bit; deep colour where the display declares it within its TMDS clock\n"
    "  --audio WHAT    auto: I2S L-PCM when the display declares L-PCM; off: none\n"
    "  --mode VIC      one of the driver's formats by its CEA-861 video code\n"
    "  --status FILE   the current state, the last event, kept in FILE\n"
    "  --once          bring the output up for the display connected now and exit\n"
    "  -h,--help       this text\n"
    "  --version       the version\n";

struct Options {
    ServiceRequest asked;
    std::string edidPath;
    std::string statusPath;
    bool once = false;
};

template <typename E, size_t N>
bool Pick(const char* arg, const char* const (&names)[N], E& out)
{
    for (size_t i = 0; i < N; ++i) {
        if (strcmp(arg, names[i]) == 0) {
            out = static_cast<E>(i);
            return true;
        }
    }
    return false;
}

bool ReadVic(const char* arg, int32_t& vic)
{
    if (strcmp(arg, "auto") == 0) {
        vic = 0;
        return true;
    }
    char* end = nullptr;
    errno = 0;
    const long value = strtol(arg, &end, 10);
    if (errno != 0 || end == arg || *end != '\0' || value < 1 || value > 127)
        return false;
    vic = static_cast<int32_t>(value);
    return true;
}

// 0 to go on, else the exit status.
int ParseOptions(int argc, char** argv, Options& options)
{
    enum { OPT_EDID = 256, OPT_SIGNAL, OPT_COLOUR, OPT_RANGE, OPT_DEPTH, OPT_AUDIO, OPT_MODE, OPT_STATUS, OPT_ONCE,
           OPT_VERSION };
    static const option longOptions[] = {
        {"edid", required_argument, nullptr, OPT_EDID},     {"signal", required_argument, nullptr, OPT_SIGNAL},
        {"colour", required_argument, nullptr, OPT_COLOUR}, {"range", required_argument, nullptr, OPT_RANGE},
        {"depth", required_argument, nullptr, OPT_DEPTH},   {"audio", required_argument, nullptr, OPT_AUDIO},
        {"mode", required_argument, nullptr, OPT_MODE},     {"status", required_argument, nullptr, OPT_STATUS},
        {"once", no_argument, nullptr, OPT_ONCE},           {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, OPT_VERSION},     {nullptr, 0, nullptr, 0},
    };
    static const char* const signals[] = {"auto", "hdmi", "dvi"};
    static const char* const colours[] = {"auto", "rgb", "ycbcr444", "ycbcr422"};
    static const char* const ranges[] = {"auto", "full", "limited"};
    static const char* const depths[] = {"auto", "24", "30", "36"};
    static const char* const audios[] = {"auto", "off", "i2s", "spdif"};
    opterr = 0;
    int index = 0;
    for (int c; (c = getopt_long(argc, argv, "h", longOptions, &index)) != -1;) {
        bool good = true;
        switch (c) {
        case OPT_EDID: options.edidPath = optarg; break;
        case OPT_SIGNAL: good = Pick(optarg, signals, options.asked.signal); break;
        case OPT_COLOUR: good = Pick(optarg, colours, options.asked.colour); break;
        case OPT_RANGE: good = Pick(optarg, ranges, options.asked.range); break;
        case OPT_DEPTH: good = Pick(optarg, depths, options.asked.depth); break;
        case OPT_AUDIO: good = Pick(optarg, audios, options.asked.audio); break;
        case OPT_MODE: good = ReadVic(optarg, options.asked.vic); break;
        case OPT_STATUS: options.statusPath = optarg; break;
        case OPT_ONCE: options.once = true; break;
        case 'h': fputs(USAGE, stdout); return EXIT_SUCCESS;
        case OPT_VERSION: printf("hdmid %s\n", HDMI_OUTPUT_VERSION); return EXIT_SUCCESS;
        default:
            fprintf(stderr, "hdmid: %s: unknown option or missing value\n", argv[optind - 1]);
            fputs(USAGE, stderr);
            return EXIT_USAGE;
        }
        if (!good) {
            fprintf(stderr, "hdmid: --%s: '%s' is not one of its values\n", longOptions[index].name, optarg);
            fputs(USAGE, stderr);
            return EXIT_USAGE;
        }
    }
    if (optind < argc) {
        fprintf(stderr, "hdmid: %s: no arguments are taken\n", argv[optind]);
        fputs(USAGE, stderr);
        return EXIT_USAGE;
    }
    return -1;
}

struct Service {
    Options options;
    EventSink events;
    std::vector<uint8_t> edid;  // --edid's bytes
    bool connected = false;
    bool up = false;
    // The format whose timing the LCD controller runs with, sent by the last
    // bring-up that started the output; a plug whose choice has the same
    // format leaves the controller running (no pause, no pixel clock cycle).
    std::optional<VideoFormat> lcdcTiming;
};

void Emit(Service& s, const std::string& event)
{
    if (!Emit(s.events, event))
        fprintf(stderr, "hdmid: %s: the status could not be replaced: %s\n", s.options.statusPath.c_str(),
                strerror(errno));
}

void Stop(Service& s)
{
    if (s.up)
        HDMIStop();
    s.up = false;
}

const char* StepName(OutputStep step)
{
    switch (step) {
    case OUTPUT_VIDEO_MODE: return "video mode";
    case OUTPUT_PIXEL_LIMIT: return "quantisation range";
    case OUTPUT_AUDIO_MODE: return "audio mode";
    case OUTPUT_START: return "start";
    case OUTPUT_STARTED: break;
    }
    return "bring-up";
}

// One fill of the EDID cache: the sink's, read once over the bus, or the
// file's.
bool ReadDisplay(const Service& s)
{
    if (!s.edid.empty())
        return EDIDLoad(s.edid.data(), s.edid.size()) == 1;
    EDIDReset();
    return EDIDRead() == 1;
}

// Reads the display connected, chooses and brings the output up, the LCD
// controller's timing sent again when it differs or when asked (whole).
// Answers whether it runs.
bool Apply(Service& s, bool whole = false)
{
    Stop(s);
    if (!ReadDisplay(s)) {
        Emit(s, ErrorEvent("edid", s.edid.empty() ? "the display's EDID could not be read over DDC"
                                                   : "the EDID of " + s.options.edidPath + " is not valid"));
        return false;
    }
    DisplayChoice choice = ChooseOutput(s.options.asked);
    if (!choice.modeRefused.empty())
        Emit(s, ErrorEvent("mode", choice.modeRefused + "; the automatic choice instead"));
    if (!choice.fits) {
        Emit(s, DownEvent(choice.reason));
        return false;
    }
    // A start that failed before closed the device.
    if (!HDMIOpen()) {
        Emit(s, ErrorEvent("open", std::string("/dev/hdmi cannot be opened: ") + strerror(errno)));
        return false;
    }
    if (!HDMISetHDMIMode(choice.request.video.mode)) {
        Emit(s, ErrorEvent("signal", "the transmitter refused the signalling"));
        return false;
    }
    choice.request.lcdcTimingInPlace = !whole && s.lcdcTiming == choice.request.video.resolution;
    // A bring-up that fails part-way leaves the controller's timing unknown.
    s.lcdcTiming.reset();
    const OutputStep step = BringUpOutput(choice.request);
    if (step != OUTPUT_STARTED) {
        Emit(s, ErrorEvent(StepName(step), "the transmitter refused the step; the output is off"));
        return false;
    }
    s.up = true;
    s.lcdcTiming = choice.request.video.resolution;
    Emit(s, UpEvent(choice));
    return true;
}

bool Handle(Service& s, char message)
{
    switch (message) {
    case MSG_PLUGGED:
        s.connected = true;
        Apply(s);
        return true;
    case MSG_UNPLUGGED:
        if (s.connected) {
            Stop(s);
            Emit(s, DownEvent("display disconnected"));
        }
        s.connected = false;
        return true;
    case MSG_REAPPLY:
        if (s.connected)
            Apply(s, true);
        return true;
    default:
        Stop(s);
        Emit(s, DownEvent(message == MSG_STOP_TERM ? "stopped by SIGTERM" : "stopped by SIGINT"));
        return false;
    }
}

bool InstallSignals()
{
    const sigset_t set = ServiceSignals();
    pthread_t taker;
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0 || pthread_create(&taker, nullptr, TakeSignals, nullptr) != 0)
        return false;
    return pthread_detach(taker) == 0;
}

// The events keep the descriptor standard output had; what the library
// prints (block dumps, its messages) goes to standard error from here on.
bool SplitOutput(EventSink& events)
{
    fflush(stdout);
    events.fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (events.fd < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return false;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    return true;
}

int Fail(Service& s, const std::string& step, const std::string& reason)
{
    Emit(s, ErrorEvent(step, reason));
    return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char** argv)
{
    Service s;
    if (int status = ParseOptions(argc, argv, s.options); status >= 0)
        return status;
    s.events.statusPath = s.options.statusPath;
    if (!s.options.edidPath.empty()) {
        try {
            s.edid = edid_file::load_edid_file(s.options.edidPath);
        } catch (const std::exception& error) {
            fprintf(stderr, "hdmid: %s\n", error.what());
            fputs(USAGE, stderr);
            return EXIT_USAGE;
        }
    }
    if (!SplitOutput(s.events)) {
        fprintf(stderr, "hdmid: standard output: %s\n", strerror(errno));
        return EXIT_FAILURE;
    }
    // A handler or the watcher never blocks on a full pipe: what is in it
    // wakes the loop already.
    if (pipe2(gWakeFds, O_CLOEXEC) != 0 || fcntl(gWakeFds[1], F_SETFL, O_NONBLOCK) != 0 || !InstallSignals())
        return Fail(s, "start", strerror(errno));

    if (!HDMIOpen())
        return Fail(s, "open", std::string("/dev/hdmi cannot be opened: ") + strerror(errno));
    if (s.edid.empty() && !EDIDOpen())
        return Fail(s, "open", "the DDC bus cannot be opened");
    if (!HPDOpen())
        return Fail(s, "open", "/dev/hpd cannot be opened");

    // The state now, before the watcher reports changes; a plug in between
    // makes the device readable, so the watcher's first wait sees it.
    s.connected = HPDGetCableStatus() != 0;
    bool running = s.connected ? Apply(s) : (Emit(s, DownEvent("no display connected")), false);
    if (s.options.once) {
        // The output keeps running; closing the device does not stop it.
        HPDClose();
        EDIDClose();
        HDMIClose();
        return running ? EXIT_SUCCESS : EXIT_FAILURE;
    }

    if (!HPDSetCallback(OnCable) || !HPDStart())
        return Fail(s, "start", "the hot-plug watcher cannot be started");
    for (bool going = true; going;) {
        char message = 0;
        const ssize_t n = read(gWakeFds[0], &message, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 1)
            break;
        going = Handle(s, message);
    }
    HPDStop();
    HPDClose();
    EDIDClose();
    if (!HDMIClose()) {
        fprintf(stderr, "hdmid: /dev/hdmi did not close cleanly\n");
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

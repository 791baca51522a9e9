// orvexa3: brings the HDMI output up once and keeps it running until SIGINT.
//
//   orvexa3 mode [res_idx] [audio_inputPort]
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hdmi_video_modes.h"
#include "lib/edid/libedid.h"
#include "lib/hdmi/libhdmi.h"
#include "lib/hpd/libhpd.h"
#include "mode_detect.h"
#include "output_bring_up.h"

namespace {

// Cleared by the interrupt handler, re-read by the wait loop on every turn.
std::atomic<int32_t> running{1};
static_assert(std::atomic<int32_t>::is_always_lock_free, "the run flag is written by a signal handler");

constexpr useconds_t kWaitStep = 100000;  // 100 ms

void sighandler(int sig)
{
    (void)sig;
    static const char text[] = "sighandler\n";
    [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, text, sizeof text - 1);
    running = 0;
}

void install_sighandler()
{
    struct sigaction action {};
    action.sa_handler = sighandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // stays installed; interrupted calls restart
    sigaction(SIGINT, &action, nullptr);
}

void usage()
{
    printf("\nusage>> orvexa mode res_idx audio_inputPort");
    printf("\n\tmode             : hdmi, dvi, auto");
    for (int32_t i = 0; i < gHdmiVideoModeListNum; ++i) {
        if (i == 0)
            printf("\n\tres_idx          : %d\t - %s", i, gHdmiVideoModeList[i].name);
        else
            printf("\n\t                 : %d\t - %s", i, gHdmiVideoModeList[i].name);
    }
    printf("\n\t                 : %s", "auto");
    printf("\n\taudio_inputPort  : i2s, spdif\n");
    printf("\n\tEx)./orvexa3 hdmi 0 i2s");
    printf("\n\tEx)./orvexa3 hdmi auto\n\n");
}

// The argument begins with the keyword; whatever follows is not examined.
bool keyword(const char* arg, const char* word) { return strncmp(arg, word, strlen(word)) == 0; }

// A decimal index as the board's 32-bit C library reads it: leading blanks,
// a sign, digits up to the first other character, saturating at the 32-bit
// limits; then taken as unsigned, so every negative number is out of range.
uint32_t read_index(const char* arg)
{
    long long value = strtoll(arg, nullptr, 10);
    if (value > INT32_MAX)
        value = INT32_MAX;
    if (value < INT32_MIN)
        value = INT32_MIN;
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

void report(const HDMIVideoParameter& video, const HDMIAudioParameter& audio)
{
    HDMIVideoParameter device_video{};
    if (!HDMIGetVideoMode(&device_video))
        return;
    printf("\n");
    printf("[VideoParms Info.]\n");
    printf(" mode             = %d\n", video.mode);
    printf(" resolution       = %d\n", video.resolution);
    printf(" colorSpace       = %d\n", video.colorSpace);
    printf(" colorDepth       = %d\n", video.colorDepth);
    printf(" colorimetry      = %d\n", video.colorimetry);
    printf(" pixelAspectRatio = %d\n", video.pixelAspectRatio);

    HDMIAudioParameter device_audio{};
    if (video.mode == HDMI && HDMIGetAudioMode(&device_audio)) {
        printf("\n");
        printf("[AideoParms Info.]\n");
        printf(" inputPort  = %d\n", audio.inputPort);
        printf(" outPacket  = %d\n", audio.outPacket);
        printf(" formatCode = %d\n", audio.formatCode);
        printf(" channelNum = %d\n", audio.channelNum);
        printf(" sampleFreq = %d\n", audio.sampleFreq);
        printf(" wordLength = %d\n", audio.wordLength);
        printf(" i2sParam.bpc    = %d\n", audio.i2sParam.bpc);
        printf(" i2sParam.format = %d\n", audio.i2sParam.format);
        printf(" i2sParam.clk    = %d\n", audio.i2sParam.clk);
    }
    printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    OutputRequest request;
    HDMIVideoParameter& video = request.video;
    HDMIAudioParameter& audio = request.audio;
    gHdmiVideoModeListNum = static_cast<int32_t>(gHdmiVideoModeList.size());
    // Every line leaves as it is printed, also into a pipe or a log, and so in
    // order with the interrupt handler's direct write.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    install_sighandler();

    if (!HDMIOpen()) {
        printf("fail to open hdmi!!\n");
        return -1;
    }
    if (!EDIDOpen()) {
        printf("Fail to Open EDID\n");
        return -1;
    }
    if (!HPDOpen()) {
        printf("HPD Driver Open Fail..\n");
        return -1;
    }
    if (!HPDGetCableStatus()) {
        printf("HDMI Cable is not connected.. Please Check it..\n");
        HPDClose();
        return -1;
    }

    EDID_parsing(0);

    if (argc < 2) {
        usage();
        return -1;
    }

    const char* mode_arg = argv[1];
    if (keyword(mode_arg, "hdmi")) {
        video.mode = HDMI;
    } else if (keyword(mode_arg, "dvi")) {
        video.mode = DVI;
    } else if (keyword(mode_arg, "auto")) {
        TakeSinkSignalling(&request);
    } else {
        printf("wrong param: video.mode\n");
        usage();
        return -1;
    }

    // Sent before the other arguments are examined.
    HDMISetHDMIMode(video.mode);

    if (argc > 2) {
        const char* res_arg = argv[2];
        if (keyword(res_arg, "auto")) {
            int32_t index = VideoModeDetect();
            TakeMode(index, &request);
            printf("<> Auto Detected: %s\n", gHdmiVideoModeList[index].name);
        } else {
            uint32_t index = read_index(res_arg);
            if (index >= static_cast<uint32_t>(gHdmiVideoModeListNum)) {
                printf("wrong param: video.resolution index\n");
                usage();
                return -1;
            }
            TakeMode(static_cast<int32_t>(index), &request);
            printf("video mode: %s\n", gHdmiVideoModeList[index].name);
        }
    } else {
        TakeDefaultFramebuffer(&request);
    }

    if (argc > 3) {
        const char* port_arg = argv[3];
        if (keyword(port_arg, "spdif")) {
            audio.inputPort = SPDIF_PORT;
        } else if (keyword(port_arg, "i2s")) {
            audio.inputPort = I2S_PORT;
        } else {
            printf("wrong param: audio.inputPort\n");
            usage();
            return -1;
        }
    }

    if (!StartOutput(request))
        return -1;
    report(video, audio);

    while (running)
        usleep(kWaitStep);

    HDMIStop();
    if (!HDMIClose()) {
        printf("fail to close hdmi!!\n");
        return -1;
    }
    return 0;
}

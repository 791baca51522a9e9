/*
 * Turns a display choice, a shutdown or a failure into one line of JSON and delivers it. The event
 * builders only assemble text, passing free text through JsonString, so that a newline inside a
 * reason or note cannot split the line. Emit adds the closing newline, replaces the status file if
 * one is kept, and then writes the same line to the descriptor.
 */
#include "service_events.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

const char* SpaceName(ColorSpace space)
{
    switch (space) {
    case HDMI_CS_YCBCR444:
        return "YCbCr444";
    case HDMI_CS_YCBCR422:
        return "YCbCr422";
    case HDMI_CS_RGB:
        // RGB leaves the switch to share the final return with a value outside the enumeration.
        break;
    }
    return "RGB";
}

int DepthBits(ColorDepth depth)
{
    switch (depth) {
    case HDMI_CD_36:
        return 36;
    case HDMI_CD_30:
        return 30;
    case HDMI_CD_24:
        break;
    }
    return 24;
}

int RateHz(SamplingFreq freq)
{
    switch (freq) {
    case SF_32KHZ: return 32000;
    case SF_44KHZ: return 44100;
    case SF_88KHZ: return 88200;
    case SF_176KHZ: return 176400;
    case SF_48KHZ: return 48000;
    case SF_96KHZ: return 96000;
    case SF_192KHZ: return 192000;
    }
    return 0;
}

std::string AudioObject(const OutputRequest& request)
{
    // A DVI link carries no audio here, whatever sendAudio says, matching the audio branches of
    // BringUpOutput.
    if (request.video.mode != HDMI || !request.sendAudio)
        return "{\"port\":\"off\"}";
    const HDMIAudioParameter& a = request.audio;
    return std::string("{\"port\":\"") + (a.inputPort == SPDIF_PORT ? "spdif" : "i2s") +
           "\",\"channels\":" + std::to_string(a.channelNum) + ",\"rate_hz\":" + std::to_string(RateHz(a.sampleFreq)) +
           "}";
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        // A write may take only part of the text: if 60 of 100 bytes go out, the next turn starts
        // at offset 60 with 40 left.
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, since repeating a write that makes no progress could loop
        // for ever.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReplaceStatus(const std::string& path, const std::string& line)
{
    // The temporary name differs only in its suffix, so it lies in the same directory and rename
    // can swap it in as one step.
    const std::string next = path + ".next";
    const int fd = open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, line);
    // close comes first in the condition so that the descriptor is released even after a failed
    // write; rename runs only when both succeeded.
    if (close(fd) != 0 || !written || rename(next.c_str(), path.c_str()) != 0) {
        unlink(next.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, do not compare as negative and fall
    // into the control-character branch.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string UpEvent(const DisplayChoice& choice)
{
    // The range reported below is choice.fullRange; request.pixelLimit is not consulted.
    const HDMIVideoParameter& v = choice.request.video;
    std::string event = "{\"event\":\"up\",\"signal\":\"" + std::string(v.mode == HDMI ? "HDMI" : "DVI") +
                        "\",\"vic\":" + std::to_string(choice.vic) +
                        ",\"mode\":" + JsonString(FormatName(v.resolution, v.pixelAspectRatio)) + ",\"colour\":\"" +
                        SpaceName(v.colorSpace) + "\",\"range\":\"" + (choice.fullRange ? "full" : "limited") +
                        "\",\"depth\":" + std::to_string(DepthBits(v.colorDepth)) +
                        ",\"audio\":" + AudioObject(choice.request);
    // Without notes the key is left out altogether, not sent as an empty array.
    if (!choice.notes.empty()) {
        event += ",\"notes\":[";
        for (size_t i = 0; i < choice.notes.size(); ++i)
            event += (i == 0 ? "" : ",") + JsonString(choice.notes[i]);
        event += "]";
    }
    return event + "}";
}

std::string DownEvent(const std::string& reason)
{
    return "{\"event\":\"down\",\"reason\":" + JsonString(reason) + "}";
}

std::string ErrorEvent(const std::string& step, const std::string& reason)
{
    return "{\"event\":\"error\",\"step\":" + JsonString(step) + ",\"reason\":" + JsonString(reason) + "}";
}

bool Emit(const EventSink& sink, const std::string& event)
{
    // The status first: whoever reads the line finds the state it tells.
    const std::string line = event + "\n";
    const bool status = sink.statusPath.empty() || ReplaceStatus(sink.statusPath, line);
    // The result of this write is dropped: the answer speaks for the status file alone, and is
    // true when none is kept.
    WriteAll(sink.fd, line);
    return status;
}

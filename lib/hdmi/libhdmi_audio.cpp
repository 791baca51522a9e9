// libhdmi: the audio path from one audio request, speaker allocation, audio
// mute and the audio read-back.
#include "libhdmi.h"
#include "libhdmi_device.h"

namespace {

// Channel-status coding: linear PCM or not. The same values serve the I2S
// channel status (CUVAudioCoding) and the S/PDIF input (SPDIFAudioCoding).
int32_t coding_type(AudioFormat formatCode) { return formatCode == LPCM_FORMAT ? CUV_LPCM : CUV_NLPCM; }

// The IEC 60958 word length code of a sample size; 20 bits is sent as the
// 24-bit-maximum code.
CUVWordLength channel_status_word_length(LPCM_WordLen wordLength)
{
    switch (wordLength) {
    case WORD_16:
        return CUV_WL_20_16;
    case WORD_17:
        return CUV_WL_20_17;
    case WORD_18:
        return CUV_WL_20_18;
    case WORD_19:
        return CUV_WL_20_19;
    case WORD_20:
        return CUV_WL_24_20;
    case WORD_21:
        return CUV_WL_24_21;
    case WORD_22:
        return CUV_WL_24_22;
    case WORD_23:
        return CUV_WL_24_23;
    case WORD_24:
        return CUV_WL_24_24;
    }
    return CUV_WL_24_NOT_DEFINED;
}

// The channel status and I2S format of an I2S input.
bool set_i2s_input(const HDMIAudioParameter* audio)
{
    int32_t coding = coding_type(audio->formatCode);
    if (!hdmi_command(audio_fd, AUDIO_IOC_SET_SAMPLEFREQ, &audio->sampleFreq))
        return false;
    if (!hdmi_command(audio_fd, AUDIO_IOC_SET_CHANNELNUM, &audio->channelNum))
        return false;
    if (!hdmi_command(audio_fd, AUDIO_IOC_SET_CODINGTYPE, &coding))
        return false;
    if (!hdmi_command(audio_fd, AUDIO_IOC_SET_FORMATCODE, &audio->formatCode))
        return false;
    if (coding == CUV_LPCM) {
        int32_t wordLength = channel_status_word_length(audio->wordLength);
        if (!hdmi_command(audio_fd, AUDIO_IOC_SET_WORDLENGTH, &wordLength))
            return false;
        if (!hdmi_command(audio_fd, AUDIO_IOC_SET_LPCMWORDLEN, &audio->wordLength))
            return false;
    }
    if (!hdmi_command(audio_fd, AUDIO_IOC_UPDATE_CUV))
        return false;
    return hdmi_command(audio_fd, AUDIO_IOC_SET_I2SPARAMETER, &audio->i2sParam);
}

bool get_i2s_input(HDMIAudioParameter* audio)
{
    int32_t coding = CUV_LPCM;
    if (!hdmi_command(audio_fd, AUDIO_IOC_GET_SAMPLEFREQ, &audio->sampleFreq))
        return false;
    if (!hdmi_command(audio_fd, AUDIO_IOC_GET_CHANNELNUM, &audio->channelNum))
        return false;
    if (!hdmi_command(audio_fd, AUDIO_IOC_GET_CODINGTYPE, &coding))
        return false;
    if (coding == CUV_LPCM && !hdmi_command(audio_fd, AUDIO_IOC_GET_LPCMWORDLEN, &audio->wordLength))
        return false;
    return hdmi_command(audio_fd, AUDIO_IOC_GET_I2SPARAMETER, &audio->i2sParam);
}

}  // namespace

int HDMISetAudioMode(const HDMIAudioParameter* audio)
{
    if (audio == nullptr || audio_fd == -1)
        return 0;
    // The input stays off while it is reprogrammed.
    if (!hdmi_command(audio_fd, AUDIO_IOC_DISABLE_INPUT))
        return 0;

    switch (audio->inputPort) {
    case I2S_PORT:
        if (!set_i2s_input(audio))
            return 0;
        break;
    case SPDIF_PORT: {
        int32_t coding = coding_type(audio->formatCode);
        if (!hdmi_command(audio_fd, AUDIO_IOC_SET_SPDIFCODING, &coding))
            return 0;
        break;
    }
    case DSD_PORT:
        break;
    default:
        return 0;
    }

    if (!hdmi_command(audio_fd, AUDIO_IOC_SET_INPUTPORT, &audio->inputPort))
        return 0;
    if (!hdmi_command(hdmi_fd, HDMI_IOC_SET_AUDIOCHANNELNUM, &audio->channelNum))
        return 0;
    if (!hdmi_command(hdmi_fd, HDMI_IOC_SET_AUDIOSAMPLEFREQ, &audio->sampleFreq))
        return 0;
    // Ordinary audio sample packets: the InfoFrame's sample frequency reads
    // "refer to stream header".
    if (audio->outPacket == HDMI_ASP && !hdmi_command(hdmi_fd, HDMI_IOC_CLEAR_AUI_SAMPLEFREQ))
        return 0;
    return hdmi_command(hdmi_fd, HDMI_IOC_SET_AUDIOPACKETTYPE, &audio->outPacket);
}

int HDMISetSpeakerAllocation(int code)
{
    if (hdmi_fd == -1)
        return 0;
    return hdmi_command(hdmi_fd, HDMI_IOC_SET_SPEAKERALLOC, &code);
}

int HDMISetAudioMute(unsigned char mute)
{
    if (hdmi_fd == -1)
        return 0;
    // The command's byte means audio on.
    unsigned char enable = mute == 0 ? 1 : 0;
    return hdmi_command(hdmi_fd, HDMI_IOC_SET_AUDIOENABLE, &enable);
}

int HDMIGetSpeakerAllocation(int* out)
{
    if (hdmi_fd == -1)
        return 0;
    return hdmi_command(hdmi_fd, HDMI_IOC_GET_SPEAKERALLOC, out);
}

int HDMIGetAudioMode(HDMIAudioParameter* audio)
{
    if (audio == nullptr || audio_fd == -1)
        return 0;
    if (!hdmi_command(audio_fd, AUDIO_IOC_GET_INPUTPORT, &audio->inputPort))
        return 0;
    if (!hdmi_command(audio_fd, AUDIO_IOC_GET_FORMATCODE, &audio->formatCode))
        return 0;

    switch (audio->inputPort) {
    case I2S_PORT:
        if (!get_i2s_input(audio))
            return 0;
        break;
    case SPDIF_PORT:
    case DSD_PORT:
        break;
    default:
        return 0;
    }

    // What the packets and the InfoFrame were set to, over the channel status.
    if (!hdmi_command(hdmi_fd, HDMI_IOC_GET_AUDIOCHANNELNUM, &audio->channelNum))
        return 0;
    if (!hdmi_command(hdmi_fd, HDMI_IOC_GET_AUDIOSAMPLEFREQ, &audio->sampleFreq))
        return 0;
    return hdmi_command(hdmi_fd, HDMI_IOC_GET_AUDIOPACKETTYPE, &audio->outPacket);
}

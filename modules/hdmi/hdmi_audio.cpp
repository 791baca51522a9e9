// kestrix: the audio path and the S/PDIF receiver.
#include <array>

#include "hdmi_driver.h"
#include "regs-hdmi.h"

HDMIAudioParameter gHDMIAudioParams;
spdif_state spdif_struct;

namespace {

u32 gCodingType;
u32 gLPCMWordLen;
u32 gOutPacket;
u32 gSampleFreq;
u32 gAudioChNum;

// Every table below is indexed by a value from the caller, and only after
// this check; a negative value is taken as a large index and refused.
template <typename T, size_t N>
constexpr bool indexes(const std::array<T, N>&, u32 index)
{
    return index < N;
}

// ACR N for each SamplingFreq, whatever the pixel clock; the transmitter
// counts CTS itself.
constexpr std::array<u32, 7> ACR_N_params = {4096, 6272, 12544, 25088, 6144, 12288, 24576};

struct CUVSampleFreq {
    u8 code;  // channel-status byte 3, its sample frequency field
    u32 rate;  // Hz, for the SoC's audio clocks
};
constexpr std::array<CUVSampleFreq, 7> CUV_SAMPLE_FREQ = {{
    {CS_SAMPLE_FREQ.value(0x3), 32000},
    {CS_SAMPLE_FREQ.value(0x0), 44100},
    {CS_SAMPLE_FREQ.value(0x8), 88200},
    {CS_SAMPLE_FREQ.value(0xC), 176400},
    {CS_SAMPLE_FREQ.value(0x2), 48000},
    {CS_SAMPLE_FREQ.value(0xA), 96000},
    {CS_SAMPLE_FREQ.value(0xE), 192000},
}};

// Channel-status byte 4, its word length field, for each CUVWordLength.
constexpr std::array<u8, 12> CUV_WORD_LENGTH = {
    CS_WORD_LENGTH.value(0x0), CS_WORD_LENGTH.value(0x2), CS_WORD_LENGTH.value(0x4), CS_WORD_LENGTH.value(0x8),
    CS_WORD_LENGTH.value(0xA), CS_WORD_LENGTH.value(0xC), CS_WORD_LENGTH.value(0x1), CS_WORD_LENGTH.value(0x3),
    CS_WORD_LENGTH.value(0x5), CS_WORD_LENGTH.value(0x9), CS_WORD_LENGTH.value(0xB), CS_WORD_LENGTH.value(0xD)};

// The Audio InfoFrame's CEA-861 sample frequency code for each SamplingFreq.
constexpr std::array<u8, 7> AUI_SAMPLE_FREQ = {AUI_SF.value(1), AUI_SF.value(2), AUI_SF.value(4), AUI_SF.value(6),
                                               AUI_SF.value(3), AUI_SF.value(5), AUI_SF.value(7)};

struct ChannelLayout {
    u8 packet;     // TX_AUDIO_PACKET_CONTROL's layout
    u8 aui_count;  // Audio InfoFrame byte 1: channel count - 1, coding type 0
};
// Indexed by ChannelNum - CH_2.
constexpr std::array<ChannelLayout, 7> CHANNEL_LAYOUT = {{
    {TX_AUDIO_PACKET_PAIRS.value(0x1), AUI_CC.value(1)},
    {TX_AUDIO_PACKET_LAYOUT_1 | TX_AUDIO_PACKET_PAIRS.value(0x3), AUI_CC.value(2)},
    {TX_AUDIO_PACKET_LAYOUT_1 | TX_AUDIO_PACKET_PAIRS.value(0x3), AUI_CC.value(3)},
    {TX_AUDIO_PACKET_LAYOUT_1 | TX_AUDIO_PACKET_PAIRS.value(0x7), AUI_CC.value(4)},
    {TX_AUDIO_PACKET_LAYOUT_1 | TX_AUDIO_PACKET_PAIRS.value(0x7), AUI_CC.value(5)},
    {TX_AUDIO_PACKET_LAYOUT_1 | TX_AUDIO_PACKET_PAIRS.value(0xF), AUI_CC.value(6)},
    {TX_AUDIO_PACKET_LAYOUT_1 | TX_AUDIO_PACKET_PAIRS.value(0xF), AUI_CC.value(7)},
}};

// I2S_FORMAT field codes, indexed by the I2SParameter enumerations.
constexpr std::array<u8, 3> I2S_BPC_CODE = {1, 2, 3};
constexpr std::array<u8, 3> I2S_CLK_CODE = {0, 1, 2};
constexpr std::array<u8, 3> I2S_DATA_CODE = {0, 2, 3};

// S/PDIF interrupt causes, compared as whole bytes. On the way to a
// non-linear stream the receiver reports its two causes apart, then both at
// once; a linear stream is there with the lock alone, or with its own cause.
constexpr u8 SPDIF_NLPCM_PROGRESS_A = SPDIF_RX_CAUSE_NLPCM;
constexpr u8 SPDIF_NLPCM_PROGRESS_B = SPDIF_RX_CAUSE_LOCK;
constexpr u8 SPDIF_NLPCM_LOCKED = SPDIF_RX_CAUSE_NLPCM | SPDIF_RX_CAUSE_LOCK;
constexpr u8 SPDIF_LPCM_LOCKED_A = SPDIF_RX_CAUSE_LOCK;
constexpr u8 SPDIF_LPCM_LOCKED_B = SPDIF_RX_CAUSE_LPCM | SPDIF_RX_CAUSE_LOCK;
// Once running, the causes that announced the stream are masked off.
constexpr u8 SPDIF_NLPCM_LOCK_CAUSES = SPDIF_NLPCM_LOCKED;
constexpr u8 SPDIF_LPCM_LOCK_CAUSES = SPDIF_LPCM_LOCKED_B;

// The S/PDIF receiver's registers are shared by the interrupt handler and
// the S/PDIF set-up: both hold this lock, the set-up with interrupts off, so
// that the interrupt cannot land inside the set-up (on another processor the
// handler waits for it). The commands' driver lock is a sleeping lock, which
// the handler may not take.
spinlock_t gSpdifLock;

// codingtype is the one word the handler shares with the commands besides
// the receiver; it is read and written whole, as an aligned word is on the
// board.
int spdif_coding(void) { return __atomic_load_n(&spdif_struct.codingtype, __ATOMIC_RELAXED); }
void set_spdif_coding(int coding) { __atomic_store_n(&spdif_struct.codingtype, coding, __ATOMIC_RELAXED); }

int setAudioInputPort(HDMIAudioPort port)
{
    switch (port) {
    case I2S_PORT:
        update_bits8(TX_IRQ_ENABLE, TX_IRQ_ENABLE_SPDIF, 0);
        writeb(AUDIO_INPUT_ON, AUDIO_INPUT_ENABLE);
        writeb(AUDIO_INPUT_CONFIG1_I2S, AUDIO_INPUT_CONFIG1);
        writeb(AUDIO_INPUT_CONFIG0_I2S, AUDIO_INPUT_CONFIG0);
        writeb(AUDIO_INPUT_SELECT_I2S, AUDIO_INPUT_SELECT);
        writeb(AUDIO_INPUT_CONFIG2_PCM, AUDIO_INPUT_CONFIG2);
        writeb(AUDIO_INPUT_CONFIG3_PCM, AUDIO_INPUT_CONFIG3);
        return 1;
    case SPDIF_PORT: {
        writeb(AUDIO_INPUT_ON, AUDIO_INPUT_ENABLE);
        writeb(AUDIO_INPUT_SELECT_SPDIF, AUDIO_INPUT_SELECT);
        writeb(AUDIO_INPUT_CONFIG2_PCM, AUDIO_INPUT_CONFIG2);
        writeb(AUDIO_INPUT_CONFIG3_PCM, AUDIO_INPUT_CONFIG3);
        unsigned long flags;
        spin_lock_irqsave(&gSpdifLock, &flags);
        writeb(SPDIF_RX_CLOCK_OFF, SPDIF_RX_CLOCK);
        writeb(SPDIF_RX_CLOCK_ON, SPDIF_RX_CLOCK);
        writeb(SPDIF_RX_CONFIG0_VALUE, SPDIF_RX_CONFIG0);
        writeb(SPDIF_RX_CONFIG1_VALUE, SPDIF_RX_CONFIG1);
        writeb(spdif_coding() == SPDIF_NLPCM ? SPDIF_RX_IRQ_MASK_NLPCM : SPDIF_RX_IRQ_MASK_LPCM,
               SPDIF_RX_IRQ_MASK);
        // The receiver searches, with no cause left from before, by the time
        // its interrupt can take it to running: a lock reported earlier
        // would be overwritten or judged stale.
        writeb(SPDIF_RX_SEARCHING, SPDIF_RX_OPERATION);
        writeb(readb(SPDIF_RX_IRQ_STATUS), SPDIF_RX_IRQ_STATUS);
        update_bits8(TX_IRQ_ENABLE, 0, TX_IRQ_ENABLE_WITH_SPDIF | TX_IRQ_ENABLE_SPDIF);
        spin_unlock_irqrestore(&gSpdifLock, flags);
        return 1;
    }
    case DSD_PORT:
        writeb(AUDIO_INPUT_CONFIG2_DSD, AUDIO_INPUT_CONFIG2);
        writeb(AUDIO_INPUT_CONFIG3_DSD, AUDIO_INPUT_CONFIG3);
        writeb(AUDIO_INPUT_SELECT_DSD, AUDIO_INPUT_SELECT);
        return 1;
    default:
        return 0;
    }
}

// The SoC's audio clocks must run at the new rate before the channel status
// announces it. An unknown frequency still leaves the field cleared.
int setCUVSampleFreq(SamplingFreq freq)
{
    u8 status = static_cast<u8>(readb(channel_status_byte(3)) & ~CS_SAMPLE_FREQ.mask());
    int accepted = indexes(CUV_SAMPLE_FREQ, freq);
    if (accepted) {
        const CUVSampleFreq& entry = CUV_SAMPLE_FREQ[static_cast<size_t>(freq)];
        mova_i2s_setclock(entry.rate);
        mova_spdif_setclock(entry.rate);
        status = static_cast<u8>(status | entry.code);
    }
    writeb(status, channel_status_byte(3));
    return accepted;
}

int setCUVCodingType(CUVAudioCoding coding)
{
    update_bits8(channel_status_byte(0), CS_BYTE0_NLPCM, coding == CUV_NLPCM ? CS_BYTE0_NLPCM : 0);
    return coding == CUV_LPCM || coding == CUV_NLPCM;
}

int setCUVChannelNum(CUVChannelNumber num)
{
    int accepted = num >= CUV_CH_UNDEFINED && num <= CUV_CH_15;
    u8 bits = accepted ? static_cast<u8>(CS_CHANNEL_NUMBER.put(static_cast<u32>(num))) : 0;
    update_bits8(channel_status_byte(2), CS_CHANNEL_NUMBER.mask(), bits);
    return accepted;
}

int setCUVWordLength(CUVWordLength length)
{
    int accepted = indexes(CUV_WORD_LENGTH, length);
    u8 bits = accepted ? CUV_WORD_LENGTH[static_cast<size_t>(length)] : 0;
    update_bits8(channel_status_byte(4), CS_WORD_LENGTH.mask(), bits);
    return accepted;
}

int setI2SParameter(I2SParameter i2s)
{
    if (!indexes(I2S_BPC_CODE, i2s.bpc) || !indexes(I2S_CLK_CODE, i2s.clk) || !indexes(I2S_DATA_CODE, i2s.format))
        return 0;
    // At 32 bit clocks per frame only 16 bits per channel fit.
    u8 bpc = i2s.clk == I2S_32FS ? I2S_BPC_CODE[I2S_BPC_16] : I2S_BPC_CODE[static_cast<size_t>(i2s.bpc)];
    u8 format = static_cast<u8>(I2S_FORMAT_CLK.put(I2S_CLK_CODE[static_cast<size_t>(i2s.clk)]) |
                                I2S_FORMAT_BPC.put(bpc) |
                                I2S_FORMAT_DATA.put(I2S_DATA_CODE[static_cast<size_t>(i2s.format)]));
    writeb(format, I2S_FORMAT);
    return 1;
}

int hdmi_set_audio_packet_type(HDMIASPType packet)
{
    int accepted = packet >= HDMI_ASP && packet <= HDMI_DST;
    u8 bits = accepted ? static_cast<u8>(TX_AUDIO_PACKET_TYPE.put(static_cast<u32>(packet))) : 0;
    update_bits8(TX_AUDIO_PACKET_CONTROL, TX_AUDIO_PACKET_TYPE.mask(), bits);
    return accepted;
}

int hdmi_set_audio_sample_freq(SamplingFreq freq)
{
    if (!indexes(ACR_N_params, freq))
        return 0;
    u32 n = ACR_N_params[static_cast<size_t>(freq)];
    write_image(TX_CLOCK_REGEN_N, TX_CLOCK_REGEN_N_VALUE.put(n), TX_CLOCK_REGEN_N_BYTES);
    writeb(TX_CLOCK_REGEN_ON, TX_CLOCK_REGEN_CONTROL);
    update_bits8(TX_AUI_BYTE2, AUI_SF.mask(), AUI_SAMPLE_FREQ[static_cast<size_t>(freq)]);
    return 1;
}

int hdmi_set_audio_channel_number(ChannelNum channel)
{
    u8 packet = static_cast<u8>(readb(TX_AUDIO_PACKET_CONTROL) & ~TX_AUDIO_PACKET_LAYOUT.mask());
    u32 index = static_cast<u32>(channel) - static_cast<u32>(CH_2);
    int accepted = indexes(CHANNEL_LAYOUT, index);
    if (accepted) {
        const ChannelLayout& layout = CHANNEL_LAYOUT[index];
        // The whole byte: the coding-type bits read 0, "refer to stream header".
        writeb(layout.aui_count, TX_AUI_BYTE1);
        packet = static_cast<u8>(packet | layout.packet);
    }
    writeb(packet, TX_AUDIO_PACKET_CONTROL);
    return accepted;
}

// Clock regeneration is left as it is when audio comes back on: after audio
// off it stays off until the sample frequency is set again.
void hdmi_set_audio_enable(u8 on)
{
    u8 core = readb(TX_CORE_CONTROL);
    if (on) {
        hdmi_aui_update_checksum();
        writeb(TX_INFOFRAME_SEND, TX_AUDIO_INFOFRAME_CONTROL);
        writeb(static_cast<u8>(core | TX_CORE_CONTROL_AUDIO_ENABLE), TX_CORE_CONTROL);
    } else {
        writeb(TX_INFOFRAME_OFF, TX_AUDIO_INFOFRAME_CONTROL);
        writeb(TX_CLOCK_REGEN_OFF, TX_CLOCK_REGEN_CONTROL);
        writeb(static_cast<u8>(core & ~TX_CORE_CONTROL_AUDIO_ENABLE), TX_CORE_CONTROL);
    }
}

// A receiver can chatter interrupts without end: their messages are rate
// limited, so that the log stays readable.
void spdif_log(const char* message)
{
    if (printk_ratelimit())
        printk("%s", message);
}

// The receiver has locked on to the expected stream: mask the causes that
// announced it and let it run.
void spdif_start(u8 lock_causes, const char* message)
{
    update_bits8(SPDIF_RX_IRQ_MASK, lock_causes, 0);
    spdif_log(message);
    writeb(SPDIF_RX_RUNNING, SPDIF_RX_OPERATION);
}

void spdif_restart_search(u8 mask)
{
    writeb(SPDIF_RX_OFF, SPDIF_RX_OPERATION);
    writeb(mask, SPDIF_RX_IRQ_MASK);
    writeb(SPDIF_RX_SEARCHING, SPDIF_RX_OPERATION);
}

// The receiver's causes, acknowledged, judged against the expected coding.
void spdif_interrupt(void)
{
    u8 causes = readb(SPDIF_RX_IRQ_STATUS);
    writeb(causes, SPDIF_RX_IRQ_STATUS);

    switch (spdif_coding()) {
    case SPDIF_NLPCM:
        if (causes == SPDIF_NLPCM_PROGRESS_A || causes == SPDIF_NLPCM_PROGRESS_B)
            spdif_log("<6><HDMISPDIF:NLPCM> Normal Procedure\n");
        else if (causes == SPDIF_NLPCM_LOCKED)
            spdif_start(SPDIF_NLPCM_LOCK_CAUSES, "<6><HDMISPDIF:NLPCM> Succeed! Audio Start\n");
        else
            spdif_restart_search(SPDIF_RX_IRQ_MASK_NLPCM);
        return;
    case SPDIF_LPCM:
        if (causes == SPDIF_LPCM_LOCKED_A || causes == SPDIF_LPCM_LOCKED_B)
            spdif_start(SPDIF_LPCM_LOCK_CAUSES, "<6><HDMISPDIF:LPCM> Succeed! Audio Start\n");
        else
            spdif_restart_search(SPDIF_RX_IRQ_MASK_LPCM);
        return;
    default:
        spdif_log("<6><HDMISPDIF>" "\xE5" "Not Correct SPDIF CODING TYPE\n");
        return;
    }
}

template <typename T, typename R>
int record_value(unsigned long arg, R* record)
{
    T value;
    if (!copy_in(&value, arg))
        return -EFAULT;
    *record = static_cast<R>(value);
    return 0;
}

template <typename T>
int get_value(unsigned long arg, const T& record)
{
    return copy_out(arg, record) ? 0 : -EFAULT;
}

}  // namespace

int hdmi_audio_ioctl(unsigned int cmd, unsigned long arg)
{
    switch (cmd) {
    case HDMI_IOC_SET_AUDIOPACKETTYPE:
        return set_and_record<HDMIASPType>(arg, hdmi_set_audio_packet_type, &gOutPacket);
    case HDMI_IOC_GET_AUDIOPACKETTYPE:
        return get_value(arg, gOutPacket);
    case HDMI_IOC_SET_AUDIOSAMPLEFREQ: {
        SamplingFreq freq;
        if (!copy_in(&freq, arg))
            return -EFAULT;
        u8 core = readb(TX_CORE_CONTROL);
        if (!hdmi_set_audio_sample_freq(freq))
            return -EFAULT;
        writeb(static_cast<u8>(core | TX_CORE_CONTROL_AUDIO_ENABLE), TX_CORE_CONTROL);
        gSampleFreq = static_cast<u32>(freq);
        return 0;
    }
    case HDMI_IOC_GET_AUDIOSAMPLEFREQ:
        return get_value(arg, gSampleFreq);
    case HDMI_IOC_SET_AUDIOCHANNELNUM:
        return set_and_record<ChannelNum>(arg, hdmi_set_audio_channel_number, &gAudioChNum);
    case HDMI_IOC_GET_AUDIOCHANNELNUM:
        return get_value(arg, gAudioChNum);
    case HDMI_IOC_SET_SPEAKERALLOC: {
        u32 allocation;
        if (!copy_in(&allocation, arg))
            return -EFAULT;
        writeb(static_cast<u8>(allocation), TX_AUI_BYTE4);
        return 0;
    }
    case HDMI_IOC_GET_SPEAKERALLOC:
        return get_value(arg, static_cast<u32>(readb(TX_AUI_BYTE4)));
    case HDMI_IOC_CLEAR_AUI_SAMPLEFREQ:
        update_bits8(TX_AUI_BYTE2, AUI_SF.mask(), 0);
        return 0;
    case HDMI_IOC_SET_AUDIOENABLE: {
        u8 on;
        if (!copy_in(&on, arg))
            return -EFAULT;
        hdmi_set_audio_enable(on);
        return 0;
    }
    default:
        return -EINVAL;
    }
}

int audio_ioctl(unsigned int cmd, unsigned long arg)
{
    switch (cmd) {
    case AUDIO_IOC_UPDATE_CUV:
        writeb(CHANNEL_STATUS_UPDATE_LATCH, CHANNEL_STATUS_UPDATE);
        return 0;
    case AUDIO_IOC_RESET_CUV:
        for (unsigned n = 0; n < CHANNEL_STATUS_LENGTH; ++n)
            writeb(0, channel_status_byte(n));
        writeb(CHANNEL_STATUS_UPDATE_LATCH, CHANNEL_STATUS_UPDATE);
        return 0;
    case AUDIO_IOC_DISABLE_INPUT:
        writeb(AUDIO_INPUT_OFF, AUDIO_INPUT_ENABLE);
        return 0;
    case AUDIO_IOC_SET_INPUTPORT:
        return set_and_record<HDMIAudioPort>(arg, setAudioInputPort, &gHDMIAudioParams.inputPort);
    case AUDIO_IOC_SET_SAMPLEFREQ:
        return set_and_record<SamplingFreq>(arg, setCUVSampleFreq, &gHDMIAudioParams.sampleFreq);
    case AUDIO_IOC_SET_CODINGTYPE:
        return set_and_record<CUVAudioCoding>(arg, setCUVCodingType, &gCodingType);
    case AUDIO_IOC_SET_CHANNELNUM:
        // The record's field is typed ChannelNum; the channel-status channel
        // number is kept in it as given.
        return set_and_record<CUVChannelNumber>(arg, setCUVChannelNum, &gHDMIAudioParams.channelNum);
    case AUDIO_IOC_SET_WORDLENGTH: {
        CUVWordLength length;
        if (!copy_in(&length, arg))
            return -EFAULT;
        return command_result(setCUVWordLength(length));
    }
    case AUDIO_IOC_SET_I2SPARAMETER: {
        I2SParameter i2s;
        if (!copy_in(&i2s, arg))
            return -EFAULT;
        // Recorded even when a field is out of range and nothing was written.
        setI2SParameter(i2s);
        gHDMIAudioParams.i2sParam = i2s;
        return 0;
    }
    case AUDIO_IOC_SET_SPDIFCODING: {
        SPDIFAudioCoding coding;
        if (!copy_in(&coding, arg))
            return -EFAULT;
        if (coding != SPDIF_LPCM && coding != SPDIF_NLPCM) {
            set_spdif_coding(-1);
            return -EFAULT;
        }
        set_spdif_coding(coding);
        return 0;
    }
    case AUDIO_IOC_SET_FORMATCODE:
        return record_value<AudioFormat>(arg, &gHDMIAudioParams.formatCode);
    case AUDIO_IOC_SET_LPCMWORDLEN:
        return record_value<LPCM_WordLen>(arg, &gLPCMWordLen);
    case AUDIO_IOC_GET_INPUTPORT:
        return get_value(arg, gHDMIAudioParams.inputPort);
    case AUDIO_IOC_GET_SAMPLEFREQ:
        return get_value(arg, gHDMIAudioParams.sampleFreq);
    case AUDIO_IOC_GET_CODINGTYPE:
        return get_value(arg, gCodingType);
    case AUDIO_IOC_GET_CHANNELNUM:
        return get_value(arg, gHDMIAudioParams.channelNum);
    case AUDIO_IOC_GET_FORMATCODE:
        return get_value(arg, gHDMIAudioParams.formatCode);
    case AUDIO_IOC_GET_LPCMWORDLEN:
        return get_value(arg, gLPCMWordLen);
    case AUDIO_IOC_GET_I2SPARAMETER:
        return get_value(arg, gHDMIAudioParams.i2sParam);
    default:
        return -EINVAL;
    }
}

void hdmi_spdif_init(void) { spin_lock_init(&gSpdifLock); }

void hdmi_spdif_handler(void)
{
    unsigned long flags;
    spin_lock_irqsave(&gSpdifLock, &flags);
    spdif_interrupt();
    spin_unlock_irqrestore(&gSpdifLock, flags);
}

// The device commands under a fuzzer: the input (commands_input.h) is a
// sequence of commands sent to "/dev/hdmi" on a booted board, with
// power-manager requests and S/PDIF receiver interrupts between them. After
// each step the driver's records that the step may change are read back and
// must hold values their setters accept (or the value they start with); the
// fuzzer is stopped when one does not.
#include <fcntl.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "commands_input.h"
#include "harness_board.h"
#include "lib/sys.h"
#include "modules/hdmi/audio.h"
#include "modules/hdmi/commands.h"
#include "modules/hdmi/hdmi.h"
#include "sim/user_copy.h"
#include "tests/straddling_buffer.h"

namespace {

using commands_input::Input;

// What the driver answered, as the fuzzer's extra coverage beside the
// driver's edges: each step with its answer, and the value each record
// holds when read back. (Its register accesses are not counted: the
// driver's edges tell its ways through them, and a feature per access was a
// sixth of the fuzzer's time.)
constexpr size_t kDriverFeatures = size_t{1} << 14;
__attribute__((section("__libfuzzer_extra_counters"), used)) uint8_t g_driver_features[kDriverFeatures];

void feature(uint32_t a, uint32_t b)
{
    const uint32_t hash = (a * 0x9E3779B1u) ^ (b * 0x85EBCA77u);
    uint8_t& counter = g_driver_features[(hash ^ hash >> 16) % kDriverFeatures];
    if (counter != 0xFF)
        ++counter;
}

// Steps as features: a command of the tables by its place in them, every
// other number as one "unknown" command (so that a new number alone is
// nothing new), then the power requests and the interrupts; and, read back
// after a step, the value each record holds.
constexpr uint32_t kPowerStep = kHdmiCommandCount + 1;
constexpr uint32_t kInterruptStep = kPowerStep + 1;
constexpr uint32_t kRecordValue = kInterruptStep + 1;

uint32_t command_feature(const HdmiCommand* row)
{
    return row != nullptr ? static_cast<uint32_t>(row - kHdmiCommands + 1) : 0;
}

// A record of exactly a command's size, in room kept for the process: the
// bytes around it are poisoned as an allocation's redzones are, so that
// AddressSanitizer sees a copy past either end, without an allocation per
// command.
class ExactRecord {
public:
    ExactRecord() { ASAN_POISON_MEMORY_REGION(room_, sizeof room_); }
    ExactRecord(const ExactRecord&) = delete;
    ExactRecord& operator=(const ExactRecord&) = delete;

    uint8_t* hand_out(size_t size)
    {
        ASAN_POISON_MEMORY_REGION(bytes(), size_);
        size_ = size;
        ASAN_UNPOISON_MEMORY_REGION(bytes(), size_);
        return bytes();
    }
    void take_back() { hand_out(0); }

private:
    static constexpr size_t kRedzone = 16;  // the allocator's least
    uint8_t* bytes() { return room_ + kRedzone; }

    alignas(kRedzone) uint8_t room_[kRedzone + (size_t{1} << hdmi_ioc::kSizeBits) + kRedzone];
    size_t size_ = 0;
};

ExactRecord& exact_record()
{
    static ExactRecord record;
    return record;
}

// What the driver is handed for one command; holds what it points to.
struct Argument {
    Argument() = default;
    Argument(const Argument&) = delete;
    Argument& operator=(const Argument&) = delete;
    ~Argument()
    {
        if (exact)
            exact_record().take_back();
    }

    uint8_t* exact_bytes(size_t size)
    {
        exact = true;
        uint8_t* bytes = exact_record().hand_out(size);
        address = reinterpret_cast<uintptr_t>(bytes);
        return bytes;
    }

    uintptr_t address = 0;
    bool exact = false;  // exactly the command's size: a copy past it is seen
    std::optional<test::StraddlingBuffer> straddling;
};

void make_argument(Input& in, uint32_t cmd, Argument& arg)
{
    const size_t size = hdmi_ioc::size_of(cmd);
    switch (commands_input::argument_kind(in)) {
    case commands_input::Argument::bytes:
        in.bytes(arg.exact_bytes(size), size);
        return;
    case commands_input::Argument::small_number: {
        uint8_t* bytes = arg.exact_bytes(size);
        std::memset(bytes, 0, size);
        const uint32_t value = commands_input::small_number(in);
        std::memcpy(bytes, &value, std::min(size, sizeof value));
        return;
    }
    case commands_input::Argument::straddling: {
        static constexpr uint8_t kRecord[256] = {};  // more than a length byte reaches
        arg.straddling.emplace(kRecord, commands_input::straddling_readable(in, size));
        arg.address = arg.straddling->address();
        return;
    }
    case commands_input::Argument::null:
        arg.address = 0;
        return;
    case commands_input::Argument::unmapped:
        arg.address = sim::inaccessible_address();
        return;
    }
}

[[noreturn]] void finding(const char* what, uint32_t cmd, long value)
{
    std::fprintf(stderr, "commands fuzzer: %s (after command 0x%08x): %ld\n", what, cmd, value);
    std::abort();
}

void check_answer(uint32_t cmd, int result)
{
    if (result == 0)
        return;
    // The driver answers 0, -EFAULT, -EINVAL, -EIO or -EBUSY; the board
    // hands any other failure back as what it is.
    if (result != -1 || (errno != EFAULT && errno != EINVAL && errno != EIO && errno != EBUSY))
        finding("command answered neither 0 nor one of the driver's errors", cmd, errno);
}

template <typename T>
T get(int fd, uint32_t getter, uint32_t after)
{
    T value{};
    if (sys::ioctl(fd, getter, &value) != 0)
        finding("a getter failed on a valid record", after, static_cast<long>(getter));
    return value;
}

// A record's name, and a number for it worked out when the harness is built.
struct RecordName {
    consteval RecordName(const char* name) : text(name)
    {
        for (const char* c = name; *c != 0; ++c)
            id = (id ^ static_cast<uint8_t>(*c)) * 0x01000193u;  // FNV-1a
    }
    const char* text;
    uint32_t id = 0x811C9DC5u;
};

// The value counts as a feature: an input that leaves a record holding a
// value no input left there before is kept.
void expect_within(RecordName record, long value, long low, long high, uint32_t after)
{
    feature(kRecordValue << 24 ^ record.id, static_cast<uint32_t>(value));
    if (value < low || value > high) {
        std::fprintf(stderr, "commands fuzzer: %s out of %ld..%ld\n", record.text, low, high);
        finding("a record holds what its setter refuses", after, value);
    }
}

// The records whose setters refuse values, each read back by its getter;
// those recorded as given (mode, format, audio format code, LPCM word
// length, I2S record) are not checked.
enum Records : unsigned {
    kNoRecords = 0,
    kVideoRecord = 1u << 0,  // colour space and depth, colorimetry, aspect ratio
    kPixelLimitRecord = 1u << 1,
    kRunStatusRecord = 1u << 2,
    kAudioPacketRecord = 1u << 3,
    kAudioFrequencyRecord = 1u << 4,
    kAudioChannelsRecord = 1u << 5,
    kInputPortRecord = 1u << 6,
    kStatusFrequencyRecord = 1u << 7,  // the channel status's
    kStatusCodingRecord = 1u << 8,
    kStatusChannelRecord = 1u << 9,
    kPowerRecord = 1u << 10,
    kAllRecords = (1u << 11) - 1,
    // The audio path's, which its interrupt handler shares.
    kAudioRecords = kAudioPacketRecord | kAudioFrequencyRecord | kAudioChannelsRecord | kInputPortRecord |
                    kStatusFrequencyRecord | kStatusCodingRecord | kStatusChannelRecord,
};

// The records a getter answers with one number, and the values their
// setters accept.
struct NumberRecord {
    Records record;
    uint32_t getter;
    RecordName name;
    long low, high;
};
constexpr NumberRecord kNumberRecords[] = {
    {kPixelLimitRecord, HDMI_IOC_GET_PIXELLIMIT, "pixel limit", HDMI_FULL_RANGE, HDMI_YCBCR_LIMIT_RANGE},
    {kRunStatusRecord, HDMI_IOC_GET_RUNSTATUS, "run status", 0, 1},
    {kAudioPacketRecord, HDMI_IOC_GET_AUDIOPACKETTYPE, "audio packet type", HDMI_ASP, HDMI_DST},
    {kAudioFrequencyRecord, HDMI_IOC_GET_AUDIOSAMPLEFREQ, "audio sample frequency", SF_32KHZ, SF_192KHZ},
    {kInputPortRecord, AUDIO_IOC_GET_INPUTPORT, "audio input port", I2S_PORT, DSD_PORT},
    {kStatusFrequencyRecord, AUDIO_IOC_GET_SAMPLEFREQ, "channel-status sample frequency", SF_32KHZ, SF_192KHZ},
    {kStatusCodingRecord, AUDIO_IOC_GET_CODINGTYPE, "channel-status coding", CUV_LPCM, CUV_NLPCM},
    {kStatusChannelRecord, AUDIO_IOC_GET_CHANNELNUM, "channel-status channel number", CUV_CH_UNDEFINED, CUV_CH_15},
    {kPowerRecord, HDMI_IOC_GET_POWERSTATUS, "power status", PWR_STATUS_OFF, PWR_STATUS_ON},
};

void check_record(int fd, Records record, uint32_t after)
{
    switch (record) {
    case kVideoRecord: {
        const auto video = get<HDMIVideoParameter>(fd, HDMI_IOC_GET_VIDEOCONFIG, after);
        expect_within("colour space", video.colorSpace, HDMI_CS_RGB, HDMI_CS_YCBCR422, after);
        expect_within("colour depth", video.colorDepth, HDMI_CD_36, HDMI_CD_24, after);
        expect_within("colorimetry", video.colorimetry, HDMI_COLORIMETRY_NO_DATA,
                      HDMI_COLORIMETRY_EXTENDED_xvYCC709, after);
        expect_within("aspect ratio", video.pixelAspectRatio, HDMI_PIXEL_RATIO_4_3, HDMI_PIXEL_RATIO_16_9, after);
        return;
    }
    case kAudioChannelsRecord:
        // 0 until the first channel count is accepted.
        if (const auto channels = get<uint32_t>(fd, HDMI_IOC_GET_AUDIOCHANNELNUM, after); channels != 0)
            expect_within("audio channel count", channels, CH_2, CH_8, after);
        return;
    default:
        for (const NumberRecord& number : kNumberRecords)
            if (number.record == record)
                expect_within(number.name, get<uint32_t>(fd, number.getter, after), number.low, number.high, after);
        return;
    }
}

void check_records(int fd, uint32_t after, unsigned records)
{
    for (unsigned bit = 1; bit <= records; bit <<= 1)
        if (records & bit)
            check_record(fd, static_cast<Records>(bit), after);
}

// The records a command of the tables may change: those its setter fills;
// stopping the output and the power control power the transmitter down or
// up (which resets the video and audio records), and may change every one.
// A getter only copies a record out.
constexpr unsigned records_filled_by(uint32_t cmd)
{
    switch (cmd) {
    case HDMI_IOC_SET_COLORSPACE:
    case HDMI_IOC_SET_COLORDEPTH:
    case HDMI_IOC_SET_PIXELASPECTRATIO:
        return kVideoRecord;
    case HDMI_IOC_SET_PIXELLIMIT:
        return kPixelLimitRecord;
    case HDMI_IOC_START:
        return kRunStatusRecord;
    case HDMI_IOC_SET_AUDIOPACKETTYPE:
        return kAudioPacketRecord;
    case HDMI_IOC_SET_AUDIOSAMPLEFREQ:
        return kAudioFrequencyRecord;
    case HDMI_IOC_SET_AUDIOCHANNELNUM:
        return kAudioChannelsRecord;
    case AUDIO_IOC_SET_INPUTPORT:
        return kInputPortRecord;
    case AUDIO_IOC_SET_SAMPLEFREQ:
        return kStatusFrequencyRecord;
    case AUDIO_IOC_SET_CODINGTYPE:
        return kStatusCodingRecord;
    case AUDIO_IOC_SET_CHANNELNUM:
        return kStatusChannelRecord;
    case HDMI_IOC_STOP:
    case HDMI_IOC_SET_POWERCONTROL:
        return kAllRecords;
    default:
        return kNoRecords;
    }
}

// Worked out once, at compile time.
constexpr auto kRowRecords = [] {
    std::array<unsigned, kHdmiCommandCount> records{};
    for (size_t i = 0; i < kHdmiCommandCount; ++i)
        records[i] = records_filled_by(kHdmiCommands[i].number);
    return records;
}();

// A number the driver does not know (-EINVAL) reaches no handler; a number
// outside the table that is answered otherwise has reached some handler.
unsigned records_changed_by(const HdmiCommand* row, int result, int error)
{
    if (result == -1 && error == EINVAL)
        return kNoRecords;
    if (row == nullptr)
        return kAllRecords;
    return kRowRecords[static_cast<size_t>(row - kHdmiCommands)];
}

// Each step answers the records it may have changed.
unsigned send_command(int fd, Input& in, uint32_t cmd)
{
    Argument arg;
    make_argument(in, cmd, arg);
    const int result = sys::ioctl(fd, cmd, arg.address);
    const int error = errno;
    check_answer(cmd, result);
    const HdmiCommand* row = hdmi_command(cmd);
    feature(command_feature(row), static_cast<uint32_t>(result == 0 ? 0 : error));
    return records_changed_by(row, result, error);
}

unsigned power_request(sim::Board& board, Input& in)
{
    const auto [request, record] = commands_input::power_request(in);
    stpwrinfo info{};
    const int result = board.power_command(DEVICE_HDMI, request, record ? &info : nullptr);
    feature(kPowerStep, static_cast<uint32_t>(request) << 8 ^ static_cast<uint32_t>(result));
    return request != PWR_CMD_GETSTATUS && result != -EINVAL ? kAllRecords : kNoRecords;
}

// The handler belongs to the audio path; an interrupt it did not take (or
// a line that was not raised) reached none of it.
unsigned spdif_interrupt(sim::Board& board, Input& in)
{
    const int handled = board.raise_spdif_interrupt(commands_input::interrupt_status(in));
    feature(kInterruptStep, static_cast<uint32_t>(handled));
    return handled > 0 ? kAudioRecords : kNoRecords;
}

// The commands' board: one for the process, rebooted for every input.
sim::Board& boot_board()
{
    sim::BoardConfig config = fuzz::fast_config();
    config.edid = std::vector<uint8_t>{};  // the commands do not reach the sink
    config.analyse_starts = false;         // nor does the harness look at the link
    config.trace_registers = false;        // or at the driver's register accesses
    return fuzz::boot(std::move(config));
}

void run_steps(sim::Board& board, const uint8_t* data, size_t size)
{
    const int fd = sys::open("/dev/hdmi", O_RDWR);
    if (fd < 0) {
        for (const std::string& line : board.kernel_log())
            std::fprintf(stderr, "%s\n", line.c_str());
        finding("/dev/hdmi cannot be opened", 0, errno);
    }
    Input in(data, size);
    for (size_t step = 0; step < commands_input::kMaxSteps && !in.empty(); ++step) {
        uint32_t cmd = 0;
        unsigned changed = kNoRecords;
        switch (const commands_input::Step kind = commands_input::step_kind(in)) {
        case commands_input::Step::power_request:
            changed = power_request(board, in);
            break;
        case commands_input::Step::spdif_interrupt:
            changed = spdif_interrupt(board, in);
            break;
        default:
            cmd = commands_input::command_number(kind, in);
            changed = send_command(fd, in, cmd);
            break;
        }
        if (changed != kNoRecords)
            check_records(fd, cmd, changed);
    }
    sys::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::discard_standard_output();
    return 0;
}

// The next input's board is booted as an input ends, so that what the input
// allocated is freed before it returns: libFuzzer runs again, and searches
// for leaks after, every input that returns with more allocations than it
// found.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static sim::Board& board = boot_board();
    run_steps(board, data, size);
    boot_board();
    return 0;
}

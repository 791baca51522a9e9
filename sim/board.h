// The simulated board: the kernel that loads kestrix, the SoC's register
// space, the interrupt controller, the power manager, the board-support calls
// and the device nodes of user space.
//
// Simplified: one process stands for the whole system. User and kernel share
// the address space, so a "user pointer" is an ordinary address that
// copy_from_user/copy_to_user reach through the checked copies of
// user_copy.h, which fail instead of faulting on a null or unmapped address.
// Only one board is current at a time; the kernel services and sys.h act on
// it.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "board_config.h"
#include "device_file.h"
#include "interrupts.h"
#include "operation_faults.h"
#include "rate_limit.h"
#include "modules/hdmi/kernel.h"
#include "register_space.h"

namespace sim {

class BoardControl;
class DdcBus;
class Framebuffer;
class HotplugLine;
class LcdController;
class PhyBus;
class SinkAnalyser;
class SpdifReceiver;

struct ExpanderCall {
    int addr, mask, direction, level, flags;
    bool operator==(const ExpanderCall&) const = default;
};

struct AudioClockCall {
    std::string clock;  // "i2s" or "spdif"
    unsigned int rate;
    bool operator==(const AudioClockCall&) const = default;
};

struct HdmiCommand {
    uint32_t cmd;
    int result;  // what the driver's ioctl answered
};

// A part of the board that shows its state in the JSON dump.
class DumpSection {
public:
    virtual ~DumpSection() = default;
    virtual void dump(nlohmann::json& out) const = 0;
};

class Board {
public:
    // Builds the board and boots it: loads kestrix, lets the power manager
    // power registered devices up (unless config.power_on_boot is false) and
    // becomes the current board. Throws ConfigError for a board that
    // cannot be built.
    explicit Board(BoardConfig config);
    // Writes the dump if a path was given (unless write_exit_dump did), with
    // what a reload of kestrix then found (see reload()), then unloads
    // kestrix if loaded.
    ~Board();
    // Shuts the board down as the destructor does and boots it again with
    // config, in place: what it holds then is what a board newly built with
    // config holds, without the cost of building one (for a caller that
    // boots a board per input). A ConfigError leaves it shut down.
    void reboot(BoardConfig config);
    // Boots config on `board`: builds it the first time, reboots it after.
    static Board& boot_again(std::unique_ptr<Board>& board, BoardConfig config);
    // The display behind the cable becomes one with this EDID, found as at
    // power-on: the DDC bus is its (unread, the segment pointer at 0), and
    // so is the sink's side of the link. A board that has done nothing since
    // its boot but read its display's EDID is then what a boot with this
    // display gives, less the operations counted. From any thread: a DDC
    // transfer running meanwhile ends first.
    void change_sink(std::span<const uint8_t> edid);
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // The current board; with none, one is booted from the environment and
    // lives until exit (a setting error ends the process with status 2, and
    // so does a dump that cannot be written at the end of a run that succeeded).
    static Board& current();
    static Board* current_if_any();

    const BoardConfig& config() const { return config_; }
    OperationFaults& operation_faults() { return *operation_faults_; }
    Framebuffer& framebuffer() { return *framebuffer_; }
    RegisterSpace& registers() { return *registers_; }
    InterruptController& interrupts() { return interrupts_; }
    // LCD controller 0 or 1.
    LcdController& lcdc(int index) { return *lcdcs_.at(static_cast<size_t>(index)); }
    // The cable behind "/dev/hpd": plugged and unplugged from any thread.
    HotplugLine& hotplug() { return *hotplug_; }
    PhyBus& phy_bus() { return *phy_bus_; }

    // The S/PDIF receiver latches status (SPDIF_RX_IRQ_STATUS) as its pending
    // causes, which sets TX_IRQ_STATUS bit 1, and raises IRQ_HDMI if its
    // interrupt is enabled (TX_IRQ_ENABLE bit 1); the handlers run on the
    // calling thread, as an interrupt. Answers how many handlers took it, 0
    // when the line was not raised.
    int raise_spdif_interrupt(uint8_t status);
    DdcBus& ddc() { return *ddc_; }
    // The display's side of the link: what it receives, and what is wrong with it.
    SinkAnalyser& sink_analyser() { return *sink_analyser_; }

    // ---- kernel ----
    int insmod();  // 0, the init function's result, or -EEXIST / -ENOENT
    int rmmod();   // 0, or -ENOENT when not loaded
    bool module_loaded() const;
    // Counts the loads of the module: a descriptor opened under one load
    // cannot reach the code of another.
    unsigned long module_load_count() const { return module_loads_.load(); }

    void log(std::string text);
    // printk_ratelimit(): whether a message may be logged now; the first
    // allowed message after a suppression is preceded by a line telling
    // how many were dropped.
    bool printk_ratelimit();
    std::vector<std::string> kernel_log() const;
    // The lines written since the previous call.
    std::vector<std::string> take_new_log();

    int misc_register(miscdevice* misc);
    int misc_deregister(miscdevice* misc);
    // The registered misc device behind a node name ("hdmi"), or null.
    miscdevice* misc_device(const std::string& name) const;

    // The kernel-wide lock the legacy ioctl entry runs under.
    std::mutex& big_kernel_lock() { return big_kernel_lock_; }

    // ---- board support ----
    int insert_pwm_node(int device, pwm_callback_t callback, void* h_private);
    // Once it has returned, the device's callback is no longer running and
    // will not be called again.
    int remove_pwm_node(int device);
    bool has_pwm_node(int device) const;
    // The power manager sends cmd to the device's callback: its result, or
    // -ENODEV when nothing is registered.
    int power_command(int device, int cmd, void* p_out);

    void record_expander(const ExpanderCall& call);
    std::vector<ExpanderCall> expander_calls() const;
    void record_audio_clock(const AudioClockCall& call);
    std::vector<AudioClockCall> audio_clocks() const;
    void record_delay(unsigned int msecs);
    // How many delays the driver asked for, and their total in milliseconds.
    unsigned long delay_count() const { return delay_count_; }
    unsigned long delay_total_ms() const { return delay_total_ms_; }
    void record_busy_wait(unsigned int rounds);
    // The rounds of each counted wait the driver made, in order.
    std::vector<unsigned int> busy_waits() const;

    // ---- user side ----
    using Opener = std::function<std::unique_ptr<DeviceFile>(int flags)>;
    // The node's opener answers the file, or null with errno set.
    void add_node(const std::string& path, Opener opener);
    void remove_node(const std::string& path);
    bool has_node(const std::string& path) const;

    // sys.h on this board: -1 with errno set on failure.
    int open(const char* path, int flags);
    // A device node of the board only, never a file of the host: ENOENT
    // where the board has no node.
    int open_device(const char* path, int flags);
    int close(int fd);
    ssize_t read(int fd, void* buf, size_t count);
    ssize_t write(int fd, const void* buf, size_t count);
    int ioctl(int fd, unsigned long request, uintptr_t arg);
    bool is_device_fd(int fd) const;
    // The device paths behind the descriptors open now, one per descriptor.
    std::vector<std::string> open_devices() const;

    void record_hdmi_command(uint32_t cmd, int result);
    std::vector<HdmiCommand> hdmi_commands() const;

    // ---- observation ----
    void add_dump_section(const DumpSection* section);
    nlohmann::json dump() const;
    // Throws std::runtime_error saying why when the file cannot be written.
    void write_dump(const std::string& path) const;
    static void write_dump(const std::string& path, const nlohmann::json& dump);
    // The dump the configuration names, with what a reload found, written
    // once: false (the reason printed on standard error) when it could not
    // be written.
    bool write_exit_dump();

    // Unloads kestrix, takes away and names what it left registered, loads
    // it again and powers it up: "reload" in the dump, {"unload_log": [the
    // kernel log lines of the unload], "left_registered": [...], "insmod":
    // result, "power_on": result, "powered": bool}.
    nlohmann::json reload();

private:
    std::shared_ptr<DeviceFile> file(int fd) const;
    // Builds the board's parts from config_ and boots: loads kestrix and
    // lets the power manager power it up.
    void boot();
    // What the destructor does: the control's last commands, the dump,
    // rmmod, the descriptors closed.
    void shut_down();
    // Carries out what the control file holds and stops reading it.
    void finish_control();
    // Drops everything a boot made, back to a board not yet booted.
    void clear();

    BoardConfig config_;
    std::unique_ptr<OperationFaults> operation_faults_ = std::make_unique<OperationFaults>();
    bool booted_ = false;
    std::unique_ptr<RegisterSpace> registers_;
    InterruptController interrupts_;
    std::array<std::unique_ptr<LcdController>, 2> lcdcs_;
    std::unique_ptr<SpdifReceiver> spdif_receiver_;
    std::unique_ptr<DdcBus> ddc_;
    std::unique_ptr<SinkAnalyser> sink_analyser_;
    // Started last at boot, as it acts on every part above.
    std::unique_ptr<BoardControl> control_;

    bool module_loaded_ = false;
    bool exit_dump_done_ = false;
    std::atomic<unsigned long> module_loads_{0};  // the word size: lock-free on the board too

    mutable std::mutex mutex_;  // everything below that has no lock of its own
    std::vector<std::string> log_;
    size_t log_read_ = 0;
    std::map<std::string, miscdevice*> misc_;
    std::mutex big_kernel_lock_;
    struct PwmNode {
        pwm_callback_t callback;
        void* h_private;
    };
    std::map<int, PwmNode> pwm_nodes_;
    int pwm_calls_running_ = 0;
    std::condition_variable pwm_calls_done_;
    RateLimit printk_ratelimit_{kPrintkRatelimitInterval, kPrintkRatelimitBurst};
    std::vector<ExpanderCall> expander_calls_;
    std::vector<AudioClockCall> audio_clocks_;
    std::atomic<unsigned long> delay_count_{0};
    std::atomic<unsigned long> delay_total_ms_{0};
    std::vector<unsigned int> busy_waits_;

    std::map<std::string, Opener> nodes_;
    struct OpenFile {
        std::string path;
        std::shared_ptr<DeviceFile> file;
    };
    std::map<int, OpenFile> files_;
    std::vector<HdmiCommand> hdmi_commands_;
    std::vector<const DumpSection*> dump_sections_;

    // The user-side devices; built after the kernel's state above.
    std::unique_ptr<Framebuffer> framebuffer_;
    std::unique_ptr<HotplugLine> hotplug_;
    std::unique_ptr<PhyBus> phy_bus_;  // "/dev/i2c-3"
};

}  // namespace sim

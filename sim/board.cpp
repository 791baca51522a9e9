/*
 * Runs a simulated board inside the process: boot() builds the hardware models over one register
 * space, loads the driver module, and may power the transmitter on. The driver's side registers
 * misc devices, power nodes and interrupts here; the program's side goes through open, read,
 * write, ioctl and close, which reach a device file if the descriptor is in files_ and the system
 * otherwise. mutex_ guards the shared tables and logs and is released before driver callbacks and
 * device calls. One board may exist at a time, found through current(), which boots one from the
 * environment if there is none. At the end a JSON dump of the state is written, followed by a
 * trial reload of the module.
 */
#include "board.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "board_control.h"
#include "board_files.h"
#include "ddc_bus.h"
#include "ending_signals.h"
#include "framebuffer.h"
#include "hotplug_line.h"
#include "lcd_controller.h"
#include "lib/edid/edid_file.h"
#include "misc_file.h"
#include "module_object.h"
#include "modules/hdmi/commands.h"
#include "modules/hdmi/regs-hdmi.h"
#include "phy_bus.h"
#include "register_map.h"
#include "sink_analyser.h"
#include "spdif_receiver.h"

namespace sim {
namespace {

// Claimed by the constructor and given up by the destructor or a failed construction. A reboot
// keeps the claim throughout, even when it fails.
std::atomic<Board*> g_current{nullptr};

std::string hex32(uint32_t value)
{
    // "0x", eight digits and the closing zero make eleven characters, enough for the full 32-bit
    // range.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// Turns each byte into the UTF-8 form of the code point with the same number, since the JSON
// library throws on text that is not UTF-8 when it serialises.
std::string bytes_as_latin1(const std::string& bytes)
{
    std::string text;
    for (unsigned char byte : bytes) {
        if (byte < 0x80) {
            text += static_cast<char>(byte);
        } else {
            // Values from 0x80 to 0xFF need two bytes: 0xE5 gives 0xC0 | 3 = 0xC3 here and 0x80 |
            // 0x25 = 0xA5 below.
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

// The board booted from the environment for a program that uses sys.h
// without making a board of its own; it is dropped (and dumped) at exit.
std::unique_ptr<Board>& environment_board()
{
    // Empty until current() fills it. Its first use there comes before the exit handler is
    // registered, and exit runs handlers in reverse order, so the handler still finds the pointer
    // alive.
    static std::unique_ptr<Board> board;
    return board;
}

// The dump is the user's record of the run: a run that succeeded but lost
// its dump ends as the board's own failures do. A failing run keeps its
// status.
constexpr int kBoardFailureStatus = 2;

// A signal that ends the process by its default action: the dump first,
// the output as the signal found it, while no command of the driver runs.
void dump_before_ending_signal()
{
    // The dereference relies on current() registering this function only once the board is made,
    // and on drop_environment_board() withdrawing it before the board goes.
    Board& board = *environment_board();
    std::lock_guard lock(board.big_kernel_lock());
    board.write_exit_dump();
}

// Registered with on_exit, which hands over the exit status that atexit would not. A lost dump
// changes the status only when it was 0.
void drop_environment_board(int status, void*)
{
    // Must come before the reset below, after which a signal would find a null pointer in
    // dump_before_ending_signal().
    stop_running_before_ending_signals();
    // Called here for its result, which a destructor could not return. The destructor's own call
    // then finds the dump done and does nothing.
    bool dumped = environment_board()->write_exit_dump();
    environment_board().reset();
    if (!dumped && status == 0) {
        // _Exit skips the flushing of stdio buffers, so pending output is written first. Calling
        // exit again from an exit handler is undefined, hence _Exit.
        std::fflush(nullptr);
        std::_Exit(kBoardFailureStatus);
    }
}

// A new descriptor of one file that is never readable, for a device file
// that is never readable either: the file is made once for the process,
// and a copy of its descriptor costs the system far less than a new file.
int never_readable_descriptor()
{
    // Both statics are set once, in this order, so errno is saved straight after the call. If the
    // file could not be made, every later call reports that same error.
    static const int file = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    static const int error = errno;
    if (file < 0) {
        errno = error;
        return -1;
    }
    // The caller owns the copy and closes it. All copies share one counter, so a write through any
    // of them would make every one readable.
    return fcntl(file, F_DUPFD_CLOEXEC, 0);
}

// The module object of every board the process boots, mapped once.
ModuleObject& kestrix_object()
{
    // The constructor only runs on the first call; the loading itself is asked for by insmod(), on
    // each boot and reload.
    static ModuleObject object(kestrix_module_path());
    return object;
}

}  // namespace

Board::Board(BoardConfig config) : config_(std::move(config))
{
    Board* expected = nullptr;
    // The claim is made before boot(), so that anything calling current() while the module loads
    // gets this board and does not start one from the environment.
    if (!g_current.compare_exchange_strong(expected, this))
        throw ConfigError("a simulated board is already running");
    try {
        boot();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the half-made boot is undone here,
        // and only then is the claim released for another board.
        clear();
        g_current = nullptr;
        throw;
    }
}

Board::~Board()
{
    // The claim is kept until the module is unloaded, so calls to current() from its exit function
    // still find this board.
    shut_down();
    g_current = nullptr;
}

void Board::reboot(BoardConfig config)
{
    // The old board is dumped and unloaded under its old configuration, before the new one
    // replaces it.
    shut_down();
    clear();
    config_ = std::move(config);
    try {
        boot();
    } catch (...) {
        // The object stays usable as an empty board: booted_ is false, so its destructor writes no
        // dump, and reboot() may be tried again.
        clear();
        throw;
    }
}

Board& Board::boot_again(std::unique_ptr<Board>& board, BoardConfig config)
{
    // An existing board is rebooted in place. Making the new one first would fail, since the old
    // one still holds the claim, and a reboot also keeps the register space.
    if (board)
        board->reboot(std::move(config));
    else
        board = std::make_unique<Board>(std::move(config));
    return *board;
}

// The memories keep their room for the next display's.
void Board::change_sink(std::span<const uint8_t> edid)
{
    sink_analyser_->change_display(edid);
    ddc_->replace_memory(edid);
    // The optional is empty when boot() took the EDID from a file; from here on the configuration
    // carries the bytes themselves.
    if (config_.edid)
        config_.edid->assign(edid.begin(), edid.end());
    else
        config_.edid.emplace(edid.begin(), edid.end());
}

void Board::shut_down()
{
    // The dump shows the board as the program left it: on the board the
    // module stays loaded after a program ends. The operations counted are
    // the program's.
    finish_control();
    // Injected failures are for the program's operations, so they must not hit the unload and
    // reload that follow.
    operation_faults_->disarm();
    // A board whose boot failed has no complete state to record. If the exit dump was already
    // written, the call returns at once.
    if (booted_)
        write_exit_dump();
    // Still needed after a dump, because the reload inside it normally leaves the module loaded
    // again.
    if (module_loaded())
        rmmod();
    std::lock_guard lock(mutex_);
    // This gives back the real descriptors. The device files go with the map below, unless a call
    // still running holds a reference.
    for (auto& [fd, file] : files_)
        ::close(fd);
    files_.clear();
}

// Returns the object to its state before boot(). It follows both a finished shut_down() and a boot
// that threw halfway, so it repeats the unload and the closing of descriptors, which find nothing
// to do in the first case.
void Board::clear()
{
    if (module_loaded())
        rmmod();
    booted_ = false;
    exit_dump_done_ = false;
    control_.reset();
    // The models first: they hold on to the register space.
    sink_analyser_.reset();
    phy_bus_.reset();
    hotplug_.reset();
    framebuffer_.reset();
    ddc_.reset();
    spdif_receiver_.reset();
    for (auto& lcdc : lcdcs_)
        lcdc.reset();
    // Kept for the next boot: the rows are the same on every board.
    if (registers_)
        registers_->reset();
    interrupts_.clear();
    std::lock_guard lock(mutex_);
    log_.clear();
    log_read_ = 0;
    printk_ratelimit_ = RateLimit(kPrintkRatelimitInterval, kPrintkRatelimitBurst);
    misc_.clear();
    pwm_nodes_.clear();
    expander_calls_.clear();
    audio_clocks_.clear();
    delay_count_ = 0;
    delay_total_ms_ = 0;
    busy_waits_.clear();
    nodes_.clear();
    for (auto& [fd, file] : files_)
        ::close(fd);
    files_.clear();
    hdmi_commands_.clear();
    // The list holds plain pointers to models already destroyed above, so it must be emptied
    // before the next boot adds its own.
    dump_sections_.clear();
}

Board& Board::current()
{
    // A board the program made itself is returned here, and the environment is not read.
    if (Board* board = g_current.load())
        return *board;
    static std::once_flag once;
    // Threads that arrive together wait until the first has finished booting. The Board
    // constructor sets g_current, which the return below relies on.
    std::call_once(once, [] {
        try {
            environment_board() = std::make_unique<Board>(BoardConfig::from_environment());
        } catch (const ConfigError& error) {
            std::fprintf(stderr, "simulated board: %s\n", error.what());
            // The function returns a reference and so has no way to report a failed boot to its
            // caller; the process ends instead.
            std::_Exit(kBoardFailureStatus);
        }
        on_exit(drop_environment_board, nullptr);
        run_before_ending_signals(dump_before_ending_signal);
    });
    return *g_current.load();
}

Board* Board::current_if_any() { return g_current.load(); }

void Board::boot()
{
    // Made first because insmod() below leads to misc_register(), which asks it whether to fail.
    // clear() leaves it in place, so shut_down() can use it even after a failed boot.
    operation_faults_ = std::make_unique<OperationFaults>(config_.faults.fail_nth());
    if (!registers_)
        registers_ = std::make_unique<RegisterSpace>(soc_registers());
    // Logger and tracing are set on every boot, as the register space may be left from an earlier
    // one with another configuration.
    registers_->set_logger([this](std::string text) { log(std::move(text)); });
    registers_->trace_accesses(config_.trace_registers);
    const bool stuck_busy = config_.faults.has("lcdc-stuck-busy");
    lcdcs_ = {std::make_unique<LcdController>(*registers_, LCDC0_BASE, "lcdc0", stuck_busy),
              std::make_unique<LcdController>(*registers_, LCDC1_BASE, "lcdc1", stuck_busy)};
    spdif_receiver_ = std::make_unique<SpdifReceiver>(*registers_, interrupts_);
    add_dump_section(spdif_receiver_.get());
    framebuffer_ = std::make_unique<Framebuffer>(*this);
    hotplug_ = std::make_unique<HotplugLine>(*this);
    phy_bus_ = std::make_unique<PhyBus>(*this);
    std::vector<uint8_t> edid;
    // Bytes given in the configuration win over a path, and an empty path means the default sink's
    // file.
    if (config_.edid) {
        edid = *config_.edid;
    } else {
        try {
            edid = edid_file::load_edid_file(config_.edid_path.empty() ? default_sink_edid_path() : config_.edid_path);
        } catch (const edid_file::EdidReadInterrupted& interrupted) {
            // The program was asked to stop while the display's EDID was on
            // its way: the display reads as a blank memory, and the program
            // goes on to its end as its interrupt path says.
            std::fprintf(stderr, "simulated board: %s; the display's EDID is blank\n", interrupted.what());
        } catch (const edid_file::EdidFileError& error) {
            // A sink the board cannot have, as any setting it cannot honour.
            throw ConfigError(error.what());
        }
    }
    // The analyser is built from the EDID before the DDC bus, which takes the vector by move and
    // leaves nothing to read.
    sink_analyser_ = std::make_unique<SinkAnalyser>(*this, edid);
    add_dump_section(sink_analyser_.get());
    ddc_ = std::make_unique<DdcBus>(std::move(edid), config_.faults);
    add_node("/dev/i2c-ddc", [this](int) { return ddc_->open(); });
    add_dump_section(ddc_.get());
    // LCD controller select bit: which controller feeds the transmitter.
    registers_->poke(SOC_HDMI_CONTROL, config_.lcdc == 1 ? SOC_HDMI_CONTROL_LCDC1 : 0);
    // The boot loader leaves LCDC0 showing its framebuffer; LCDC1 is idle.
    lcdcs_[0]->boot_running(Framebuffer::kBootWidth, Framebuffer::kBootHeight);
    for (const auto& lcdc : lcdcs_)
        add_dump_section(lcdc.get());
    // The models must stand before the module starts. A failed load is logged and not thrown: the
    // board then runs without its driver, as a real one would.
    int loaded = insmod();
    if (loaded != 0)
        log("simulated board: kestrix failed to load (" + std::to_string(loaded) + ")");
    // Without a power node, as after a failed load, there is nobody to take the command.
    if (config_.power_on_boot && has_pwm_node(DEVICE_HDMI)) {
        stpwrinfo info{};
        power_command(DEVICE_HDMI, PWR_CMD_ON, &info);
    }
    // Made last, so that the control has a fully built board to act on.
    if (!config_.control_path.empty())
        control_ = std::make_unique<BoardControl>(*this, config_.control_path);
    booted_ = true;
}

void Board::finish_control()
{
    if (control_)
        control_->finish();
}

// Unloads the module, notes what it failed to unregister, removes that, then loads it again and
// powers it on. The result shows whether the driver cleans up after itself and survives a second
// load.
nlohmann::json Board::reload()
{
    nlohmann::json left = nlohmann::json::array();
    size_t log_start = kernel_log().size();
    if (module_loaded())
        rmmod();
    nlohmann::json unload_log = nlohmann::json::array();
    std::vector<std::string> log_now = kernel_log();
    for (size_t i = log_start; i < log_now.size(); ++i)
        unload_log.push_back(log_now[i]);
    for (const IrqRegistration& registration : interrupts_.registrations()) {
        left.push_back("interrupt " + std::to_string(registration.line) + " \"" + registration.name + "\"");
        interrupts_.free(registration.line, registration.cookie);
    }
    // What is left points into the unloaded object: only the board's own
    // copies of names are read.
    std::vector<std::string> devices;
    {
        // Names are gathered under the lock and the nodes removed after it, because remove_node()
        // takes mutex_ itself.
        std::lock_guard lock(mutex_);
        for (const auto& [name, misc] : misc_)
            devices.push_back(name);
        // A leftover entry would make misc_register() answer -EBUSY when the module is loaded
        // again.
        misc_.clear();
        for (const auto& [device, node] : pwm_nodes_)
            left.push_back("power node " + std::to_string(device));
        pwm_nodes_.clear();
    }
    for (const std::string& name : devices) {
        left.push_back("misc device \"" + name + "\"");
        remove_node("/dev/" + name);
    }
    // insmod() runs while this list is built, after the leftovers are noted and removed. Its value
    // is 0 or a negative error number.
    nlohmann::json result = {{"unload_log", unload_log}, {"left_registered", left}, {"insmod", insmod()}};
    stpwrinfo info{};
    result["power_on"] = power_command(DEVICE_HDMI, PWR_CMD_ON, &info);
    stpwrinfo status{};
    result["powered"] = power_command(DEVICE_HDMI, PWR_CMD_GETSTATUS, &status) == 0 && status.status == PWR_STATUS_ON;
    return result;
}

int Board::raise_spdif_interrupt(uint8_t status) { return spdif_receiver_->raise(status); }

// ---- kernel ----

int Board::insmod()
{
    if (module_loaded_)
        return -EEXIST;
    std::string error;
    if (!kestrix_object().load(error)) {
        log("insmod: " + error);
        return -ENOENT;
    }
    auto init = reinterpret_cast<int (*)()>(kestrix_object().symbol("init_module"));
    if (init == nullptr)
        return -ENOENT;
    // Set before init runs, so module_loaded() is already true for code called from it. The load
    // count goes up even if init then fails.
    module_loaded_ = true;
    ++module_loads_;
    int result = init();
    // A failing init leaves nothing loaded.
    if (result != 0)
        module_loaded_ = false;
    return result;
}

int Board::rmmod()
{
    if (!module_loaded_)
        return -ENOENT;
    if (auto exit = reinterpret_cast<void (*)()>(kestrix_object().symbol("cleanup_module")))
        exit();
    // Cleared after the exit function, which therefore still runs with the module counted as
    // loaded.
    module_loaded_ = false;
    return 0;
}

bool Board::module_loaded() const { return module_loaded_; }

void Board::log(std::string text)
{
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(text));
}

bool Board::printk_ratelimit()
{
    RateLimit::Decision decision{};
    {
        // The lock covers only the decision, since log() below takes mutex_ itself. The note on
        // suppressed messages lands ahead of the message the caller is about to log.
        std::lock_guard lock(mutex_);
        decision = printk_ratelimit_.check(RateLimit::Clock::now());
    }
    if (decision.suppressed > 0)
        log("<4>printk: " + std::to_string(decision.suppressed) + " messages suppressed.\n");
    return decision.allowed;
}

std::vector<std::string> Board::kernel_log() const
{
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<std::string> Board::take_new_log()
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines(log_.begin() + static_cast<long>(log_read_), log_.end());
    log_read_ = log_.size();
    return lines;
}

int Board::misc_register(miscdevice* misc)
{
    if (misc == nullptr || misc->name == nullptr || misc->fops == nullptr)
        return -EINVAL;
    // Invalid arguments are refused earlier and a board set to "misc-busy" fails first, so neither
    // reaches the operation counter.
    if (config_.faults.has("misc-busy") || operation_faults_->fails(Operation::misc_register))
        return -EBUSY;
    std::string name = misc->name;
    {
        std::lock_guard lock(mutex_);
        if (misc_.count(name))
            return -EBUSY;
        for (const auto& [other, device] : misc_)
            if (device->minor == misc->minor)
                return -EBUSY;
        // The pointer is the driver's and is not copied, so the structure must outlive its
        // registration.
        misc_[name] = misc;
    }
    // The opener captures a copy of the name and not the pointer, so the node holds nothing that
    // belongs to the module.
    add_node("/dev/" + name, [this, name](int) -> std::unique_ptr<DeviceFile> {
        return open_misc_file(*this, name);
    });
    return 0;
}

int Board::misc_deregister(miscdevice* misc)
{
    if (misc == nullptr || misc->name == nullptr)
        return -EINVAL;
    std::string name = misc->name;
    {
        std::lock_guard lock(mutex_);
        auto it = misc_.find(name);
        // The pointer must match as well as the name; otherwise one device could remove another
        // that was registered under the same name.
        if (it == misc_.end() || it->second != misc) {
            // Appended directly, as log() would try to take the mutex already held here.
            log_.push_back("simulated kernel: misc_deregister of \"" + name + "\", which is not registered");
            return -EINVAL;
        }
        misc_.erase(it);
    }
    remove_node("/dev/" + name);
    return 0;
}

miscdevice* Board::misc_device(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    auto it = misc_.find(name);
    return it == misc_.end() ? nullptr : it->second;
}

// ---- board support ----

int Board::insert_pwm_node(int device, pwm_callback_t callback, void* h_private)
{
    std::lock_guard lock(mutex_);
    // A second node for the same device replaces the first without an error.
    pwm_nodes_[device] = {callback, h_private};
    return 0;
}

int Board::remove_pwm_node(int device)
{
    std::unique_lock lock(mutex_);
    if (pwm_nodes_.erase(device) == 0)
        return -ENOENT;
    // A call that found the node before it went may still be running.
    pwm_calls_done_.wait(lock, [&] { return pwm_calls_running_ == 0; });
    return 0;
}

bool Board::has_pwm_node(int device) const
{
    std::lock_guard lock(mutex_);
    return pwm_nodes_.count(device) != 0;
}

int Board::power_command(int device, int cmd, void* p_out)
{
    PwmNode node{};
    {
        std::lock_guard lock(mutex_);
        auto it = pwm_nodes_.find(device);
        if (it == pwm_nodes_.end())
            return -ENODEV;
        // The copy and the count are made under one lock. A removal thus either comes first, and
        // the node is not found, or sees the call counted and waits for it.
        node = it->second;
        ++pwm_calls_running_;
    }
    // The power manager calls outside the ioctl lock.
    int result = node.callback(node.h_private, cmd, p_out);
    {
        std::lock_guard lock(mutex_);
        // Changed under the lock, so a waiting removal cannot miss the change between its check
        // and its sleep.
        --pwm_calls_running_;
    }
    pwm_calls_done_.notify_all();
    return result;
}

void Board::record_expander(const ExpanderCall& call)
{
    std::lock_guard lock(mutex_);
    expander_calls_.push_back(call);
}

std::vector<ExpanderCall> Board::expander_calls() const
{
    std::lock_guard lock(mutex_);
    return expander_calls_;
}

void Board::record_audio_clock(const AudioClockCall& call)
{
    std::lock_guard lock(mutex_);
    audio_clocks_.push_back(call);
}

std::vector<AudioClockCall> Board::audio_clocks() const
{
    std::lock_guard lock(mutex_);
    return audio_clocks_;
}

void Board::record_delay(unsigned int msecs)
{
    ++delay_count_;
    delay_total_ms_ += msecs;
}

void Board::record_busy_wait(unsigned int rounds)
{
    std::lock_guard lock(mutex_);
    busy_waits_.push_back(rounds);
}

std::vector<unsigned int> Board::busy_waits() const
{
    std::lock_guard lock(mutex_);
    return busy_waits_;
}

// ---- user side ----

void Board::add_node(const std::string& path, Opener opener)
{
    std::lock_guard lock(mutex_);
    nodes_[path] = std::move(opener);
}

void Board::remove_node(const std::string& path)
{
    std::lock_guard lock(mutex_);
    nodes_.erase(path);
}

bool Board::has_node(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    return nodes_.count(path) != 0;
}

// Returns null for a descriptor that is not a device's. The shared pointer keeps the file alive
// for a call in progress even if another thread closes the descriptor.
std::shared_ptr<DeviceFile> Board::file(int fd) const
{
    std::lock_guard lock(mutex_);
    auto it = files_.find(fd);
    return it == files_.end() ? nullptr : it->second.file;
}

bool Board::is_device_fd(int fd) const { return file(fd) != nullptr; }

std::vector<std::string> Board::open_devices() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> paths;
    for (const auto& [fd, open] : files_)
        paths.push_back(open.path);
    return paths;
}

int Board::open(const char* path, int flags)
{
    if (path == nullptr) {
        errno = EFAULT;
        return -1;
    }
    if (!has_node(path))
        return ::open(path, flags);
    // A node removed since the check above gives ENOENT in open_device(), and the path is not
    // passed on to the system.
    return open_device(path, flags);
}

int Board::open_device(const char* path, int flags)
{
    Opener opener;
    {
        std::lock_guard lock(mutex_);
        auto it = nodes_.find(path);
        if (it == nodes_.end()) {
            errno = ENOENT;
            return -1;
        }
        // Copied so that it can run without the lock, and so that removing the node meanwhile does
        // not destroy the function being run.
        opener = it->second;
    }
    // Only paths that open_of() maps to an operation are counted and can be made to fail.
    if (auto operation = open_of(path); operation && operation_faults_->fails(*operation)) {
        errno = ENODEV;
        return -1;
    }
    std::unique_ptr<DeviceFile> opened = opener(flags);
    if (!opened)
        return -1;
    // A real descriptor stands for the device file, so that its number is
    // unique in the process and select can wait on it.
    int fd = opened->wakes() ? eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC) : never_readable_descriptor();
    if (fd < 0) {
        // The opener has already opened the device, so it is closed again when no descriptor can
        // be had for it.
        opened->close();
        return -1;
    }
    // Done before the file enters files_, so no other thread can reach it without its descriptor.
    opened->bind(fd);
    std::lock_guard lock(mutex_);
    files_[fd] = {path, std::move(opened)};
    return fd;
}

int Board::close(int fd)
{
    std::shared_ptr<DeviceFile> closing;
    {
        std::lock_guard lock(mutex_);
        auto it = files_.find(fd);
        if (it == files_.end())
            return ::close(fd);
        closing = std::move(it->second.file);
        // The entry goes before the number is given back to the system. In the other order,
        // another thread's open could receive the same number and have its new entry erased.
        files_.erase(it);
    }
    int result = closing->close();
    // The caller should see the device's errno, which closing the real descriptor may overwrite.
    int error = errno;
    ::close(fd);
    errno = error;
    return result;
}

ssize_t Board::read(int fd, void* buf, size_t count)
{
    // file() has released mutex_ by the time the device is called, so a read that blocks does not
    // hold up the rest of the board.
    if (auto device = file(fd))
        return device->read(buf, count);
    return ::read(fd, buf, count);
}

ssize_t Board::write(int fd, const void* buf, size_t count)
{
    if (auto device = file(fd))
        return device->write(buf, count);
    return ::write(fd, buf, count);
}

int Board::ioctl(int fd, unsigned long request, uintptr_t arg)
{
    if (auto device = file(fd))
        return device->ioctl(request, arg);
    return ::ioctl(fd, request, arg);
}

void Board::record_hdmi_command(uint32_t cmd, int result)
{
    std::lock_guard lock(mutex_);
    hdmi_commands_.push_back({cmd, result});
}

std::vector<HdmiCommand> Board::hdmi_commands() const
{
    std::lock_guard lock(mutex_);
    return hdmi_commands_;
}

// ---- observation ----

void Board::add_dump_section(const DumpSection* section)
{
    std::lock_guard lock(mutex_);
    dump_sections_.push_back(section);
}

// Each part is copied under its own short lock, so the dump is one consistent picture only while
// nothing else is running.
nlohmann::json Board::dump() const
{
    using nlohmann::json;
    json out = json::object();

    json registers = json::object();
    for (const auto& [addr, value] : registers_->values())
        registers[hex32(addr)] = value;
    out["registers"] = registers;

    json mmio = json::array();
    for (const auto& access : registers_->trace())
        mmio.push_back({{"addr", hex32(access.addr)},
                        {"name", registers_->name(access.addr)},
                        {"width", access.width},
                        {"op", access.write ? "w" : "r"},
                        {"value", access.value}});
    out["mmio"] = mmio;

    // Kernel log texts are bytes, not always UTF-8 (the S/PDIF receiver's
    // message carries a single 0xE5); each byte becomes the character of that
    // code point, so the JSON is valid and the bytes can be read back.
    json log = json::array();
    for (const auto& text : kernel_log())
        log.push_back(bytes_as_latin1(text));
    out["kernel_log"] = log;

    out["operations"] = operation_faults_->counts();

    json commands = json::array();
    for (const auto& command : hdmi_commands()) {
        json entry = {{"cmd", hex32(command.cmd)}, {"result", command.result}};
        // The driver's name of a number it answers.
        if (const auto* known = hdmi_command(command.cmd))
            entry["name"] = known->name;
        commands.push_back(entry);
    }
    out["hdmi_commands"] = commands;

    out["open_devices"] = open_devices();

    out["power"] = "off";
    if (has_pwm_node(DEVICE_HDMI)) {
        stpwrinfo info{};
        // The cast is needed because power_command() counts running calls. A missing node or a
        // failed query leaves the state as "off".
        if (const_cast<Board*>(this)->power_command(DEVICE_HDMI, PWR_CMD_GETSTATUS, &info) == 0 &&
            info.status == PWR_STATUS_ON)
            out["power"] = "on";
    }

    json clocks = json::array();
    for (const auto& call : audio_clocks())
        clocks.push_back({{"clock", call.clock}, {"rate", call.rate}});
    out["audio_clocks"] = clocks;

    std::vector<const DumpSection*> sections;
    {
        std::lock_guard lock(mutex_);
        // The list is copied so that the sections can write their parts without mutex_ held.
        sections = dump_sections_;
    }
    for (const DumpSection* section : sections)
        section->dump(out);
    return out;
}

void Board::write_dump(const std::string& path) const { write_dump(path, dump()); }

void Board::write_dump(const std::string& path, const nlohmann::json& dump)
{
    std::string text = dump.dump(2) + '\n';
    std::FILE* file = std::fopen(path.c_str(), "w");
    bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Saved before fclose can change errno; it is used only if something failed.
    int error = errno;
    // A full device takes the bytes into the buffer and refuses them on close.
    if (file != nullptr && std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        throw std::runtime_error("cannot write the dump to " + path + ": " + std::strerror(error));
}

bool Board::write_exit_dump()
{
    finish_control();
    // Having nothing to write counts as success, so that a run without a dump path does not end
    // with the failure status.
    if (config_.dump_path.empty() || exit_dump_done_)
        return true;
    // Set before the attempt, so a write that fails is not tried again by the destructor.
    exit_dump_done_ = true;
    operation_faults_->disarm();
    // The state is taken before reload(), which changes the log, the registrations and the power
    // state.
    nlohmann::json out = dump();
    out["reload"] = reload();
    try {
        write_dump(config_.dump_path, out);
        return true;
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "simulated board: %s\n", error.what());
        return false;
    }
}

}  // namespace sim

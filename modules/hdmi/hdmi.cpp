// kestrix: module frame, file operations, command dispatch and power.
#include "hdmi_driver.h"
#include "regs-hdmi.h"

#define HDMI_DRIVER_VERSION "1.2.1"
#define HDMI_MINOR 240

stpwrinfo gHdmiPwrInfo;

namespace {

// Board control lines on the I2C GPIO expanders.
constexpr int EXPANDER_HDMI_A = 0x74;
constexpr int EXPANDER_HDMI_A_MASK = 0x4000;
constexpr int EXPANDER_HDMI_B = 0x77;
constexpr int EXPANDER_HDMI_B_MASK = 0x80;
constexpr int EXPANDER_FLAGS = 0x110;

// Counted busy waits: their length is the processor's.
constexpr unsigned LONG_WAIT_ROUNDS = 0x5000;
constexpr unsigned SHORT_WAIT_ROUNDS = 256;

bool gMiscRegistered;

// The driver lock. The legacy ioctl entry runs under the kernel-wide lock,
// but the power manager calls hdmi_pwr_ctl outside it: every command and
// every power request holds this lock throughout, so that a power
// transition never interleaves with a command or with another transition.
// The interrupt handler never takes it (it may not sleep); what it shares
// with the commands is guarded in the audio path.
struct mutex gHdmiLock;

// Set under the lock when unload begins: the power manager may still call
// until its node is removed, and must not power the transmitter up again.
bool gUnloading;

void long_wait(void) { busy_wait(LONG_WAIT_ROUNDS); }
void short_wait(void) { busy_wait(SHORT_WAIT_ROUNDS); }

// Read once, write with the bit set, wait, write the value read with it clear.
void pulse32(u32 addr, u32 bits, void (*wait)(void))
{
    u32 value = readl(addr);
    writel(value | bits, addr);
    wait();
    writel(value & ~bits, addr);
}

irqreturn_t hdmi_handler(int irq, void* dev_id)
{
    (void)irq;
    (void)dev_id;
    if ((readb(TX_IRQ_STATUS) & TX_IRQ_STATUS_SPDIF) == 0)
        return IRQ_NONE;
    hdmi_spdif_handler();
    return IRQ_HANDLED;
}

// The interrupt is registered with the handler's own address as its cookie.
void* hdmi_irq_cookie(void) { return reinterpret_cast<void*>(&hdmi_handler); }

long hdmi_read(file* filp, char __user* buf, size_t count, long long* ppos)
{
    (void)filp;
    (void)buf;
    (void)count;
    (void)ppos;
    return 0;
}

long hdmi_write(file* filp, const char __user* buf, size_t count, long long* ppos)
{
    (void)filp;
    (void)buf;
    (void)count;
    (void)ppos;
    return 0;
}

int hdmi_open(inode* inode, file* filp)
{
    (void)inode;
    (void)filp;
    return 0;
}

int hdmi_release(inode* inode, file* filp)
{
    (void)inode;
    (void)filp;
    return 0;
}

int hdmi_ioctl(inode* inode, file* filp, unsigned int cmd, unsigned long arg);

const file_operations hdmi_fops = {
    THIS_MODULE, hdmi_read, hdmi_write, hdmi_ioctl, hdmi_open, hdmi_release,
};

miscdevice hdmi_misc_device = {HDMI_MINOR, "hdmi", &hdmi_fops};

int hdmi_init(void);
void hdmi_exit(void);

int hdmi_frame_ioctl(unsigned int cmd, unsigned long arg)
{
    switch (cmd) {
    case HDMI_IOC_STOP:
        hdmi_stop();
        return 0;
    case HDMI_IOC_SET_POWERCONTROL: {
        u32 on;
        if (!copy_in(&on, arg))
            return -EFAULT;
        if (!on) {
            hdmi_exit();
            return 0;
        }
        // A power-up that failed is the command's failure.
        return hdmi_init();
    }
    case HDMI_IOC_GET_POWERSTATUS:
        return copy_out(arg, gHdmiPwrInfo.status) ? 0 : -EFAULT;
    default:
        return -EINVAL;
    }
}

int hdmi_dispatch(unsigned int cmd, unsigned long arg)
{
    const HdmiCommand* command = hdmi_command(cmd);
    if (command == nullptr)
        return -EINVAL;
    switch (command->family) {
    case HdmiCommandFamily::frame:
        return hdmi_frame_ioctl(cmd, arg);
    case HdmiCommandFamily::video:
        return hdmi_video_ioctl(cmd, arg);
    case HdmiCommandFamily::lcdc:
        return hdmi_lcdc_ioctl(cmd, arg);
    case HdmiCommandFamily::hdmi_audio:
        return hdmi_audio_ioctl(cmd, arg);
    case HdmiCommandFamily::audio:
        return audio_ioctl(cmd, arg);
    }
    return -EINVAL;
}

// The legacy entry: the kernel holds its kernel-wide lock around each call.
int hdmi_ioctl(inode* inode, file* filp, unsigned int cmd, unsigned long arg)
{
    (void)inode;
    (void)filp;
    mutex_lock(&gHdmiLock);
    int result = hdmi_dispatch(cmd, arg);
    mutex_unlock(&gHdmiLock);
    return result;
}

void board_lines_on(void)
{
    if (!machine_is_brisa())
        return;
    zelka_pca953x_setup(EXPANDER_HDMI_A, EXPANDER_HDMI_A_MASK, 0, 1, EXPANDER_FLAGS);
    zelka_pca953x_setup(EXPANDER_HDMI_B, EXPANDER_HDMI_B_MASK, 0, 1, EXPANDER_FLAGS);
}

// The line of expander 0x74 stays raised.
void board_line_off(void)
{
    if (machine_is_brisa())
        zelka_pca953x_setup(EXPANDER_HDMI_B, EXPANDER_HDMI_B_MASK, 0, 0, EXPANDER_FLAGS);
    long_wait();
}

// The transmitter's interrupt sources and output off, then the block
// powered down.
void block_off(void)
{
    clear_bits8(TX_IRQ_ENABLE, TX_IRQ_ENABLE_KEPT_OFF);
    clear_bits8(TX_IRQ_ENABLE, TX_IRQ_ENABLE_SPDIF);
    clear_bits8(TX_CORE_CONTROL, TX_CORE_CONTROL_OUTPUT_ENABLE);
    clear_bits32(SOC_HDMI_CONTROL, SOC_HDMI_CONTROL_ENABLE);
    set_bits32(SOC_DISPLAY_POWERDOWN, SOC_DISPLAY_POWERDOWN_HDMI);
    set_bits32(SOC_HDMI_POWER, SOC_HDMI_POWER_DOWN);
}

int hdmi_init(void)
{
    if (gHdmiPwrInfo.status == PWR_STATUS_ON)
        return 0;

    board_lines_on();
    long_wait();

    clear_bits32(SOC_HDMI_POWER, SOC_HDMI_POWER_DOWN);
    clear_bits32(SOC_DISPLAY_POWERDOWN, SOC_DISPLAY_POWERDOWN_HDMI);
    pulse32(SOC_DISPLAY_RESET, SOC_DISPLAY_RESET_HDMI, short_wait);
    set_bits32(SOC_HDMI_CONTROL, SOC_HDMI_CONTROL_ENABLE);
    pulse32(SOC_HDMI_CONTROL, SOC_HDMI_CONTROL_RESET0, long_wait);
    pulse32(SOC_HDMI_CONTROL, SOC_HDMI_CONTROL_RESET1, long_wait);
    pulse32(SOC_HDMI_CONTROL, SOC_HDMI_CONTROL_RESET2, long_wait);
    pulse32(SOC_DISPLAY_RESET, SOC_DISPLAY_RESET_HDMI, short_wait);
    long_wait();

    // The S/PDIF peripheral clock takes the audio interface's setting.
    writel(readl(PCLK_DAI), PCLK_SPDIF);

    gHdmiVideoParms = {DVI, max_video_formats, HDMI_CS_RGB, HDMI_CD_24, HDMI_COLORIMETRY_NO_DATA,
                       HDMI_PIXEL_RATIO_4_3};
    hdmi_set_hdmimode(gHdmiVideoParms.mode);
    hdmi_set_color_space(gHdmiVideoParms.colorSpace);
    hdmi_set_color_depth(gHdmiVideoParms.colorDepth);
    hdmi_set_pixel_aspect_ratio(gHdmiVideoParms.pixelAspectRatio);

    gHdmiStartFlag = 0;

    gHDMIAudioParams = {};
    spdif_struct.state = -1;
    spdif_struct.codingtype = -1;

    gHdmiPwrInfo.status = PWR_STATUS_ON;

    // No transmitter interrupt source may be enabled while no handler is there.
    clear_bits8(TX_IRQ_ENABLE, TX_IRQ_ENABLE_KEPT_OFF);
    clear_bits8(TX_IRQ_ENABLE, TX_IRQ_ENABLE_SPDIF);

    if (request_irq(IRQ_HDMI, hdmi_handler, IRQF_SHARED, "hdmi", hdmi_irq_cookie()) != 0) {
        if (gMiscRegistered)
            misc_deregister(&hdmi_misc_device);
        gMiscRegistered = false;
        // Nothing stays powered that the status calls off.
        block_off();
        board_line_off();
        gHdmiPwrInfo.status = PWR_STATUS_OFF;
        return -EIO;
    }
    return 0;
}

void hdmi_exit(void)
{
    if (gHdmiPwrInfo.status == PWR_STATUS_OFF)
        return;
    if (gHdmiStartFlag)
        hdmi_stop();

    block_off();
    free_irq(IRQ_HDMI, hdmi_irq_cookie());
    board_line_off();

    gHdmiPwrInfo.status = PWR_STATUS_OFF;
}

int hdmi_power_request(int cmd, stpwrinfo* info)
{
    switch (cmd) {
    case PWR_CMD_OFF:
        hdmi_exit();
        if (info)
            *info = gHdmiPwrInfo;
        return 0;
    case PWR_CMD_ON:
        if (!gUnloading)
            hdmi_init();
        if (info)
            *info = gHdmiPwrInfo;
        return 0;
    case PWR_CMD_GETSTATUS:
        if (!info)
            return -EINVAL;
        *info = gHdmiPwrInfo;
        return 0;
    default:
        return -EINVAL;
    }
}

int hdmi_pwr_ctl(void* h_private, int cmd, void* p_out)
{
    (void)h_private;
    mutex_lock(&gHdmiLock);
    int result = hdmi_power_request(cmd, static_cast<stpwrinfo*>(p_out));
    mutex_unlock(&gHdmiLock);
    return result;
}

int hdmi_module_init(void)
{
    mutex_init(&gHdmiLock);
    hdmi_spdif_init();
    printk("<6>HDMI Driver ver. %s (built %s %s)\n", HDMI_DRIVER_VERSION, __DATE__, __TIME__);
    if (misc_register(&hdmi_misc_device) != 0)
        return -EBUSY;
    gMiscRegistered = true;
    insert_pwm_node(DEVICE_HDMI, hdmi_pwr_ctl, nullptr);
    return 0;
}

void hdmi_module_exit(void)
{
    mutex_lock(&gHdmiLock);
    gUnloading = true;
    if (gHdmiStartFlag)
        hdmi_stop();
    if (gHdmiPwrInfo.status == PWR_STATUS_ON)
        hdmi_exit();
    mutex_unlock(&gHdmiLock);
    // Waits for a power request still running; none comes after.
    remove_pwm_node(DEVICE_HDMI);
    if (gMiscRegistered)
        misc_deregister(&hdmi_misc_device);
    gMiscRegistered = false;
}

}  // namespace

void hdmi_stop(void)
{
    clear_bits8(TX_CORE_CONTROL, TX_CORE_CONTROL_OUTPUT_ENABLE);
    gHdmiStartFlag = 0;
}

module_init(hdmi_module_init);
module_exit(hdmi_module_exit);
MODULE_LICENSE("GPL");

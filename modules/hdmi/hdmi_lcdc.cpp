// kestrix: the LCD controller that feeds the transmitter.
#include "hdmi_driver.h"
#include "regs-hdmi.h"

namespace {

constexpr hdmi_lcdc LCDC0 = {LCDC0_BASE, PCLK_LCD0};
constexpr hdmi_lcdc LCDC1 = {LCDC1_BASE, PCLK_LCD1};

// A stopped controller finishes its frame before it reports idle; the wait
// is bounded, and the controller is reprogrammed whether or not it got there.
constexpr unsigned LCDC_IDLE_WAITS = 31;
constexpr unsigned long LCDC_IDLE_WAIT_MS = 1;

// Timing record flags and the LCTRL bit each one's bit 0 lands in.
struct lctrl_flag {
    u32 device_lcdc_timing_params::*field;
    u32 bit;
};

constexpr lctrl_flag LCTRL_FLAGS[] = {
    {&device_lcdc_timing_params::id, LCTRL_ID},   {&device_lcdc_timing_params::iv, LCTRL_IV},
    {&device_lcdc_timing_params::ih, LCTRL_IH},   {&device_lcdc_timing_params::ip, LCTRL_IP},
    {&device_lcdc_timing_params::dp, LCTRL_DP},   {&device_lcdc_timing_params::ni, LCTRL_NI},
    {&device_lcdc_timing_params::tv, LCTRL_TV},   {&device_lcdc_timing_params::tft, LCTRL_TFT},
    {&device_lcdc_timing_params::stn, LCTRL_STN},
};

bool is_lcdc1(hdmi_lcdc lcdc) { return lcdc.base == LCDC1_BASE; }

u32 reg(hdmi_lcdc lcdc, u32 offset) { return lcdc.base + offset; }

void set_interlaced_fetch(u32 addr, bool interlaced)
{
    u32 value = readl(addr);
    writel(interlaced ? value | LIxC_INTERLACE : value & ~LIxC_INTERLACE, addr);
}

// The source is changed only while the clock is off.
void set_pixel_clock(hdmi_lcdc lcdc)
{
    if (is_lcdc1(lcdc))
        clear_bits32(lcdc.pclk, PCLK_ENABLE);
    u32 value = readl(lcdc.pclk) & ~(PCLK_ENABLE | PCLK_SOURCE.mask() | PCLK_DIVIDER.mask());
    writel(value, lcdc.pclk);
    value |= PCLK_SOURCE_LCD;
    writel(value, lcdc.pclk);
    value |= PCLK_ENABLE;
    writel(value, lcdc.pclk);
}

void set_lctrl_flags(hdmi_lcdc lcdc, const device_lcdc_timing_params& timing)
{
    u32 value = readl(reg(lcdc, LCTRL)) & ~(LCTRL_FLAGS_MASK | LCTRL_FORMAT.mask());
    for (const lctrl_flag& flag : LCTRL_FLAGS)
        if (timing.*flag.field & 1)
            value |= flag.bit;
    writel(value | LCTRL_FORMAT_RGB, reg(lcdc, LCTRL));
}

// The record comes from the caller: each value is cut to its field, so that
// none spills into its neighbour.
void set_timing(hdmi_lcdc lcdc, const device_lcdc_timing_params& timing)
{
    writel(LHTIME1_LPW.put(timing.lpw) | LHTIME1_LPC.put(timing.lpc), reg(lcdc, LHTIME1));
    writel(LHTIME2_LSWC.put(timing.lswc) | LHTIME2_LEWC.put(timing.lewc), reg(lcdc, LHTIME2));
    writel(LVTIME1_FPW.put(timing.fpw) | LVTIME1_FLC.put(timing.flc), reg(lcdc, LVTIME1));
    writel(LVTIME2_FSWC.put(timing.fswc) | LVTIME2_FEWC.put(timing.fewc), reg(lcdc, LVTIME2));
    writel(LVTIME3_FPW2.put(timing.fpw2) | LVTIME3_FLC2.put(timing.flc2), reg(lcdc, LVTIME3));
    writel(LVTIME4_FSWC2.put(timing.fswc2) | LVTIME4_FEWC2.put(timing.fewc2), reg(lcdc, LVTIME4));
    u32 lvtime1 = readl(reg(lcdc, LVTIME1));
    writel(lvtime1 | LVTIME1_VDF.put(timing.vdf) | LVTIME1_VDB.put(timing.vdb), reg(lcdc, LVTIME1));
}

void set_display_size(hdmi_lcdc lcdc, const device_lcdc_timing_params& timing)
{
    // The counts as the controller holds them.
    u32 width = LHTIME1_LPC.cut(timing.lpc) + 1;
    // Only dp exactly 1 halves the width; LCTRL takes dp's bit 0 alone.
    if (timing.dp == 1)
        width >>= 1;
    u32 height = LVTIME1_FLC.cut(timing.flc) + 1;
    writel(LDS_HEIGHT.put(height) | LDS_WIDTH.put(width), reg(lcdc, LDS));
}

// Interlaced output (ni 0) needs the image layers fetched interlaced too.
void set_layer_fetch(hdmi_lcdc lcdc, const device_lcdc_timing_params& timing)
{
    bool interlaced = timing.ni == 0;
    set_interlaced_fetch(reg(lcdc, LI0C), interlaced);
    if (!is_lcdc1(lcdc))
        return;
    set_interlaced_fetch(reg(lcdc, LI1C), interlaced);
    set_interlaced_fetch(reg(lcdc, LI2C), interlaced);
}

void hdmi_set_lcdc_timing(const device_lcdc_timing_params& timing)
{
    hdmi_lcdc lcdc = hdmi_lcdc_select();
    int was_enabled = hdmi_lcdc_pause(lcdc);
    set_pixel_clock(lcdc);
    set_lctrl_flags(lcdc, timing);
    writel(LCLKDIV_VALUE, reg(lcdc, LCLKDIV));
    set_timing(lcdc, timing);
    set_display_size(lcdc, timing);
    set_layer_fetch(lcdc, timing);
    hdmi_lcdc_resume(lcdc, was_enabled);
}

}  // namespace

hdmi_lcdc hdmi_lcdc_select(void)
{
    return (readl(SOC_HDMI_CONTROL) & SOC_HDMI_CONTROL_LCDC1) ? LCDC1 : LCDC0;
}

int hdmi_lcdc_pause(hdmi_lcdc lcdc)
{
    u32 lctrl = readl(reg(lcdc, LCTRL));
    if ((lctrl & LCTRL_EN) == 0)
        return 0;
    writel(lctrl & ~LCTRL_EN, reg(lcdc, LCTRL));
    for (unsigned waits = 0; readl(reg(lcdc, LSTATUS)) & LSTATUS_BUSY;) {
        mdelay(LCDC_IDLE_WAIT_MS);
        // Someone else enabled the controller again: it will not go idle.
        if (readl(reg(lcdc, LCTRL)) & LCTRL_EN)
            break;
        if (++waits == LCDC_IDLE_WAITS)
            break;
    }
    return 1;
}

void hdmi_lcdc_resume(hdmi_lcdc lcdc, int was_enabled)
{
    if (was_enabled)
        set_bits32(reg(lcdc, LCTRL), LCTRL_EN);
}

void hdmi_lcdc_set_output_format(hdmi_lcdc lcdc, int ycbcr)
{
    u32 value = readl(reg(lcdc, LCTRL)) & ~(LCTRL_YCBCR | LCTRL_FORMAT.mask());
    value |= ycbcr ? LCTRL_YCBCR | LCTRL_FORMAT_YCBCR : LCTRL_FORMAT_RGB;
    writel(value, reg(lcdc, LCTRL));
}

int hdmi_lcdc_ioctl(unsigned int cmd, unsigned long arg)
{
    switch (cmd) {
    case HDMI_IOC_SET_LCDCTIMING: {
        device_lcdc_timing_params timing;
        if (!copy_in(&timing, arg))
            return -EFAULT;
        hdmi_set_lcdc_timing(timing);
        return 0;
    }
    default:
        return -EINVAL;
    }
}

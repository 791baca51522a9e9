// What the sources of kestrix share among themselves: the module globals,
// the setters that power-up and start call across files, the command
// handlers of each source, and the argument copies every handler uses.
//
// hdmi_ioctl finds a number in the command table and hands it to the
// handler of its family; each handler answers the commands of its family.
#pragma once

#include "audio.h"
#include "commands.h"
#include "hdmi.h"
#include "kernel.h"
#include "regs-hdmi.h"

// ---- hdmi.cpp: frame and power ----
extern stpwrinfo gHdmiPwrInfo;
void hdmi_stop(void);

// ---- hdmi_video.cpp: transmitter video path ----
extern HDMIVideoParameter gHdmiVideoParms;
extern u32 gPixelLimit;
extern u32 gHdmiStartFlag;

int hdmi_set_color_space(ColorSpace space);
int hdmi_set_color_depth(ColorDepth depth);
int hdmi_set_pixel_aspect_ratio(PixelAspectRatio ratio);
int hdmi_set_hdmimode(int mode);
void hdmi_avi_update_checksum(void);
void hdmi_aui_update_checksum(void);
int hdmi_video_ioctl(unsigned int cmd, unsigned long arg);

// ---- hdmi_lcdc.cpp: the LCD controller that feeds the transmitter ----
// One of the SoC's two LCD controllers and its pixel clock register.
struct hdmi_lcdc {
    u32 base;
    u32 pclk;
};

// The controller that feeds the transmitter, as SOC_HDMI_CONTROL says now.
hdmi_lcdc hdmi_lcdc_select(void);
// Stops a running controller and waits, bounded, for it to go idle; answers
// whether it was running, for hdmi_lcdc_resume.
int hdmi_lcdc_pause(hdmi_lcdc lcdc);
void hdmi_lcdc_resume(hdmi_lcdc lcdc, int was_enabled);
// YCbCr or RGB pixels out of the controller.
void hdmi_lcdc_set_output_format(hdmi_lcdc lcdc, int ycbcr);
int hdmi_lcdc_ioctl(unsigned int cmd, unsigned long arg);

// ---- hdmi_audio.cpp: audio path and the S/PDIF receiver ----
struct spdif_state {
    int state;
    int codingtype;  // SPDIFAudioCoding, or -1 while not set
};

extern HDMIAudioParameter gHDMIAudioParams;
extern spdif_state spdif_struct;

// The audio commands of family 'h'.
int hdmi_audio_ioctl(unsigned int cmd, unsigned long arg);
// Family 'a'.
int audio_ioctl(unsigned int cmd, unsigned long arg);
// The lock the S/PDIF handler shares with the set-up, initialised at load
// before the device or the interrupt exists.
void hdmi_spdif_init(void);
// The S/PDIF part of hdmi_handler, run when TX_IRQ_STATUS says the receiver
// is interrupting.
void hdmi_spdif_handler(void);

// ---- register read-modify-write (one read, one write) ----
inline void set_bits8(u32 addr, u8 bits) { writeb(static_cast<u8>(readb(addr) | bits), addr); }
inline void clear_bits8(u32 addr, u8 bits) { writeb(static_cast<u8>(readb(addr) & ~bits), addr); }
// Clears mask, then sets bits.
inline void update_bits8(u32 addr, u8 mask, u8 bits)
{
    writeb(static_cast<u8>((readb(addr) & ~mask) | bits), addr);
}
inline void set_bits32(u32 addr, u32 bits) { writel(readl(addr) | bits, addr); }
inline void clear_bits32(u32 addr, u32 bits) { writel(readl(addr) & ~bits, addr); }

// The low bytes of a register image into consecutive transmitter registers
// from first, least significant byte first.
inline void write_image(u32 first, u32 image, unsigned bytes)
{
    for (unsigned n = 0; n < bytes; ++n)
        writeb(image_byte(image, n), image_register(first, n));
}

// ---- argument copies ----
// Each copies exactly the size of the command's argument and reports
// whether it arrived whole.
template <typename T>
inline bool copy_in(T* value, unsigned long arg)
{
    return copy_from_user(value, reinterpret_cast<const void __user*>(arg), sizeof(T)) == 0;
}

template <typename T>
inline bool copy_out(unsigned long arg, const T& value)
{
    return copy_to_user(reinterpret_cast<void __user*>(arg), &value, sizeof(T)) == 0;
}

// A setter answers 1 when it accepted the value; the command answers 0 or
// -EFAULT.
inline int command_result(int accepted) { return accepted ? 0 : -EFAULT; }

// A setter's command: the value copied in whole, then handed to the setter
// (1 accepted, 0 rejected), then recorded only if the setter accepted it.
template <typename T, typename R>
inline int set_and_record(unsigned long arg, int (*setter)(T), R* record)
{
    T value;
    if (!copy_in(&value, arg))
        return -EFAULT;
    int result = command_result(setter(value));
    if (result == 0)
        *record = static_cast<R>(value);
    return result;
}

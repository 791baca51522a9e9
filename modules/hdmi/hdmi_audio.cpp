// kestrix: the audio path and the S/PDIF receiver.
#include "hdmi_driver.h"
#include "regs-hdmi.h"

HDMIAudioParameter gHDMIAudioParams;
spdif_state spdif_struct;

int hdmi_audio_ioctl(unsigned int cmd, unsigned long arg)
{
    (void)arg;
    switch (cmd) {
    default:
        return -ENOIOCTLCMD;
    }
}

int audio_ioctl(unsigned int cmd, unsigned long arg)
{
    (void)arg;
    switch (cmd) {
    default:
        return -EINVAL;
    }
}

void hdmi_spdif_handler(void) {}

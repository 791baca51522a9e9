// The user side of "/dev/hdmi": open and close, video programming with the
// per-format timing tables, output control and status, audio programming.
// Every operation answers 1 for success and 0 for failure (HDMIGetRunStatus
// answers the run state) and answers 0 without a command while the device is
// not open.
#pragma once

#include "modules/hdmi/audio.h"
#include "modules/hdmi/hdmi.h"

// ---- device access and video programming ----
int HDMIOpen(void);
int HDMIClose(void);
int HDMILcdcConfig(VideoFormat resolution);
int HDMISetHDMIMode(HDMIMode mode);
// The PHY for the format's pixel clock and the record's colour depth, then
// the wait for the PHY to report ready.
int HDMIPhyConfig(const HDMIVideoParameter* param);
int HDMIDefaultPhyConfig(void);
// LCD controller, transmitter, pixel limit and PHY for the record's format;
// sends neither the HDMI mode nor the colorimetry. Null answers 0.
int HDMISetVideoMode(const HDMIVideoParameter* param);
// HDMISetVideoMode for an LCD controller that already runs with the timing
// of the record's format, as HDMILcdcConfig sent it (the controller keeps it
// until the next HDMI_IOC_SET_LCDCTIMING): the same sequence without pausing
// and reprogramming the controller. The four interlaced formats prepared
// with a progressive one take the whole sequence.
int HDMISetVideoModeKeepingLcdc(const HDMIVideoParameter* param);
int HDMISetPixelLimit(PixelLimit limit);

// ---- output control and status ----
// Stops the output, then starts it with the settings programmed so far.
int HDMIStart(void);
int HDMIStop(void);
int HDMISetBlueScreen(unsigned char enable);
int HDMISetAVMute(unsigned char enable);
// 0 powers the transmitter down, any other value up.
int HDMISetPowerControl(int value);
int HDMIGetVideoMode(HDMIVideoParameter* out);
int HDMIGetPixelLimit(PixelLimit* out);
// PWR_STATUS_OFF or PWR_STATUS_ON; out is left alone on failure.
int HDMIGetPowerStatus(int* out);
// 1 while the output is started; 0 when stopped, closed or on failure.
int HDMIGetRunStatus(void);

// ---- audio programming ----
int HDMISetAudioMode(const HDMIAudioParameter* audio);
// A CEA-861 speaker allocation code (Audio InfoFrame data byte 4).
int HDMISetSpeakerAllocation(int code);
// Non-zero mutes the audio, 0 unmutes it.
int HDMISetAudioMute(unsigned char mute);
int HDMIGetSpeakerAllocation(int* out);
// Fills what the device reports for its input port; channelNum and
// sampleFreq end with what the packets and InfoFrame were set to.
int HDMIGetAudioMode(HDMIAudioParameter* audio);

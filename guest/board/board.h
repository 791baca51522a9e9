/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The emulated board's devices besides the transmitter: each part is set up
 * and torn down by board.c, in that order and the reverse.
 */
#ifndef HDMI_BOARD_H
#define HDMI_BOARD_H

#include <linux/debugfs.h>
#include <linux/types.h>

#include "compat.h"

int hotplug_init(bool plugged, struct dentry *debug_dir);
void hotplug_exit(void);
/* Plugs or unplugs the sink; every /dev/hpd descriptor sees a change. */
void hotplug_set_cable(bool plugged);

int ddc_init(const char *edid_name);
void ddc_exit(void);
/* A copy of the sink's EDID memory as loaded (kfree it), NULL without memory. */
u8 *ddc_copy_edid(size_t *size);
/* The sink's memory becomes BYTES (kmalloc'ed, taken over), found unread. */
void ddc_replace_edid(u8 *bytes, size_t size);

void display_init(struct dentry *debug_dir);

int phy_init(struct dentry *debug_dir);
void phy_exit(void);

#endif

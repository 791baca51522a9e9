// SPDX-License-Identifier: GPL-2.0
/*
 * A change of display behind the cable: debugfs hdmi_board/edid reads the
 * sink's EDID memory as loaded (the bytes, as many as the display has), and
 * takes a new display's EDID: the bytes written in one opening of the file,
 * at most E-DDC's 128 segments of 256, become the sink's when the file is
 * closed. As a display signals a changed EDID (HDMI: the hot-plug line low
 * for at least 100 ms), the cable drops, the DDC bus gets the new memory
 * (unread, the segment pointer at 0), and after 100 ms the cable is raised:
 * the new display is plugged in, whether the cable was before or not. The
 * close returns once the cable is up again; an opening that wrote nothing
 * changes nothing.
 */
#include <linux/delay.h>
#include <linux/fs.h>
#include <linux/mutex.h>
#include <linux/slab.h>
#include <linux/uaccess.h>

#include "board.h"

#define EDID_MAX_SIZE (128 * 256)
/* HDMI's shortest hot-plug pulse that tells a source the EDID changed. */
#define CHANGE_LOW_MS 100

/* What one opening for writing has written so far. */
struct new_edid {
	u8 *bytes;
	size_t size;
};

static DEFINE_MUTEX(change_lock);	/* one change of display at a time */

static int edid_open(struct inode *inode, struct file *filp)
{
	filp->private_data = NULL;
	if (!(filp->f_mode & FMODE_WRITE))
		return 0;
	filp->private_data = kzalloc(sizeof(struct new_edid), GFP_KERNEL);
	return filp->private_data ? 0 : -ENOMEM;
}

static ssize_t edid_read(struct file *filp, char __user *buf, size_t count,
			 loff_t *ppos)
{
	size_t size;
	u8 *bytes = ddc_copy_edid(&size);
	ssize_t result;

	if (!bytes)
		return -ENOMEM;
	result = simple_read_from_buffer(buf, count, ppos, bytes, size);
	kfree(bytes);
	return result;
}

/*
 * The bytes are kept in memory the DDC bus takes over as it is, so that the
 * change at close cannot fail.
 */
static ssize_t edid_write(struct file *filp, const char __user *buf,
			  size_t count, loff_t *ppos)
{
	struct new_edid *edid = filp->private_data;
	u8 *bytes;

	if (count == 0)
		return 0;
	if (count > EDID_MAX_SIZE - edid->size)
		return -EFBIG;
	bytes = krealloc(edid->bytes, edid->size + count, GFP_KERNEL);
	if (!bytes)
		return -ENOMEM;
	edid->bytes = bytes;
	if (copy_from_user(bytes + edid->size, buf, count))
		return -EFAULT;
	edid->size += count;
	return count;
}

static int edid_release(struct inode *inode, struct file *filp)
{
	struct new_edid *edid = filp->private_data;

	if (!edid)
		return 0;
	if (edid->size) {
		mutex_lock(&change_lock);
		hotplug_set_cable(false);
		ddc_replace_edid(edid->bytes, edid->size);
		msleep(CHANGE_LOW_MS);
		hotplug_set_cable(true);
		mutex_unlock(&change_lock);
	} else {
		kfree(edid->bytes);
	}
	kfree(edid);
	return 0;
}

static const struct file_operations edid_fops = {
	.owner = THIS_MODULE,
	.open = edid_open,
	.read = edid_read,
	.write = edid_write,
	.release = edid_release,
};

void display_init(struct dentry *debug_dir)
{
	debugfs_create_file("edid", 0600, debug_dir, NULL, &edid_fops);
}

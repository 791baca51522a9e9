// SPDX-License-Identifier: GPL-2.0
/*
 * The DDC bus inside the cable, "/dev/i2c-ddc": the sink's EDID memory at
 * 7-bit address 0x50 and the E-DDC segment pointer at 0x30, reached i2c-dev
 * style (select the slave, then one transfer per read or write). Besides
 * I2C_SLAVE the platform has two DDC requests, which select a slave and keep
 * the segment in force. The EDID comes from a firmware file.
 *
 * Simplified: the memory is the sink's EDID followed by 0xFF, read-only (a
 * write to 0x50 sets the offset and its payload is dropped); a transfer ends
 * with a stop condition, which is modelled by the segment falling back to 0
 * after every data read and on a plain I2C_SLAVE to 0x50. The offset wraps
 * inside its segment. Nothing else answers on the bus. A change of
 * display (display.c) replaces the memory.
 */
#include <linux/firmware.h>
#include <linux/fs.h>
#include <linux/i2c-dev.h>
#include <linux/miscdevice.h>
#include <linux/mutex.h>
#include <linux/slab.h>
#include <linux/uaccess.h>

#include "board.h"

#define DDC_EDID_ADDRESS 0x50
#define DDC_SEGMENT_ADDRESS 0x30
#define DDC_SEGMENT_SIZE 256

/* The platform's DDC requests: I2C_SLAVE that keeps the segment. */
#define I2C_DDC_SELECT 0x0730
#define I2C_DDC_SELECT_DATA 0x0731

/* i2c-dev hands no more than this to the adapter in one transfer. */
#define DDC_MAX_TRANSFER 8192

static DEFINE_MUTEX(bus_lock);	/* the segment and the offset */
static u8 *edid;
static size_t edid_size;
static u8 segment;
static u8 offset;

static int ddc_open(struct inode *inode, struct file *filp)
{
	/* No slave selected yet. */
	filp->private_data = (void *)-1L;
	return 0;
}

static long selected_address(struct file *filp)
{
	return (long)filp->private_data;
}

static long ddc_ioctl(struct file *filp, unsigned int cmd, unsigned long arg)
{
	if (cmd != I2C_SLAVE && cmd != I2C_DDC_SELECT &&
	    cmd != I2C_DDC_SELECT_DATA)
		return -ENOTTY;
	if (arg > 0x7F)
		return -EINVAL;
	filp->private_data = (void *)arg;
	mutex_lock(&bus_lock);
	if (arg == DDC_EDID_ADDRESS && cmd == I2C_SLAVE)
		segment = 0;
	mutex_unlock(&bus_lock);
	return 0;
}

static ssize_t ddc_write(struct file *filp, const char __user *buf,
			 size_t count, loff_t *ppos)
{
	long address = selected_address(filp);
	u8 first;

	count = min_t(size_t, count, DDC_MAX_TRANSFER);
	if (address != DDC_SEGMENT_ADDRESS && address != DDC_EDID_ADDRESS)
		return -ENXIO;
	if (count == 0)
		return 0;
	if (get_user(first, buf))
		return -EFAULT;
	mutex_lock(&bus_lock);
	if (address == DDC_SEGMENT_ADDRESS)
		segment = first;
	else
		offset = first;
	mutex_unlock(&bus_lock);
	return count;
}

static ssize_t ddc_read(struct file *filp, char __user *buf, size_t count,
			loff_t *ppos)
{
	size_t base, at, i;
	u8 *bytes;
	ssize_t result = count;

	if (selected_address(filp) != DDC_EDID_ADDRESS)
		return -ENXIO;
	count = min_t(size_t, count, DDC_MAX_TRANSFER);
	bytes = kmalloc(count, GFP_KERNEL);
	if (!bytes)
		return -ENOMEM;
	mutex_lock(&bus_lock);
	base = (size_t)segment * DDC_SEGMENT_SIZE;
	for (i = 0; i < count; i++) {
		at = base + (u8)(offset + i);
		bytes[i] = at < edid_size ? edid[at] : 0xFF;
	}
	offset += count;
	segment = 0;
	mutex_unlock(&bus_lock);
	if (copy_to_user(buf, bytes, count))
		result = -EFAULT;
	else
		result = count;
	kfree(bytes);
	return result;
}

static const struct file_operations ddc_fops = {
	.owner = THIS_MODULE,
	.open = ddc_open,
	.unlocked_ioctl = ddc_ioctl,
	.read = ddc_read,
	.write = ddc_write,
	.llseek = noop_llseek,
};

static struct miscdevice ddc_device = {
	.minor = MISC_DYNAMIC_MINOR,
	.name = "i2c-ddc",
	.fops = &ddc_fops,
};

int ddc_init(const char *edid_name)
{
	const struct firmware *fw;
	int err;

	err = misc_register(&ddc_device);
	if (err)
		return err;
	err = request_firmware(&fw, edid_name, ddc_device.this_device);
	if (err)
		goto err_misc;
	edid = kmemdup(fw->data, fw->size, GFP_KERNEL);
	edid_size = fw->size;
	release_firmware(fw);
	if (!edid) {
		err = -ENOMEM;
		goto err_misc;
	}
	return 0;

err_misc:
	misc_deregister(&ddc_device);
	return err;
}

u8 *ddc_copy_edid(size_t *size)
{
	u8 *copy;

	mutex_lock(&bus_lock);
	*size = edid_size;
	copy = kmemdup(edid, edid_size, GFP_KERNEL);
	mutex_unlock(&bus_lock);
	return copy;
}

void ddc_replace_edid(u8 *bytes, size_t size)
{
	u8 *old;

	mutex_lock(&bus_lock);
	old = edid;
	edid = bytes;
	edid_size = size;
	segment = 0;
	offset = 0;
	mutex_unlock(&bus_lock);
	kfree(old);
}

void ddc_exit(void)
{
	misc_deregister(&ddc_device);
	kfree(edid);
}

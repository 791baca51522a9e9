// SPDX-License-Identifier: GPL-2.0
/*
 * The hot-plug detect line, "/dev/hpd": a read of 4 bytes gives the cable's
 * state (1 plugged, 0 not), and a descriptor polls readable while a change
 * it has not read yet waits. debugfs hdmi_board/cable reads the state and
 * takes 0 or 1 to unplug or plug the sink.
 *
 * Simplified: the line changes at once (no debounce); a fresh descriptor
 * has nothing waiting; a read of fewer than 4 bytes fails with EINVAL.
 */
#include <linux/fs.h>
#include <linux/miscdevice.h>
#include <linux/poll.h>
#include <linux/slab.h>
#include <linux/uaccess.h>

#include "board.h"

struct hotplug_file {
	struct list_head node;
	bool change_waiting;
};

static DEFINE_SPINLOCK(line_lock);	/* the state and every file's mark */
static bool line_plugged;
static LIST_HEAD(line_files);
static DECLARE_WAIT_QUEUE_HEAD(line_wait);

void hotplug_set_cable(bool plugged)
{
	struct hotplug_file *file;

	spin_lock(&line_lock);
	if (plugged != line_plugged) {
		line_plugged = plugged;
		list_for_each_entry(file, &line_files, node)
			file->change_waiting = true;
	}
	spin_unlock(&line_lock);
	wake_up_interruptible(&line_wait);
}

static int hpd_open(struct inode *inode, struct file *filp)
{
	struct hotplug_file *file = kzalloc(sizeof(*file), GFP_KERNEL);

	if (!file)
		return -ENOMEM;
	spin_lock(&line_lock);
	list_add(&file->node, &line_files);
	spin_unlock(&line_lock);
	filp->private_data = file;
	return 0;
}

static int hpd_release(struct inode *inode, struct file *filp)
{
	struct hotplug_file *file = filp->private_data;

	spin_lock(&line_lock);
	list_del(&file->node);
	spin_unlock(&line_lock);
	kfree(file);
	return 0;
}

static ssize_t hpd_read(struct file *filp, char __user *buf, size_t count,
			loff_t *ppos)
{
	struct hotplug_file *file = filp->private_data;
	s32 state;

	if (count < sizeof(state))
		return -EINVAL;
	spin_lock(&line_lock);
	state = line_plugged;
	spin_unlock(&line_lock);
	/* A state the caller never received leaves its change waiting. */
	if (copy_to_user(buf, &state, sizeof(state)))
		return -EFAULT;
	spin_lock(&line_lock);
	if (line_plugged == state)
		file->change_waiting = false;
	spin_unlock(&line_lock);
	return sizeof(state);
}

static __poll_t hpd_poll(struct file *filp, poll_table *wait)
{
	struct hotplug_file *file = filp->private_data;
	__poll_t mask = 0;

	poll_wait(filp, &line_wait, wait);
	spin_lock(&line_lock);
	if (file->change_waiting)
		mask = EPOLLIN | EPOLLRDNORM;
	spin_unlock(&line_lock);
	return mask;
}

static const struct file_operations hpd_fops = {
	.owner = THIS_MODULE,
	.open = hpd_open,
	.release = hpd_release,
	.read = hpd_read,
	.poll = hpd_poll,
	.llseek = noop_llseek,
};

static struct miscdevice hpd_device = {
	.minor = MISC_DYNAMIC_MINOR,
	.name = "hpd",
	.fops = &hpd_fops,
};

static ssize_t cable_read(struct file *filp, char __user *buf, size_t count,
			  loff_t *ppos)
{
	char text[3];

	spin_lock(&line_lock);
	text[0] = line_plugged ? '1' : '0';
	spin_unlock(&line_lock);
	text[1] = '\n';
	text[2] = '\0';
	return simple_read_from_buffer(buf, count, ppos, text, 2);
}

static ssize_t cable_write(struct file *filp, const char __user *buf,
			   size_t count, loff_t *ppos)
{
	bool plugged;
	int err = kstrtobool_from_user(buf, count, &plugged);

	if (err)
		return err;
	hotplug_set_cable(plugged);
	return count;
}

static const struct file_operations cable_fops = {
	.owner = THIS_MODULE,
	.read = cable_read,
	.write = cable_write,
};

int hotplug_init(bool plugged, struct dentry *debug_dir)
{
	line_plugged = plugged;
	debugfs_create_file("cable", 0600, debug_dir, NULL, &cable_fops);
	return misc_register(&hpd_device);
}

void hotplug_exit(void)
{
	misc_deregister(&hpd_device);
}

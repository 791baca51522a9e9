// SPDX-License-Identifier: GPL-2.0
/*
 * The kernel services of kernel.h over a real kernel's interfaces, each
 * under the link name kernel.h gives it in this build (kestrix_NAME), and
 * the module's entry points. Of the driver's files only this one and the
 * board files include the kernel's headers.
 */
#include <linux/delay.h>
#include <linux/fs.h>
#include <linux/interrupt.h>
#include <linux/kernel.h>
#include <linux/miscdevice.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/ratelimit.h>
#include <linux/spinlock.h>
#include <linux/uaccess.h>

#include "kernel_records.h"
#include "kestrix_board.h"

KESTRIX_FILE_OPERATIONS(kestrix_fops);
KESTRIX_MISCDEVICE(kestrix_miscdevice, kestrix_fops);

typedef int (*kestrix_irq_handler)(int irq, void *dev_id);

/* ---- user memory ---- */

unsigned long kestrix_copy_from_user(void *to, const void __user *from,
				     unsigned long n)
{
	return copy_from_user(to, from, n);
}

unsigned long kestrix_copy_to_user(void __user *to, const void *from,
				   unsigned long n)
{
	return copy_to_user(to, from, n);
}

/* ---- kernel log ---- */

/* The longest message the driver writes, its level included. */
#define MESSAGE_MAX 256

/*
 * The driver writes a level as 2.6.28 reads it, "<6>" at the start of the
 * message; a kernel that marks levels with KERN_SOH is given it so.
 */
#ifdef KERN_SOH
static int log_at_level(int level, const char *fmt, ...)
{
	va_list args;
	int written;

	va_start(args, fmt);
	written = vprintk_emit(0, level, NULL, fmt, args);
	va_end(args);
	return written;
}
#endif

int kestrix_printk(const char *fmt, ...)
{
	va_list args;
#ifdef KERN_SOH
	char text[MESSAGE_MAX];

	va_start(args, fmt);
	vscnprintf(text, sizeof(text), fmt, args);
	va_end(args);
	if (text[0] == '<' && text[1] >= '0' && text[1] <= '7' && text[2] == '>')
		return log_at_level(text[1] - '0', "%s", text + 3);
	return log_at_level(LOGLEVEL_DEFAULT, "%s", text);
#else
	int written;

	va_start(args, fmt);
	written = vprintk(fmt, args);
	va_end(args);
	return written;
#endif
}

/*
 * The driver's messages have a rate limit of their own, with the defaults of
 * the kernel's printk_ratelimit(), so that they and the rest of the kernel's
 * messages do not use up each other's burst.
 */
static DEFINE_RATELIMIT_STATE(kestrix_ratelimit_state, DEFAULT_RATELIMIT_INTERVAL,
			      DEFAULT_RATELIMIT_BURST);

int kestrix_printk_ratelimit(void)
{
	return __ratelimit(&kestrix_ratelimit_state);
}

/* ---- locks ---- */

/*
 * The driver keeps each lock in storage of its own, aligned to 8, of the
 * size Kbuild measured for this kernel (kernel.h), which the kernel's
 * record must fit.
 */
#include "kestrix_lock_size.h"

struct kestrix_lock {
	unsigned char opaque[KESTRIX_LOCK_SIZE];
} __aligned(8);

_Static_assert(sizeof(struct mutex) <= sizeof(struct kestrix_lock) &&
	       __alignof__(struct mutex) <= __alignof__(struct kestrix_lock),
	       "a mutex fits the driver's lock storage");
_Static_assert(sizeof(spinlock_t) <= sizeof(struct kestrix_lock) &&
	       __alignof__(spinlock_t) <= __alignof__(struct kestrix_lock),
	       "a spinlock fits the driver's lock storage");

void kestrix_mutex_init(struct kestrix_lock *lock)
{
	mutex_init((struct mutex *)lock);
}

void kestrix_mutex_lock(struct kestrix_lock *lock)
{
	mutex_lock((struct mutex *)lock);
}

void kestrix_mutex_unlock(struct kestrix_lock *lock)
{
	mutex_unlock((struct mutex *)lock);
}

void kestrix_spin_lock_init(struct kestrix_lock *lock)
{
	spin_lock_init((spinlock_t *)lock);
}

void kestrix_spin_lock_irqsave(struct kestrix_lock *lock, unsigned long *flags)
{
	unsigned long saved;

	spin_lock_irqsave((spinlock_t *)lock, saved);
	*flags = saved;
}

void kestrix_spin_unlock_irqrestore(struct kestrix_lock *lock,
				    unsigned long flags)
{
	spin_unlock_irqrestore((spinlock_t *)lock, flags);
}

/* ---- delays ---- */

void kestrix_msleep(unsigned int msecs)
{
	msleep(msecs);
}

void kestrix_mdelay(unsigned long msecs)
{
	mdelay(msecs);
}

void kestrix_busy_wait(unsigned int rounds)
{
	volatile unsigned int count = 0;

	while (count < rounds)
		count = count + 1;
}

/* ---- the misc device ---- */

/*
 * The driver's operations behind a file-operations table of the kernel's.
 * They stay set once registered: an open file may outlive the device's
 * registration, never the module.
 */
static const struct kestrix_fops *driver_fops;
static struct miscdevice misc;
static bool misc_registered;

static ssize_t kestrix_read(struct file *filp, char __user *buf, size_t count,
			    loff_t *ppos)
{
	return driver_fops->read(filp, buf, count, ppos);
}

static ssize_t kestrix_write(struct file *filp, const char __user *buf,
			     size_t count, loff_t *ppos)
{
	return driver_fops->write(filp, buf, count, ppos);
}

#ifndef KESTRIX_LEGACY_IOCTL
/*
 * The legacy entry ran under the kernel-wide lock; without it the device's
 * commands take one lock of their own, so that they run one at a time.
 */
static DEFINE_MUTEX(ioctl_lock);

static long kestrix_unlocked_ioctl(struct file *filp, unsigned int cmd,
				   unsigned long arg)
{
	long result;

	mutex_lock(&ioctl_lock);
	result = driver_fops->ioctl(file_inode(filp), filp, cmd, arg);
	mutex_unlock(&ioctl_lock);
	return result;
}
#else
static int kestrix_ioctl(struct inode *inode, struct file *filp,
			 unsigned int cmd, unsigned long arg)
{
	return driver_fops->ioctl(inode, filp, cmd, arg);
}
#endif

static int kestrix_open(struct inode *inode, struct file *filp)
{
	return driver_fops->open(inode, filp);
}

static int kestrix_release(struct inode *inode, struct file *filp)
{
	return driver_fops->release(inode, filp);
}

static const struct file_operations kestrix_file_operations = {
	.owner = THIS_MODULE,
	.read = kestrix_read,
	.write = kestrix_write,
#ifdef KESTRIX_LEGACY_IOCTL
	.ioctl = kestrix_ioctl,
#else
	.unlocked_ioctl = kestrix_unlocked_ioctl,
#endif
	.open = kestrix_open,
	.release = kestrix_release,
};

int kestrix_misc_register(struct kestrix_miscdevice *device)
{
	int err;

	if (misc_registered)
		return -EBUSY;
	driver_fops = device->fops;
	misc.minor = device->minor;
	misc.name = device->name;
	misc.fops = &kestrix_file_operations;
	err = misc_register(&misc);
	if (err)
		return err;
	misc_registered = true;
	return 0;
}

int kestrix_misc_deregister(struct kestrix_miscdevice *device)
{
	if (!misc_registered || device->fops != driver_fops)
		return -EINVAL;
	misc_deregister(&misc);
	misc_registered = false;
	return 0;
}

/* ---- interrupts ---- */

/*
 * The driver's one interrupt: its handler is called with the SoC's number
 * and its own cookie, from the Linux interrupt the board file gives.
 */
static struct {
	unsigned int soc_irq;
	kestrix_irq_handler handler;
	void *dev_id;
} irq_slot;

static irqreturn_t kestrix_interrupt(int irq, void *slot)
{
	return irq_slot.handler(irq_slot.soc_irq, irq_slot.dev_id) ?
		IRQ_HANDLED : IRQ_NONE;
}

int kestrix_request_irq(unsigned int irq, kestrix_irq_handler handler,
			unsigned long flags, const char *name, void *dev_id)
{
	int err;

	if (irq_slot.handler)
		return -EBUSY;
	irq_slot.soc_irq = irq;
	irq_slot.handler = handler;
	irq_slot.dev_id = dev_id;
	/* kernel.h's IRQF_SHARED is the kernel's. */
	err = request_irq(kestrix_board_irq(irq), kestrix_interrupt, flags,
			  name, &irq_slot);
	if (err)
		irq_slot.handler = NULL;
	return err;
}

void kestrix_free_irq(unsigned int irq, void *dev_id)
{
	if (WARN_ON(!irq_slot.handler || irq != irq_slot.soc_irq ||
		    dev_id != irq_slot.dev_id))
		return;
	free_irq(kestrix_board_irq(irq), &irq_slot);
	irq_slot.handler = NULL;
}

/* ---- module entry points ---- */

static int __init kestrix_init(void)
{
	int err;

	err = kestrix_board_init();
	if (err)
		return err;
	err = kestrix_driver_init();
	if (err)
		goto err_board;
	kestrix_board_start();
	return 0;

err_board:
	kestrix_board_exit();
	return err;
}

static void __exit kestrix_exit(void)
{
	kestrix_driver_exit();
	kestrix_board_exit();
}

module_init(kestrix_init);
module_exit(kestrix_exit);
MODULE_DESCRIPTION("HDMI transmitter and LCD controller feed, /dev/hdmi");

// SPDX-License-Identifier: GPL-2.0
/*
 * The room the kernel's lock records take in the configuration the module
 * is built for, as the kernel's asm-offsets gives its own: compiled to
 * assembly only, each value a "->NAME VALUE" marker that Kbuild turns into
 * kestrix_lock_size.h: the larger of struct mutex and spinlock_t, rounded
 * up to the storage's alignment. Lock debugging makes the records larger
 * (struct mutex is 72 bytes on ARM 6.1 with lock validation).
 */
#include <linux/kernel.h>
#include <linux/mutex.h>
#include <linux/spinlock.h>

#define MARKER(name, value) \
	asm volatile("\n.ascii \"->" #name " %0\"" : : "i" (value))
#define LARGER(a, b) ((a) > (b) ? (a) : (b))

void kestrix_lock_size(void);

void kestrix_lock_size(void)
{
	MARKER(KESTRIX_LOCK_SIZE,
	       ALIGN(LARGER(sizeof(struct mutex), sizeof(spinlock_t)), 8));
}

/* SPDX-License-Identifier: GPL-2.0 */
/*
 * What kestrix_glue.c asks of the board file the module is built with
 * (Kbuild's KESTRIX_BOARD): the board's part of loading and unloading, and
 * the Linux interrupt that carries one of the SoC's interrupt numbers. The
 * board file also defines the register accessors of kernel.h.
 */
#ifndef KESTRIX_BOARD_H
#define KESTRIX_BOARD_H

/*
 * The driver's own entry points: kernel.h's module_init and module_exit
 * define them in this build, and the glue calls them around the board's.
 */
int kestrix_driver_init(void);
void kestrix_driver_exit(void);

/* Before the driver's init; an error fails the load. */
int kestrix_board_init(void);
/* After the driver's init succeeded. */
void kestrix_board_start(void);
/* After the driver's exit, or when its init failed. */
void kestrix_board_exit(void);

unsigned int kestrix_board_irq(unsigned int soc_irq);

#endif

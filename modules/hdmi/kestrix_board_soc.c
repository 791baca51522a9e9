// SPDX-License-Identifier: GPL-2.0
/*
 * kestrix's board on the SoC itself: the registers at their fixed kernel
 * addresses, mapped by the board's kernel, and the SoC's own interrupt
 * numbers. The board's kernel provides the board support (power manager,
 * GPIO expander, audio clocks) under kernel.h's names.
 */
#include <linux/io.h>
#include <linux/types.h>

#include "kestrix_board.h"

static void __iomem *register_address(u32 addr)
{
	return (void __iomem *)(unsigned long)addr;
}

u8 kestrix_readb(u32 addr)
{
	return readb(register_address(addr));
}

void kestrix_writeb(u8 value, u32 addr)
{
	writeb(value, register_address(addr));
}

u32 kestrix_readl(u32 addr)
{
	return readl(register_address(addr));
}

void kestrix_writel(u32 value, u32 addr)
{
	writel(value, register_address(addr));
}

unsigned int kestrix_board_irq(unsigned int soc_irq)
{
	return soc_irq;
}

int kestrix_board_init(void)
{
	return 0;
}

void kestrix_board_start(void)
{
}

void kestrix_board_exit(void)
{
}

// Whether the program is built for an x86 processor, 32-bit or 64-bit: the
// one place that asks.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define TEXTCONV_X86 1
#else
#define TEXTCONV_X86 0
#endif

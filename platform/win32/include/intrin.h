// The processor identification instruction. On x86-64 the instruction runs;
// elsewhere leaf 0 and the extended leaves up to 0x80000004 are made from the
// vendor and model name in /proc/cpuinfo, and every other leaf reads as zero.
// The host's facts ([Cpu] in <host root>/facts.ini, see win32/host_facts.h)
// may replace the vendor, the brand text and the highest extended leaf; they
// are read on every call, so a record built during static initialisation
// sees them too.
#pragma once

// cpuInfo receives EAX, EBX, ECX and EDX of `functionId` (sub-leaf 0).
void __cpuid(int cpuInfo[4], int functionId);
// The same with ECX = `subFunctionId`.
void __cpuidex(int cpuInfo[4], int functionId, int subFunctionId);

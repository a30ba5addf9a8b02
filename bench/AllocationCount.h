#pragma once
// The heap allocations the benchmark program has made so far: every
// operator new of the process is counted (the replacements live in one
// benchmark source), so a frame's allocations are the difference of two
// readings.
unsigned long long benchAllocationCount();

#pragma once
// Which processor a test program believes it runs on, for the known case
// where the emulated 32-bit program cannot draw what the real one would.
//
// qemu-i386's default processor model ("max") names itself AuthenticAMD,
// family 6, model 6 (an Athlon of 1999) and offers AVX2. The software GL
// driver compiles its shaders for the processor it is shown: an Athlon XP
// with AVX2 switched on as well. Run by the emulator, that 32-bit AVX2 code
// goes wrong: a vertex shader that samples a texture at coordinates varying
// per vertex fetches texels at offsets far outside the texture and the
// program dies inside the driver's compiled code. The same program draws
// correctly once the emulated processor has no AVX2 (QEMU_CPU=max,-avx2),
// and the 64-bit driver with AVX2 draws correctly natively and under
// qemu-x86_64. With the model named GenuineIntel instead the driver tunes
// for another processor and other 32-bit drawings go wrong (repeating
// textures blend the wrong neighbour), so the fault follows the emulated
// 32-bit AVX2 path, not one shader. No real processor reports an Athlon
// family with AVX2, so a test that skips on it skips nowhere else.
#include <cstring>
#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace KestraneTest {

// True when the processor reports itself as an AMD of base family 6 that
// offers AVX2: the emulator's made-up identity described above.
inline bool emulatedAthlonWithAvx2() {
#if defined(__i386__) || defined(__x86_64__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) < 7 || !__get_cpuid(0, &a, &b, &c, &d))
        return false;
    char vendor[13];
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    vendor[12] = 0;
    if (std::strcmp(vendor, "AuthenticAMD") != 0 || !__get_cpuid(1, &a, &b, &c, &d))
        return false;
    // The base family; every AMD processor with AVX2 reports 15 here and
    // the rest in the extended family.
    if (((a >> 8) & 0xf) != 6)
        return false;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & (1u << 5)) != 0;
#else
    return false;
#endif
}

} // namespace KestraneTest

/*
 * Builds each interlocked function on one sequentially consistent compiler builtin, so other
 * threads never see a half-done change.
 */
#include "shell/Win32Kernel.h"

LONG InterlockedIncrement(volatile LONG* value) {
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(volatile LONG* value) {
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchangeAdd(volatile LONG* value, LONG addend) {
    // Wrap like the hardware: add as unsigned, so overflow is defined.
    auto* bits = reinterpret_cast<volatile uint32_t*>(value);
    // Adding 1 to 0x7FFFFFFF stores 0x80000000 and returns 0x7FFFFFFF.
    return static_cast<LONG>(__atomic_fetch_add(bits, static_cast<uint32_t>(addend), __ATOMIC_SEQ_CST));
}

LONG InterlockedExchange(volatile LONG* value, LONG newValue) {
    return __atomic_exchange_n(value, newValue, __ATOMIC_SEQ_CST);
}

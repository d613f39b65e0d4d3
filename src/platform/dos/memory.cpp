// The two library functions that the compiler calls for block copies and clears. The string
// instructions use ES:DI; ES equals DS throughout the program, and the direction flag is clear.
#include <stddef.h>

extern "C" void* memset(void* dest, int value, size_t count) {
  void* d = dest;
  asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
  return dest;
}

extern "C" void* memcpy(void* dest, const void* src, size_t count) {
  void* d = dest;
  asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(count) : : "memory");
  return dest;
}

#pragma once

// Defines TOVRIN_ADDRESS_SANITIZER in a build with the address sanitizer: GCC names it with a
// macro, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define TOVRIN_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVRIN_ADDRESS_SANITIZER
#endif
#endif

#pragma once

// What the POSIX layer's file calls (posix.cpp) ask of its identities (posix_identity.cpp).

#include "platform.hpp"

namespace bitloom::platform {

// Whether two open descriptors are of one file, by the identity of each.
Sameness compare_open(int first, int second);

} // namespace bitloom::platform

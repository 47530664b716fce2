/*
 * Defines the one shared State and an in-place upper-casing of NUL-terminated strings.
 */
#include "state/state.h"

namespace tizzy {

State g;

void upcase(char* s) {
    for (; *s; ++s)
        if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
}

}  // namespace tizzy

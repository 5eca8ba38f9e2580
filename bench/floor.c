// SPDX-License-Identifier: MIT
/* The least a process can do to write the same 8 bytes: the floor the
 * shipped program is measured against. */
#include <unistd.h>

int main(void)
{
    static const char first[] = "3 4\n";
    static const char second[] = "4 3\n";
    if (write(STDOUT_FILENO, first, 4) != 4 || write(STDOUT_FILENO, second, 4) != 4) {
        return 1;
    }
    return 0;
}

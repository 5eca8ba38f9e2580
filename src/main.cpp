// SPDX-License-Identifier: MIT
#include "exchange_values.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

namespace {

// A failed line is remembered with the errno behind it (0 when the library
// gave none). Only the first cause is kept, since later failures on the
// same descriptor just echo it. The stream is cleared so the next line is
// still attempted.
void note_write_failure(std::ostream& out, std::optional<int>& failure)
{
    if (out) {
        return;
    }
    if (!failure) {
        failure = errno;
    }
    out.clear();
}

void report_write_failure(int error)
{
    // Built whole so the diagnostic leaves in a single write.
    std::string message = "exchange-demo: write error";
    if (error != 0) {
        message += ": ";
        message += std::strerror(error);
    }
    message += '\n';
    std::cerr << message;
}

} // namespace

int main()
{
    std::int32_t x = 3;
    std::int32_t y = 4;
    std::optional<int> write_failure;

    errno = 0;
    std::cout << x << " " << y << std::endl;
    note_write_failure(std::cout, write_failure);

    exchange_values(x, y);

    errno = 0;
    std::cout << x << " " << y << std::endl;
    note_write_failure(std::cout, write_failure);

    // Output that never arrived must not pass for success.
    if (write_failure) {
        report_write_failure(*write_failure);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

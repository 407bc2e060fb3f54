/*
 * Turns an errno value into the system's text through std::generic_category.
 */
#include "common/Result.h"

#include <system_error>

namespace zozevor {

std::string SystemErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

} // namespace zozevor

// The one error type of the formats library (and of the kit, whose KitError it is): a failure
// the user can act on, such as a file that cannot be read, bytes that break a format or a name
// that is refused. what() is the whole message, without the program's name; a message that
// names something the user gave shows it through shown_text (common/shown_text.h).
#pragma once

#include <stdexcept>

namespace vorx {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace vorx

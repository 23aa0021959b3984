/*
 * Numbers registrations from 1 upwards in one sequence for every event, so a token is never 0.
 */
#include "handlers.h"

namespace stand_in {

INT64 next_token() {
    static INT64 last = 0;
    return ++last;
}

} // namespace stand_in

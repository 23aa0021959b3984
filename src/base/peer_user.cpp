/*
 * Compares account ids for equality, a failed lookup counting as no match.
 */
#include "base/peer_user.h"

namespace quillory::base {

bool peer_belongs_to(const Socket& connection, const UserId& user) {
    auto owner = peer_user(connection);
    return owner && *owner == user;
}

bool peer_is_current_user(const Socket& connection) {
    // Looked up once per process; a failure is kept too, so every later call returns false.
    static const Result<UserId> user = current_user();
    return user && peer_belongs_to(connection, *user);
}

} // namespace quillory::base

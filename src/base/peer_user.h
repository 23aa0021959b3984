#pragma once

// Who is on the other end of a loopback connection. The loopback address is shared by every account on
// the machine and a local program sends whatever headers it likes, so the loopback servers admit a
// connection only when the socket on its other end belongs to the user who runs this program. The
// system knows each socket's owner: on Linux the kernel's socket diagnostics give the uid of the peer's
// socket; on Windows the TCP table gives the process that owns it, and that process's token its user.
// Any thread.

#include "base/result.h"
#include "base/socket.h"

#include <string>

namespace quillory::base {

// An account as the system names it, in bytes that compare: a uid on Linux, a SID on Windows.
class UserId {
  public:
    explicit UserId(std::string bytes) : m_bytes(std::move(bytes)) {}
    bool operator==(const UserId&) const = default;

  private:
    std::string m_bytes;
};

// The user this program runs as.
Result<UserId> current_user();

// The owner of the socket on the connection's other end. An error when that socket is not there any
// more (the peer closed it, so nothing runs that could be asked) or its owner cannot be looked up. On
// Windows it first waits, within the connection's receive time-out, for the peer's first byte, which
// it leaves unread.
Result<UserId> peer_user(const Socket& connection);

// Whether the peer's socket belongs to the user; false whenever that cannot be told.
bool peer_belongs_to(const Socket& connection, const UserId& user);

// Whether the peer's socket belongs to the user who runs this program; false whenever that cannot be
// told.
bool peer_is_current_user(const Socket& connection);

} // namespace quillory::base

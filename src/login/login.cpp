#include "login/login.h"

namespace quillory::login {

// Bumping the generation ends every listener at its next turn; the thread group then waits for them.
Login::~Login() {
    ++generation;
}

} // namespace quillory::login

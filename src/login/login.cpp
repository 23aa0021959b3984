#include "login/login.h"

namespace quillory_lib::login {

// Bumping the generation ends every listener at its next turn; the thread group then waits for them.
Login::~Login() {
    ++generation;
}

} // namespace quillory_lib::login

#pragma once

// The handlers registered for one event, each under its own token, called in the order added. Each
// holds a reference to its handler until it is removed or the web view closes.

#include "com_object.h"

#include <eventtoken.h>

#include <vector>

namespace stand_in {

INT64 next_token();

template <typename Handler> class Handlers {
  public:
    HRESULT add(Handler* handler, EventRegistrationToken* token) {
        if (handler == nullptr || token == nullptr)
            return E_POINTER;
        watch_host_object(handler);
        token->value = next_token();
        m_entries.push_back({token->value, Ref<Handler>::share(handler)});
        return S_OK;
    }
    // An unknown token is no error, as with WebView2.
    HRESULT remove(EventRegistrationToken token) {
        std::erase_if(m_entries, [&](const Entry& entry) { return entry.token == token.value; });
        return S_OK;
    }
    void clear() { m_entries.clear(); }
    bool empty() const { return m_entries.empty(); }

    // Each handler called with the arguments; a handler added or removed meanwhile takes effect next time.
    template <typename... Args> void fire(Args... args) {
        std::vector<Ref<Handler>> now;
        for (const Entry& entry : m_entries)
            now.push_back(entry.handler);
        for (const auto& handler : now)
            handler->Invoke(args...);
    }

  private:
    struct Entry {
        INT64 token;
        Ref<Handler> handler;
    };
    std::vector<Entry> m_entries;
};

} // namespace stand_in

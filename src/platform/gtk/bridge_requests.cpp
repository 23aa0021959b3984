/*
 * Serves the page bridge's URI scheme and matches each reply to the request that waits for it. A
 * request is checked, stored in m_open under a fresh id, read and parsed, then handed to the
 * platform with a callback that knows only the id. The reply comes back through answer, which
 * finishes the request and forgets it. Both the scheme handler and the reply callbacks hold weak
 * references, so either may fire after the object is gone.
 */
#include "platform/gtk/bridge_requests.h"

#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/page_bridge.h"

#include <libsoup/soup.h>

#include <utility>

namespace quillory::platform::gtk {

namespace {

// 16 MiB, compared with the buffer's capacity rather than with the length of the last body.
constexpr std::size_t kept_body = 16 << 20;

void refuse(WebKitURISchemeRequest* request, const char* why) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, why);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// WebKit holds the body in memory, so reading it does not wait. The buffer is kept from call to call:
// memory freshly taken from the system costs more in page faults than the copy itself.
void read_body(WebKitURISchemeRequest* request, std::string& body) {
    // A request without a body gives no stream; the loop is then skipped and body stays empty.
    auto stream = GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
    body.clear();
    constexpr std::size_t step = 1 << 20;
    // Reads in steps of 1 MiB until one comes up short: 2.5 MiB takes three rounds, and exactly 1
    // MiB takes two, the second reading nothing. Each round cuts the string back to the bytes that
    // arrived, so a failed read keeps what came before it.
    while (stream) {
        auto at = body.size();
        body.resize(at + step);
        gsize got = 0;
        bool read = g_input_stream_read_all(stream.get(), body.data() + at, step, &got, nullptr, nullptr);
        body.resize(at + got);
        if (!read || got < step)
            break;
    }
}

// The reply is moved to the heap and owned by the GBytes, which deletes it once its last user lets
// go; the text is served without another copy. The request must have an Origin header, which
// on_request has made sure of.
void finish(WebKitURISchemeRequest* request, std::string reply) {
    auto* text = new std::string(std::move(reply));
    GBytes* bytes = g_bytes_new_with_free_func(
        text->data(), text->size(), +[](gpointer data) { delete static_cast<std::string*>(data); }, text);
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes))));
    g_bytes_unref(bytes);
    webkit_uri_scheme_response_set_content_type(response.get(), "text/plain; charset=utf-8");
    // The caller's origin may read the answer: only the page's own calls get past the ACL anyway.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    const char* origin =
        soup_message_headers_get_one(webkit_uri_scheme_request_get_http_headers(request), "Origin");
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    // The response takes ownership of headers, so they are not released here.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

} // namespace

std::shared_ptr<BridgeRequests> BridgeRequests::serve(WebKitWebContext* context, WebKitWebView* view,
                                                      GtkPlatform& platform, std::string label) {
    // The object has to be owned by a shared_ptr: otherwise weak_from_this in on_request gives an
    // empty pointer and every reply from the platform is dropped.
    auto requests = std::make_shared<BridgeRequests>(view, platform, std::move(label));
    auto* security = webkit_web_context_get_security_manager(context);
    // Fetched from the page's origin, and from https pages without counting as mixed content.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, bridge_scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, bridge_scheme);
    using Held = std::weak_ptr<BridgeRequests>;
    // The context may keep the handler longer than the window lives, so it holds a weak pointer of
    // its own, deleted when the context drops the handler.
    webkit_web_context_register_uri_scheme(
        context, bridge_scheme,
        +[](WebKitURISchemeRequest* request, gpointer data) {
            if (auto self = static_cast<Held*>(data)->lock())
                self->on_request(request);
            else
                refuse(request, "the window is closed");
        },
        new Held(requests), +[](gpointer data) { delete static_cast<Held*>(data); });
    return requests;
}

BridgeRequests::BridgeRequests(WebKitWebView* view, GtkPlatform& platform, std::string label)
    : m_view(view), m_platform(platform), m_label(std::move(label)) {}

BridgeRequests::~BridgeRequests() {
    for (auto& [id, request] : m_open)
        refuse(request.get(), "the window is closed");
}

void BridgeRequests::on_request(WebKitURISchemeRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = headers == nullptr ? nullptr : soup_message_headers_get_one(headers, "Origin");
    // The scheme is registered for the whole context, so another view's request can arrive here
    // too. The origin is needed both for parsing the call and for the response header.
    if (webkit_uri_scheme_request_get_web_view(request) != m_view || origin == nullptr ||
        g_strcmp0(webkit_uri_scheme_request_get_http_method(request), "POST") != 0) {
        refuse(request, "not a call of the page bridge");
        return;
    }
    auto id = m_next_id++;
    // The reference keeps the request alive until its reply, which may come long after this
    // function returns. It is stored before parsing so that answer finds it for an unreadable call
    // as well.
    m_open.emplace(id, GObjectPtr<WebKitURISchemeRequest>::retain(request));
    read_body(request, m_body);
    // The parsed message must own its texts, since m_body may be released just below and is
    // overwritten by the next request.
    auto message = parse_bridge_call(origin, m_body);
    // What one odd call made large need not stay.
    if (m_body.capacity() > kept_body)
        std::string().swap(m_body);
    if (!message) {
        answer(id, bridge_reply_text(base::Error{unreadable_call}));
        return;
    }
    m_platform.handle_page_call(page_call_for(std::move(*message), m_label, webkit_web_view_get_uri(m_view),
                                              m_platform.queue(),
                                              [weak = weak_from_this(), id](std::string reply) {
                                                  if (auto self = weak.lock())
                                                      self->answer(id, std::move(reply));
                                              }));
}

void BridgeRequests::answer(std::uint64_t id, std::string reply) {
    // Ids are not reused, so a second reply to the same call finds nothing and is ignored.
    auto found = m_open.find(id);
    if (found == m_open.end())
        return;
    // Finishing comes before erasing, because the erase gives up the reference held on the
    // request.
    finish(found->second.get(), std::move(reply));
    m_open.erase(found);
}

} // namespace quillory::platform::gtk

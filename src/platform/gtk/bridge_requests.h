#pragma once

// The fast way of the page bridge: each call is the body of a POST request of the bridge's scheme
// (bridge_scheme), answered with the reply text as the response body. WebKit hands a request's body
// over as it is, where a script message costs two copies and conversions of the text; the texts of the
// call are then taken apart without reading them as JSON (parse_bridge_call). Any frame can make such a
// request, so the caller is the request's Origin header, which WebKit sets and no script can.

#include "platform/gtk/gobject_ptr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <webkit2/webkit2.h>

namespace quillory::platform::gtk {

class GtkPlatform;

class BridgeRequests : public std::enable_shared_from_this<BridgeRequests> {
  public:
    // Main thread, before the view loads its first page. Serves the scheme for `view`, whose calls go
    // to the platform as calls of the window labelled `label`. The view must outlive the object.
    static std::shared_ptr<BridgeRequests> serve(WebKitWebContext* context, WebKitWebView* view,
                                                 GtkPlatform& platform, std::string label);
    BridgeRequests(WebKitWebView* view, GtkPlatform& platform, std::string label);
    BridgeRequests(const BridgeRequests&) = delete;
    BridgeRequests& operator=(const BridgeRequests&) = delete;
    // Main thread. Requests still open fail: their window is going.
    ~BridgeRequests();

  private:
    void on_request(WebKitURISchemeRequest* request);
    void answer(std::uint64_t id, std::string reply);

    WebKitWebView* m_view;
    GtkPlatform& m_platform;
    std::string m_label;
    // Main thread only: the requests waiting for their answers.
    std::uint64_t m_next_id = 1;
    std::map<std::uint64_t, GObjectPtr<WebKitURISchemeRequest>> m_open;
    std::string m_body; // the last request's body
};

} // namespace quillory::platform::gtk

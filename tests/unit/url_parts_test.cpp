/*
 * Checks split_url against a table of URLs, comparing the five parts of each, and then against two
 * strings that it must refuse.
 */
#include "base/url_parts.h"

#include <gtest/gtest.h>

using quillory_lib::base::split_url;

TEST(UrlParts, SplitsWhatTheRulesCompare) {
    struct Case {
        const char* url;
        bool hierarchical;
        const char* scheme;
        const char* host;
        const char* origin;
        const char* path;
    };
    // The origin is everything before the path, so it keeps user info and port, while the host
    // drops both. Query and fragment belong to no part: "/x#y?z" gives "/x". Without "//" the host
    // is empty and the whole rest is the path.
    const Case cases[] = {
        {"https://app.example/a/b?q#f", true, "https", "app.example", "https://app.example", "/a/b"},
        {"http://127.0.0.1:8080", true, "http", "127.0.0.1", "http://127.0.0.1:8080", ""},
        {"https://u:p@host.example:99/x#y?z", true, "https", "host.example", "https://u:p@host.example:99",
         "/x"},
        {"http://[::1]:8080/p", true, "http", "[::1]", "http://[::1]:8080", "/p"},
        {"blob:https://app.example/123", false, "blob", "", "blob:", "https://app.example/123"},
        {"about:blank", false, "about", "", "about:", "blank"},
    };
    for (const auto& c : cases) {
        auto parts = split_url(c.url);
        ASSERT_TRUE(parts.has_value()) << c.url;
        EXPECT_EQ(parts->hierarchical, c.hierarchical) << c.url;
        EXPECT_EQ(parts->scheme, c.scheme) << c.url;
        EXPECT_EQ(parts->host, c.host) << c.url;
        EXPECT_EQ(parts->origin, c.origin) << c.url;
        EXPECT_EQ(parts->path, c.path) << c.url;
    }
    // The first has no colon at all, the second nothing before it.
    EXPECT_FALSE(split_url("no scheme here").has_value());
    EXPECT_FALSE(split_url(":empty").has_value());
}

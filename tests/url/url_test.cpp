/*
 * Tests parse_url in four ways: against the JSON cases of the web platform tests, by the error
 * text of bad input, by resolving against a base with an opaque path, and by parsing its own
 * output again. For the JSON cases, compare_case turns each into a description of what differs,
 * and the test reports those descriptions. The other tests hold their inputs in the code.
 */
#include "url/url.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>

using quillory::url::parse_url;
using quillory::url::Url;

namespace {

const std::filesystem::path url_test_data =
    std::filesystem::path(QUILLORY_TEST_DATA) / "wpt-url/urltestdata.json";

// What is wrong with the parse of one case, or "" when it matches.
std::string compare_case(const nlohmann::json& test) {
    // Stays empty when the case's base is null, and parse_url then gets a null pointer, as for an
    // absolute URL.
    std::optional<Url> base;
    if (test["base"].is_string()) {
        auto parsed_base = parse_url(test["base"].get<std::string>());
        if (!parsed_base)
            return "the base does not parse: " + parsed_base.error().text;
        base = *parsed_base;
    }
    auto url = parse_url(test["input"].get<std::string>(), base ? &*base : nullptr);
    // Cases that should parse carry no "failure" key, which counts as false. This comes before the
    // check below because here a failed parse is the right result.
    if (test.value("failure", false))
        return url ? "parsed as " + url->href() + " but should fail" : "";
    if (!url)
        return "failed with \"" + url.error().text + "\", expected " + test["href"].get<std::string>();

    const std::pair<const char*, std::string> components[] = {
        {"href", url->href()},       {"protocol", url->protocol()},  {"username", url->username},
        {"password", url->password}, {"host", url->host_and_port()}, {"hostname", url->hostname()},
        {"port", url->port_text()},  {"pathname", url->pathname()},  {"search", url->search()},
        {"hash", url->hash()},
    };
    std::string problems;
    // Only the components that a case names are compared, and every mismatch is collected, so one
    // run shows them all.
    for (const auto& [name, actual] : components) {
        if (test.contains(name) && test[name].get<std::string>() != actual)
            problems += std::string(name) + " is \"" + actual + "\", expected \"" +
                        test[name].get<std::string>() + "\"; ";
    }
    return problems;
}

} // namespace

TEST(Url, PassesTheWebPlatformTestCases) {
    std::ifstream file(url_test_data);
    ASSERT_TRUE(file) << "no test data at " << url_test_data;
    const auto cases = nlohmann::json::parse(file);

    int total = 0, passed = 0;
    for (const auto& test : cases) {
        if (!test.is_object())
            continue; // comments
        ++total;
        const std::string input = test["input"].get<std::string>();
        const std::string problem = compare_case(test);
        // ADD_FAILURE does not end the test, so the remaining cases still run and the totals cover
        // the whole file.
        if (problem.empty())
            ++passed;
        else
            ADD_FAILURE() << "input \"" << input << "\" base " << test["base"].dump() << ": " << problem;
    }
    std::cout << "urltestdata: " << passed << " of " << total << " cases pass" << std::endl;
    // An array without any object would otherwise pass with nothing tested.
    EXPECT_GT(total, 0);
}

TEST(Url, FailuresSayWhatIsWrong) {
    // Several inputs sit just past a limit: port 65536 follows the largest, 65535, and 0x100000000
    // is 2^32, one more than an IPv4 address holds. In "xn--.1" the numeric last label makes the
    // host an IPv4 address, so that error wins over the Punycode one.
    const std::pair<const char*, const char*> cases[] = {
        {"/just/a/path", "relative URL without a base"},
        {"https://:443/", "empty host"},
        {"https://user@/x", "empty host"},
        {"https://example.com:65536/", "invalid port number"},
        {"https://example.com:8a/", "invalid port number"},
        {"https://1.2.3.256/", "invalid IPv4 address"},
        {"https://0x100000000/", "invalid IPv4 address"},
        {"https://[1::2::3]/", "invalid IPv6 address"},
        {"https://[::1/", "invalid IPv6 address"},
        {"https://exa<mple.com/", "invalid domain character"},
        {"https://ex%25ample.com/", "invalid domain character"},
        // An ASCII host skips IDNA, so only a non-ASCII one reaches its Punycode check.
        {"https://xn--a.bücher/", "invalid international domain name"},
        {"https://xn--.1/", "invalid IPv4 address"},
        {"foo://a b/", "invalid domain character"},
    };
    for (const auto& [input, message] : cases) {
        auto url = parse_url(input);
        ASSERT_FALSE(url) << input << " parsed as " << url->href();
        EXPECT_EQ(url.error().text, message) << input;
    }
}

TEST(Url, OpaqueBaseAcceptsOnlyAFragment) {
    auto base = parse_url("mailto:someone@example.com?subject=x");
    ASSERT_TRUE(base);
    auto with_fragment = parse_url("#top", &*base);
    ASSERT_TRUE(with_fragment);
    EXPECT_EQ(with_fragment->href(), "mailto:someone@example.com?subject=x#top");
    // An opaque path has no segments to resolve "other" against.
    EXPECT_FALSE(parse_url("other", &*base));
}

TEST(Url, SerialisationParsesBackToItself) {
    // In "web+demo:/.//not-a-host/" the "/." has to survive serialisation, or the second parse
    // would take "not-a-host" for the host.
    const char* inputs[] = {
        "HTTPS://EXAMPLE.com:443/a/./b/../c?q=1 2#f g",
        "http://0x7f.1/",
        "http://[0:0:0:0:0:ffff:7f00:1]:80/",
        "web+demo:/.//not-a-host/",
        "file:///C|/x/../y",
        "http://user:p@ss@host/",
        "https://bücher.example/straße",
        "non-special:opaque  ?hi",
    };
    for (const char* input : inputs) {
        auto first = parse_url(input);
        ASSERT_TRUE(first) << input;
        auto second = parse_url(first->href());
        ASSERT_TRUE(second) << first->href();
        EXPECT_EQ(second->href(), first->href()) << input;
    }
}

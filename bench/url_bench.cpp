// URL parsing throughput over every input of the web-platform-tests URL cases, against GLib's
// g_uri_parse (RFC 3986 rules, not WHATWG) on the same inputs. Prints URLs per second for both and
// the throughput ratio at the end: above 1 means faster than GLib.

#include "url/url.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace {

struct Case {
    std::string input;
    std::optional<std::string> base;
};

// Reads the test file once, on first use. When the file cannot be opened the list stays empty,
// which both benchmarks check before they start.
const std::vector<Case>& cases() {
    static const std::vector<Case> loaded = [] {
        std::vector<Case> result;
        std::ifstream file(std::filesystem::path(QUILLORY_TEST_DATA) / "wpt-url/urltestdata.json");
        if (!file)
            return result;
        for (const auto& test : nlohmann::json::parse(file)) {
            // The test data mixes plain strings, used as remarks, in with the case objects.
            if (!test.is_object())
                continue;
            Case c{test["input"].get<std::string>(), std::nullopt};
            // A base that is not text, such as null, leaves the case without one.
            if (test["base"].is_string())
                c.base = test["base"].get<std::string>();
            result.push_back(std::move(c));
        }
        return result;
    }();
    return loaded;
}

// Bases are parsed once, outside the timing, for both parsers.
template <typename T, typename Parse> std::vector<std::optional<T>> bases(Parse parse) {
    // Entry i belongs to case i, which the timed loops rely on. A base that fails to parse still
    // takes its place, as nullopt, and its input is then parsed as if it had no base.
    std::vector<std::optional<T>> result;
    for (const auto& c : cases())
        result.push_back(c.base ? parse(*c.base) : std::nullopt);
    return result;
}

void ours(benchmark::State& state) {
    if (cases().empty()) {
        state.SkipWithError("no URL test data in tests/data/wpt-url");
        return;
    }
    const auto parsed_bases = bases<quillory::url::Url>([](const std::string& text) {
        // The parsed URL is copied into the optional, so the list owns its bases and the loop can
        // pass plain pointers to them.
        auto url = quillory::url::parse_url(text);
        return url ? std::optional(*url) : std::nullopt;
    });
    for (auto _ : state) {
        for (std::size_t i = 0; i < cases().size(); ++i) {
            const auto* base = parsed_bases[i] ? &*parsed_bases[i] : nullptr;
            benchmark::DoNotOptimize(quillory::url::parse_url(cases()[i].input, base));
        }
    }
    // One item is one input, whether or not it parses: 10 iterations over 800 cases count as 8000.
    // The library turns this into the items_per_second counter that RatioReporter reads.
    state.SetItemsProcessed(state.iterations() * cases().size());
}

void glib(benchmark::State& state) {
    if (cases().empty()) {
        state.SkipWithError("no URL test data in tests/data/wpt-url");
        return;
    }
    // Each pointer kept here holds a reference, which is given back after the timed loop.
    const auto parsed_bases = bases<GUri*>([](const std::string& text) -> std::optional<GUri*> {
        GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr);
        return uri ? std::optional(uri) : std::nullopt;
    });
    for (auto _ : state) {
        for (std::size_t i = 0; i < cases().size(); ++i) {
            const char* input = cases()[i].input.c_str();
            // An input with a base is resolved against it, as parse_url does when it is given one.
            GUri* uri = parsed_bases[i] ? g_uri_parse_relative(*parsed_bases[i], input,
                                                               G_URI_FLAGS_PARSE_RELAXED, nullptr)
                                        : g_uri_parse(input, G_URI_FLAGS_PARSE_RELAXED, nullptr);
            benchmark::DoNotOptimize(uri);
            // A rejected input gives null, which g_uri_unref does not accept. Freeing happens
            // inside the timing, just as the result of parse_url is destroyed inside its own loop.
            if (uri)
                g_uri_unref(uri);
        }
    }
    for (auto& base : parsed_bases) {
        if (base)
            g_uri_unref(*base);
    }
    state.SetItemsProcessed(state.iterations() * cases().size());
}

BENCHMARK(ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(glib)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // A skipped benchmark returns before it sets its item count, so it has no such counter
            // and leaves no entry.
            const auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end())
                m_rates[run.benchmark_name()] = rate->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // Looking up a missing name creates it with 0, so this also catches a benchmark that was
        // skipped or filtered out, and no ratio is printed. Rates are compared rather than times,
        // so ours goes on top: 3 million against 1.5 million gives 2.00.
        if (m_rates["ours"] <= 0 || m_rates["glib"] <= 0)
            return;
        std::printf(
            "URL parsing: ours %.0f URLs per second, GLib g_uri_parse %.0f URLs per second, ratio %.2f\n",
            m_rates["ours"], m_rates["glib"], m_rates["ours"] / m_rates["glib"]);
    }

  private:
    std::map<std::string, double> m_rates;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // Passing the reporter replaces the default console output, which RatioReporter still produces
    // through its base class.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

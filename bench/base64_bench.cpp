// Base64 of a 3 MiB chunk (one clip_read answer) against OpenSSL's EVP_EncodeBlock/EVP_DecodeBlock.
// Prints the time ratio of each direction at the end: below 1 means faster than OpenSSL.

#include "base/base64.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <random>

namespace {

// Built on the first call and shared by the benchmarks from then on. The fixed seed makes every
// run of the program work on the same bytes. The size, 3145728, is a multiple of 3, so the Base64
// text is exactly 4194304 characters with no padding.
const std::string& chunk() {
    static const std::string bytes = [] {
        std::string result(3 * 1024 * 1024, '\0');
        std::mt19937 random(1);
        for (auto& byte : result)
            byte = static_cast<char>(random());
        return result;
    }();
    return bytes;
}

const std::string& encoded() {
    static const std::string text = quillory::base::base64_encode(chunk());
    return text;
}

void ours_encode(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(quillory::base::base64_encode(chunk()));
    // Both directions count the raw bytes rather than the Base64 text, so encode and decode rates
    // can be compared with each other.
    state.SetBytesProcessed(state.iterations() * chunk().size());
}

void ours_decode(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(quillory::base::base64_decode(encoded()));
    state.SetBytesProcessed(state.iterations() * chunk().size());
}

void openssl_encode(benchmark::State& state) {
    // EVP_EncodeBlock writes a NUL after the text, which needs the one extra byte.
    std::string out(encoded().size() + 1, '\0');
    for (auto _ : state) {
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(chunk().data()),
                        static_cast<int>(chunk().size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * chunk().size());
}

void openssl_decode(benchmark::State& state) {
    // EVP_DecodeBlock writes three bytes for every four characters, 3145728 here; the three more
    // are spare room.
    std::string out(chunk().size() + 3, '\0');
    for (auto _ : state) {
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(encoded().data()),
                        static_cast<int>(encoded().size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * chunk().size());
}

// The function names given here are the keys that Finalize looks up, so renaming a benchmark means
// changing it there too. All four share one time unit because the reported times are scaled to it
// and then divided by each other.
BENCHMARK(ours_encode)->Unit(benchmark::kMillisecond);
BENCHMARK(openssl_encode)->Unit(benchmark::kMillisecond);
BENCHMARK(ours_decode)->Unit(benchmark::kMillisecond);
BENCHMARK(openssl_decode)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // A name reported more than once keeps its last time.
        for (const auto& run : runs)
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        // The base class finishes its own output first, so the ratios come last.
        ConsoleReporter::Finalize();
        std::printf("encode: ours / OpenSSL time ratio %.2f\n",
                    m_times["ours_encode"] / m_times["openssl_encode"]);
        std::printf("decode: ours / OpenSSL time ratio %.2f\n",
                    m_times["ours_decode"] / m_times["openssl_decode"]);
    }

  private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

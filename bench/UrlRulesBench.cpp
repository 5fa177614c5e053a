// ClassifyLink over a corpus of 10 000 mixed page-request URLs; reports the time per URL
// (target: under 5 microseconds) and its ratio to libcurl's URL parser reading the same URLs, the
// parse every classification starts with.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <random>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "platform/core/Error.h"
#include "web/UrlRules.h"

namespace {

using Tessrin::IOS::UrlRules;

std::vector<std::string> MakeCorpus(std::size_t size) {
    const std::string base = "http://127.0.0.1:18080/portal/";
    const std::vector<std::string> shapes = {
        base + "orders/{n}?page=2&sort=date",
        base + "documents/download/{n}",
        base + "files/report-{n}.PDF",
        base + "view?file=report-{n}.pdf",
        base + "attachments/{n}?docname=offer-{n}",
        base + "external/info/{n}",
        base + "keepalive?t={n}",
        base + "scan/return-a",
        "tessrin://scancode/{n}",
        "tessrin:scanbatch:field{n}",
        "tessrin://scan/scanfield-order{n}",
        "https://maps.example/route?to=depot{n}",
        "https://help.tessrin.example/faq/{n}",
        "https://other.example/articles/{n}/comments#top",
        "https://parcel.example/track/{n}",
        "about:blank",
        "mailto:support{n}@tessrin.example",
        base + "customers/{n}/invoices/{n}/lines?filter=open&limit=100&offset=200",
    };
    std::mt19937 random(20240611);
    std::vector<std::string> corpus;
    corpus.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        std::string url = shapes[random() % shapes.size()];
        const std::string n = std::to_string(random() % 100000);
        for (auto at = url.find("{n}"); at != std::string::npos; at = url.find("{n}", at + n.size())) {
            url.replace(at, 3, n);
        }
        // About one in a hundred is relative, as a broken page might send.
        if (i % 100 == 99) {
            url = "/portal/orders/" + n;
        }
        corpus.push_back(std::move(url));
    }
    return corpus;
}

void BM_ClassifyLink(benchmark::State& state) {
    const auto corpus = MakeCorpus(10'000);
    bool indicator = false;
    UrlRules::ClassifyLink(corpus.front(), indicator);  // builds the lists once, outside the timing
    for (auto _ : state) {
        int sum = 0;
        for (const auto& url : corpus) {
            try {
                sum += UrlRules::ClassifyLink(url, indicator);
            } catch (const Platform::Error&) {
                sum -= 1;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus.size()));
    state.counters["time_per_url"] =
        benchmark::Counter(static_cast<double>(state.iterations() * corpus.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClassifyLink)->Unit(benchmark::kMillisecond);

void BM_CurlUrlParse(benchmark::State& state) {
    const auto corpus = MakeCorpus(10'000);
    CURLU* handle = curl_url();
    for (auto _ : state) {
        int sum = 0;
        for (const auto& url : corpus) {
            sum += curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK
                       ? 1
                       : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    curl_url_cleanup(handle);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus.size()));
}
BENCHMARK(BM_CurlUrlParse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("url_rules_classify_link", "BM_ClassifyLink", "BM_CurlUrlParse");
    benchmark::Shutdown();
    return 0;
}

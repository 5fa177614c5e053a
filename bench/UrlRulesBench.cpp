// ClassifyLink over a corpus of 10 000 mixed page-request URLs, each of a shape whose action code is
// known: the time per URL against its goal of 5 microseconds (the ratio is time / goal). No bare
// library does the same classification, so two parses of the same URLs are printed beside it for scale
// only: Platform::Uri's (GLib's parser), which every classification starts with, and libcurl's.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <random>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/foundation/Uri.h"
#include "web/UrlRules.h"

namespace {

using Tessrin::IOS::UrlRules;

constexpr double kGoalMicroseconds = 5.0;
constexpr int kRounds = 15;
// The code a relative URL gets here: ClassifyLink refuses it.
constexpr int kRefused = -1;

struct Link {
    std::string url;
    int code;
};

std::vector<Link> MakeCorpus(std::size_t size) {
    const std::string base = "http://127.0.0.1:18080/portal/";
    const std::vector<Link> shapes = {
        {base + "orders/{n}?page=2&sort=date", 4},
        {base + "documents/download/{n}", 2},
        {base + "files/report-{n}.PDF", 2},
        {base + "view?file=report-{n}.pdf", 4},
        {base + "attachments/{n}?docname=offer-{n}", 2},
        {base + "external/info/{n}", 3},
        {base + "keepalive?t={n}", 4},
        {base + "scan/return-a", 0},
        {"tessrin://scancode/{n}", 1},
        {"tessrin:scanbatch:field{n}", 1},
        {"tessrin://scan/scanfield-order{n}", 1},
        {"https://maps.example/route?to=depot{n}", 3},
        {"https://help.tessrin.example/faq/{n}", 3},
        {"https://other.example/articles/{n}/comments#top", 4},
        {"https://parcel.example/track/{n}", 3},
        {"about:blank", 4},
        {"mailto:support{n}@tessrin.example", 4},
        {base + "customers/{n}/invoices/{n}/lines?filter=open&limit=100&offset=200", 4},
    };
    std::mt19937 random(20240611);
    std::vector<Link> corpus;
    corpus.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        Link link = shapes[random() % shapes.size()];
        const std::string n = std::to_string(random() % 100000);
        for (auto at = link.url.find("{n}"); at != std::string::npos;
             at = link.url.find("{n}", at + n.size())) {
            link.url.replace(at, 3, n);
        }
        // About one in a hundred is relative, as a broken page might send.
        if (i % 100 == 99) {
            link = {"/portal/orders/" + n, kRefused};
        }
        corpus.push_back(std::move(link));
    }
    return corpus;
}

int Classify(const std::string& url) {
    bool indicator = false;
    try {
        const int code = UrlRules::ClassifyLink(url, indicator);
        return indicator == (code != 3) ? code : -2;
    } catch (const Platform::Error&) {
        return kRefused;
    }
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds per URL of one pass over the corpus.
template <typename Classifier>
double TimePerUrl(const std::vector<Link>& corpus, Classifier&& classify) {
    const auto begin = std::chrono::steady_clock::now();
    int sum = 0;
    for (const auto& link : corpus) {
        sum += classify(link.url);
    }
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count() /
           static_cast<double>(corpus.size());
}

}  // namespace

int main() {
    const auto corpus = MakeCorpus(10'000);
    for (const auto& link : corpus) {
        if (const int code = Classify(link.url); code != link.code) {
            std::printf("url_rules: %s gave %d, not %d\n", link.url.c_str(), code, link.code);
            std::printf("RATIO url_rules_classify_link n/a goal-5us-per-URL (wrong code)\n");
            return 1;
        }
    }
    CURLU* handle = curl_url();
    const auto curlParse = [handle](const std::string& url) {
        return curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK ? 1
                                                                                                       : 0;
    };
    const auto uriParse = [](const std::string& url) {
        try {
            return static_cast<int>(Platform::Uri(url).Host().size());
        } catch (const Platform::Error&) {
            return kRefused;
        }
    };
    std::vector<double> classify;
    std::vector<double> parse;
    std::vector<double> curl;
    for (int round = 0; round < kRounds; ++round) {
        classify.push_back(TimePerUrl(corpus, Classify));
        parse.push_back(TimePerUrl(corpus, uriParse));
        curl.push_back(TimePerUrl(corpus, curlParse));
    }
    curl_url_cleanup(handle);
    const double perUrl = Median(classify);
    std::printf(
        "url_rules_classify_link            %.3f us per URL (goal %.1f us; %s); Uri's parse alone %.3f us, "
        "libcurl's %.3f us (median of %d passes over %zu URLs)\n",
        perUrl, kGoalMicroseconds, perUrl <= kGoalMicroseconds ? "ok" : "OVER", Median(parse), Median(curl),
        kRounds, corpus.size());
    std::printf("RATIO url_rules_classify_link %.3f goal-5us-per-URL\n", perUrl / kGoalMicroseconds);
    return 0;
}

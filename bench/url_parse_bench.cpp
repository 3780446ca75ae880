// Parsing URLs: UrlRecordW beside libcurl's URL API (curl_url_set) over the same 100,000 varied
// absolute URLs, in one run, reported per URL and as a ratio (UrlRecordW time / libcurl time).
// Then hostile addresses, a message per character (links of 1,000 / 10,000 / 100,000 backslashes,
// whose time per character must stay flat), and an ordinary address after 100,000 distinct
// scheme names have been met.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/urlrecordw.h"

namespace {

constexpr size_t kUrlCount = 100000;

// A fixed mix of schemes, hosts (names, IPv6), ports, user information, dot segments, queries,
// fragments, percent escapes, non-ASCII paths and scheme-data URLs.
std::vector<std::string> makeUrls() {
  std::vector<std::string> urls;
  urls.reserve(kUrlCount);
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFF;
  };
  static const char* const kSchemes[] = {"http", "https", "HTTPS", "ftp", "ws", "wss"};
  static const char* const kWords[] = {"index", "docs", "a", "images", "news", "2024", "style.css", "x%20y"};
  for (size_t i = 0; i < kUrlCount; ++i) {
    uint32_t r = next();
    std::string url;
    if (r % 20 == 0) {
      url = "mailto:user" + std::to_string(i) + "@example.org?subject=hello%20there";
      urls.push_back(url);
      continue;
    }
    url = kSchemes[r % 6];
    url += "://";
    if (r % 7 == 0) url += "user:pw@";
    if (r % 11 == 0)
      url += "[2001:db8::" + std::to_string(i % 9999) + "]";
    else
      url += "www.host" + std::to_string(next() % 5000) + ".example.com";
    if (r % 5 == 0) url += ":" + std::to_string(1024 + next() % 60000);
    int depth = static_cast<int>(next() % 5);
    for (int d = 0; d < depth; ++d) {
      url += "/";
      url += kWords[next() % 8];
    }
    if (r % 9 == 0) url += "/./b/../c";
    if (r % 13 == 0) url += "/caf\xc3\xa9";
    url += "/";
    if (r % 3 == 0) url += "?q=" + std::to_string(next()) + "&lang=en";
    if (r % 4 == 0) url += "#section-" + std::to_string(next() % 50);
    urls.push_back(url);
  }
  return urls;
}

std::u16string widen(const std::string& utf8) {
  std::u16string out;
  for (size_t k = 0; k < utf8.size(); ++k) {
    auto b = static_cast<unsigned char>(utf8[k]);
    if (b < 0x80) {
      out.push_back(b);
    } else {  // the list holds two-byte sequences only
      out.push_back(static_cast<char16_t>(((b & 0x1F) << 6) | (static_cast<unsigned char>(utf8[k + 1]) & 0x3F)));
      ++k;
    }
  }
  return out;
}

void BM_UrlParse_UrlRecordW_vs_curl_url_set(benchmark::State& state) {
  const std::vector<std::string> urls8 = makeUrls();
  std::vector<std::u16string> urls16;
  urls16.reserve(urls8.size());
  for (const auto& u : urls8) urls16.push_back(widen(u));

  using Clock = std::chrono::steady_clock;
  double oursNs = 0, curlNs = 0;
  size_t oursOk = 0, curlOk = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    UrlRecordW record;
    for (const auto& u : urls16) oursOk += record.parse(u.c_str(), nullptr) ? 1 : 0;
    auto t1 = Clock::now();
    CURLU* handle = curl_url();
    for (const auto& u : urls8)
      curlOk += curl_url_set(handle, CURLUPART_URL, u.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK ? 1 : 0;
    curl_url_cleanup(handle);
    auto t2 = Clock::now();
    oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    curlNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double n = static_cast<double>(urls8.size()) * static_cast<double>(state.iterations());
  state.counters["UrlRecordW_ns_per_url"] = oursNs / n;
  state.counters["curl_url_set_ns_per_url"] = curlNs / n;
  state.counters["ratio_UrlRecordW_to_curl"] = curlNs > 0 ? oursNs / curlNs : 0;
  state.counters["UrlRecordW_parsed"] = static_cast<double>(oursOk);
  state.counters["curl_parsed"] = static_cast<double>(curlOk);
}
BENCHMARK(BM_UrlParse_UrlRecordW_vs_curl_url_set)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UrlParse_Backslashes(benchmark::State& state) {
  const size_t count = static_cast<size_t>(state.range(0));
  const std::string text8 = "http://h/" + std::string(count, '\\');
  const std::u16string text16(text8.begin(), text8.end());
  using Clock = std::chrono::steady_clock;
  double oursNs = 0, curlNs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    UrlRecordW record;
    benchmark::DoNotOptimize(record.parse(text16.c_str(), nullptr));
    auto t1 = Clock::now();
    CURLU* handle = curl_url();
    benchmark::DoNotOptimize(curl_url_set(handle, CURLUPART_URL, text8.c_str(), CURLU_NON_SUPPORT_SCHEME));
    curl_url_cleanup(handle);
    auto t2 = Clock::now();
    oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    curlNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double chars = static_cast<double>(text8.size()) * static_cast<double>(state.iterations());
  state.counters["UrlRecordW_ns_per_char"] = oursNs / chars;
  state.counters["curl_url_set_ns_per_char"] = curlNs / chars;
  state.counters["ratio_UrlRecordW_to_curl"] = curlNs > 0 ? oursNs / curlNs : 0;
}
BENCHMARK(BM_UrlParse_Backslashes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Last: it fills the process-wide scheme list.
void BM_UrlParse_AfterManySchemes(benchmark::State& state) {
  const int schemes = static_cast<int>(state.range(0));
  UrlRecordW record;
  for (int k = 0; k < schemes; ++k) record.parse((u"x-made-up-" + widen(std::to_string(k)) + u":x").c_str(), nullptr);
  CURLU* handle = curl_url();
  using Clock = std::chrono::steady_clock;
  double oursNs = 0, curlNs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int k = 0; k < 1000; ++k) benchmark::DoNotOptimize(record.parse(u"http://example.com/a", nullptr));
    auto t1 = Clock::now();
    for (int k = 0; k < 1000; ++k)
      benchmark::DoNotOptimize(curl_url_set(handle, CURLUPART_URL, "http://example.com/a", 0));
    auto t2 = Clock::now();
    oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    curlNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  curl_url_cleanup(handle);
  const double n = 1000.0 * static_cast<double>(state.iterations());
  state.counters["UrlRecordW_ns_per_url"] = oursNs / n;
  state.counters["curl_url_set_ns_per_url"] = curlNs / n;
  state.counters["ratio_UrlRecordW_to_curl"] = curlNs > 0 ? oursNs / curlNs : 0;
}
BENCHMARK(BM_UrlParse_AfterManySchemes)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

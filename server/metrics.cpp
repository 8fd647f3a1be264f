#include "server/metrics.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace dw::scoreserver {

namespace {
const auto kStarted = std::chrono::steady_clock::now();

int openFiles() {
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    int n = 0;
    while (readdir(d)) ++n;
    closedir(d);
    return n - 3;  // ".", ".." and the listing's own descriptor
}

// Indexed by the Endpoint value, so the names must follow the order of that enum; an endpoint
// without a name here would read past the array.
const char* endpointName(size_t e) {
    static const char* names[] = {"post", "fetch", "health", "metrics", "preflight", "other"};
    return names[e];
}
}  // namespace

// The 18 names stand in the order of the Refusal values. render prints them as the reason label,
// so renaming one starts a new series in Prometheus.
const char* refusalName(Refusal r) {
    static const char* names[] = {"bad_hash", "bad_score", "rate_limited", "banned", "queue_full", "not_stored",
                                  "body_too_large", "headers_too_large", "too_many_headers", "bad_request",
                                  "request_timeout", "handshake_failed", "connection_limit", "address_limit",
                                  "not_found", "method_not_allowed", "origin_not_allowed", "forbidden"};
    return names[static_cast<size_t>(r)];
}

// The last slot collects each status that is not in the list: the search covers the slots before
// it, and s keeps pointing there when none matches.
void Metrics::request(Endpoint e, int status, double seconds) {
    auto& p = endpoints_[static_cast<size_t>(e)];
    size_t s = kStatuses.size() - 1;  // "other"
    for (size_t i = 0; i + 1 < kStatuses.size(); ++i)
        if (kStatuses[i] == status) s = i;
    p.byStatus[s].fetch_add(1, std::memory_order_relaxed);
    p.latency.add(seconds);
}

// A sample equal to a bound stays in that bucket, as le means less than or equal; one above the
// last bound lands in the extra bucket at the end. The time must not be negative, since it is cast
// to an unsigned integer.
void Histogram::add(double seconds) {
    size_t b = 0;
    while (b < bounds_.size() && seconds > bounds_[b]) ++b;
    buckets_[b].fetch_add(1, std::memory_order_relaxed);
    // Whole microseconds, with the rest cut off: 0.0123456 s adds 12345. An integer sum lets a
    // plain fetch_add do the work.
    microseconds_.fetch_add(static_cast<uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

// labels is a ready-made list such as endpoint="post", or empty, in which case the comma before le
// and the braces after _sum and _count are left out.
void Histogram::render(std::string& out, const char* name, const char* labels) const {
    char line[256];
    const char* comma = *labels ? "," : "";
    unsigned long long cumulative = 0;
    for (size_t b = 0; b <= bounds_.size(); ++b) {
        // Turns single counts into running totals: 3, 2, 1 prints as 3, 5, 6. The last total is
        // also printed as _count, so it agrees with the +Inf bucket even while samples arrive.
        cumulative += buckets_[b].load(std::memory_order_relaxed);
        if (b < bounds_.size())
            std::snprintf(line, sizeof line, "%s_bucket{%s%sle=\"%g\"} %llu\n", name, labels, comma, bounds_[b], cumulative);
        else
            std::snprintf(line, sizeof line, "%s_bucket{%s%sle=\"+Inf\"} %llu\n", name, labels, comma, cumulative);
        out += line;
    }
    const double sum = static_cast<double>(microseconds_.load(std::memory_order_relaxed)) / 1e6;
    if (*labels) std::snprintf(line, sizeof line, "%s_sum{%s} %.6f\n%s_count{%s} %llu\n", name, labels, sum, name, labels, cumulative);
    else std::snprintf(line, sizeof line, "%s_sum %.6f\n%s_count %llu\n", name, sum, name, cumulative);
    out += line;
}

int64_t Metrics::residentBytes() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    const bool ok = std::fscanf(f, "%ld %ld", &pages, &resident) == 2;
    std::fclose(f);
    return ok ? static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE) : 0;
}

uint64_t Metrics::requests(Endpoint e) const {
    uint64_t n = 0;
    for (const auto& c : endpoints_[static_cast<size_t>(e)].byStatus) n += c.load(std::memory_order_relaxed);
    return n;
}

std::string Metrics::render() const {
    std::string out;
    char line[256];
    auto add = [&](const char* fmt, auto... args) {
        std::snprintf(line, sizeof line, fmt, args...);
        out += line;
    };
    const auto get = [](const auto& a) { return static_cast<unsigned long long>(a.load(std::memory_order_relaxed)); };

    out += "# HELP duskward_requests_total Requests answered, by endpoint and status.\n"
           "# TYPE duskward_requests_total counter\n";
    for (size_t e = 0; e < kEndpoints; ++e)
        for (size_t s = 0; s < kStatuses.size(); ++s) {
            const auto n = get(endpoints_[e].byStatus[s]);
            if (!n) continue;
            if (kStatuses[s]) add("duskward_requests_total{endpoint=\"%s\",status=\"%d\"} %llu\n", endpointName(e), kStatuses[s], n);
            else add("duskward_requests_total{endpoint=\"%s\",status=\"other\"} %llu\n", endpointName(e), n);
        }
    out += "# HELP duskward_request_duration_seconds Time from a whole request read to its answer written.\n"
           "# TYPE duskward_request_duration_seconds histogram\n";
    for (size_t e = 0; e < kEndpoints; ++e) {
        const std::string labels = std::string("endpoint=\"") + endpointName(e) + "\"";
        endpoints_[e].latency.render(out, "duskward_request_duration_seconds", labels.c_str());
    }
    out += "# HELP duskward_refusals_total Requests and connections refused, by reason.\n"
           "# TYPE duskward_refusals_total counter\n";
    for (size_t r = 0; r < refusals_.size(); ++r)
        add("duskward_refusals_total{reason=\"%s\"} %llu\n", refusalName(static_cast<Refusal>(r)), get(refusals_[r]));
    add("# HELP duskward_database_errors_total Database operations that failed.\n"
        "# TYPE duskward_database_errors_total counter\nduskward_database_errors_total %llu\n", get(databaseErrors));
    add("# HELP duskward_posts_stored_total Posts stored.\n# TYPE duskward_posts_stored_total counter\n"
        "duskward_posts_stored_total %llu\n", get(postsStored));
    add("# HELP duskward_posts_duplicate_total Posts answered done without a new row (same post within the window).\n"
        "# TYPE duskward_posts_duplicate_total counter\nduskward_posts_duplicate_total %llu\n", get(postsDuplicate));
    add("# HELP duskward_commits_total Database transactions committed for posts (one per group of posts).\n"
        "# TYPE duskward_commits_total counter\nduskward_commits_total %llu\n", get(commits));
    out += "# HELP duskward_commit_duration_seconds Time to store one group of posts durably (statements, log write, flush).\n"
           "# TYPE duskward_commit_duration_seconds histogram\n";
    commitDuration.render(out, "duskward_commit_duration_seconds", "");
    out += "# HELP duskward_checkpoint_duration_seconds Copies of the write-ahead log into the database file, by the"
           " thread that ran them (the writer holds the next group back meanwhile).\n"
           "# TYPE duskward_checkpoint_duration_seconds histogram\n";
    backgroundCheckpoints.render(out, "duskward_checkpoint_duration_seconds", "thread=\"background\"");
    writerCheckpoints.render(out, "duskward_checkpoint_duration_seconds", "thread=\"writer\"");
    add("# HELP duskward_posts_pending Posts waiting for the database.\n# TYPE duskward_posts_pending gauge\n"
        "duskward_posts_pending %lld\n", static_cast<long long>(postsPending.load()));
    add("# HELP duskward_connections_open Connections open now.\n# TYPE duskward_connections_open gauge\n"
        "duskward_connections_open %lld\n", static_cast<long long>(connectionsOpen.load()));
    add("# HELP duskward_connections_lingering Refused connections reading their client's rest before they close.\n"
        "# TYPE duskward_connections_lingering gauge\nduskward_connections_lingering %lld\n",
        static_cast<long long>(connectionsLingering.load()));
    add("# HELP duskward_connections_total Connections accepted.\n# TYPE duskward_connections_total counter\n"
        "duskward_connections_total %llu\n", get(connectionsAccepted));
    add("# HELP duskward_certificate_reloads_total Certificate reloads, by result.\n"
        "# TYPE duskward_certificate_reloads_total counter\n"
        "duskward_certificate_reloads_total{result=\"ok\"} %llu\nduskward_certificate_reloads_total{result=\"failed\"} %llu\n",
        get(certificateReloads), get(certificateReloadFailures));
    add("# HELP duskward_tls_handshakes_total TLS handshakes completed, full or resumed by ticket.\n"
        "# TYPE duskward_tls_handshakes_total counter\n"
        "duskward_tls_handshakes_total{kind=\"full\"} %llu\nduskward_tls_handshakes_total{kind=\"resumed\"} %llu\n",
        get(handshakesFull), get(handshakesResumed));
    add("# HELP duskward_log_lines_dropped_total Access lines lost because the log could not keep up.\n"
        "# TYPE duskward_log_lines_dropped_total counter\nduskward_log_lines_dropped_total %llu\n", get(logLinesDropped));

    const long long rss = residentBytes();
    const long long open = connectionsOpen.load(std::memory_order_relaxed);
    const long long base = baseResidentBytes.load(std::memory_order_relaxed);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                       static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    add("# HELP process_resident_memory_bytes Resident memory.\n# TYPE process_resident_memory_bytes gauge\n"
        "process_resident_memory_bytes %lld\n", rss);
    add("# HELP process_cpu_seconds_total CPU time, user and system.\n# TYPE process_cpu_seconds_total counter\n"
        "process_cpu_seconds_total %.3f\n", cpu);
    add("# HELP process_open_fds Open file descriptors.\n# TYPE process_open_fds gauge\nprocess_open_fds %d\n", openFiles());
    add("# HELP process_max_fds The descriptor limit.\n# TYPE process_max_fds gauge\nprocess_max_fds %llu\n",
        static_cast<unsigned long long>(files.rlim_cur));
    add("# HELP duskward_uptime_seconds Time since the server started.\n# TYPE duskward_uptime_seconds gauge\n"
        "duskward_uptime_seconds %.3f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - kStarted).count());
    add("# HELP duskward_connection_memory_bytes Resident memory above the idle server's, per open connection.\n"
        "# TYPE duskward_connection_memory_bytes gauge\nduskward_connection_memory_bytes %lld\n",
        open > 0 && base > 0 && rss > base ? (rss - base) / open : 0);
    return out;
}

}  // namespace dw::scoreserver

#pragma once
// The score server: the game's two form posts over TLS (and plain HTTP for a
// reverse proxy), event-driven on a few network threads.
//
//   POST /duskward/PHP/postScore.php    name, score, score2, hash -> "done" once the row is durable
//   POST /duskward/PHP/getHighscore.php limit (1..100)            -> "name\tscore\tscore2\n" rows, best first
//   GET  /health                                                  -> "ok" (503 when the database fails)
//   GET  /metrics                                                 -> Prometheus text (loopback clients only)
//
// Every connection has deadlines (handshake, whole request, keep-alive idle,
// answer), every request has limits (header bytes and fields, body), and the
// number of open connections is capped in all and per address. Requests on one
// connection are answered in order (pipelining), HTTP/1.0 is answered as 1.0.
#include <memory>
#include <string>

#include "server/config.h"
#include "server/metrics.h"

namespace dw::scoreserver {

class ScoreServer {
public:
    // Opens the database and loads the certificate; throws std::runtime_error
    // with a message for the operator.
    explicit ScoreServer(ServerConfig config);
    ~ScoreServer();
    ScoreServer(const ScoreServer&) = delete;
    ScoreServer& operator=(const ScoreServer&) = delete;

    // Binds every listener (an address in use is an error: throws) and starts
    // serving on threads of its own.
    void start();
    int tlsPort() const;   // -1 without TLS
    int httpPort() const;  // -1 without plain HTTP

    // SIGHUP: a new certificate for new connections; on failure the old one stays.
    bool reloadCertificate(std::string& error);
    void reopenLog();
    // SIGTERM: stops accepting, closes idle connections, gives requests in flight
    // the drain timeout, then closes everything and stores the posts queued.
    void shutdown();

    Metrics& metrics();
    std::string describe() const;  // listeners and database, for the start-up line

    struct Impl;  // the sessions of the .cpp reach into it

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace dw::scoreserver

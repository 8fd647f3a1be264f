-- The game's table fetch, over and over on kept-alive connections.
wrk.method = "POST"
wrk.path = "/duskward/PHP/getHighscore.php"
wrk.body = "limit=100"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"

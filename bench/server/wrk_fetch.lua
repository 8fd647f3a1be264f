-- The game's table fetch, over and over on kept-alive connections, or with
-- "close" as the script's argument on a new connection each (as the game asks;
-- wrk resumes the TLS session when it can).
wrk.method = "POST"
wrk.path = "/duskward/PHP/getHighscore.php"
wrk.body = "limit=100"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
function init(args)
  if args[1] == "close" then wrk.headers["Connection"] = "close" end
end
function request()
  return wrk.format()
end

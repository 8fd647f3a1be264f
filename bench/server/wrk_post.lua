-- Unique score posts: each wrk thread sends the bodies of its own file
-- (PREFIX .. thread number .. ".txt", one URL-encoded form a line); with
-- "close" as the second argument, on a new connection each.
local threads = 0
function setup(thread)
  threads = threads + 1
  thread:set("id", threads)
end
function init(args)
  bodies = {}
  local f = assert(io.open(args[1] .. id .. ".txt"))
  for line in f:lines() do bodies[#bodies + 1] = line end
  f:close()
  n = 0
  headers = { ["Content-Type"] = "application/x-www-form-urlencoded" }
  if args[2] == "close" then headers["Connection"] = "close" end
end
function request()
  n = n + 1
  if n > #bodies then n = 1 end
  return wrk.format("POST", "/duskward/PHP/postScore.php?", headers, bodies[n])
end

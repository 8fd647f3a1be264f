#!/usr/bin/env bash
# The score server side by side with the PHP peer (nginx + php-fpm + SQLite),
# TLS on both, same machine, one run: wrk fetches and unique posts at -c16 and
# -c256 with keep-alive, a probe that opens a new connection per request (as the
# game does) alone and under -c256 load, the probe under 1,000 slow-header and
# 10,000 idle connections, and the server's memory under a header flood.
# Everything goes to loopback only and stops by itself.
#
#   bash scripts/server-bench.sh            (BENCH_SECONDS=10 per wrk run)
#   PHP_PEER_DIR=... to point at the peer's folder
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${DUSKWARD_BENCH_BUILD:-$here/build-bench}"
secs="${BENCH_SECONDS:-10}"
flood_secs="${FLOOD_SECONDS:-20}"
peer_src="${PHP_PEER_DIR:-}"
for candidate in "$here/../shared/peers/php-scores" "/work/shared/peers/php-scores"; do
  [[ -z "$peer_src" && -d "$candidate" ]] && peer_src="$candidate"
done
[[ -d "$peer_src" ]] || { echo "server-bench: no PHP peer folder (set PHP_PEER_DIR)"; exit 1; }

need=()
for p in wrk nginx php-fpm php-sqlite3 python3; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if ((${#need[@]})); then
  sudo_cmd=(); [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  "$here/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DDUSKWARD_CLIENT=OFF >/dev/null
fi
cmake --build "$build" -j 8 --target duskward-score-server score-probe score-flood >/dev/null
server="$build/apps/server/duskward-score-server"
probe="$build/bench/server/score-probe"
flood="$build/bench/server/score-flood"

work="$(mktemp -d /tmp/dw-server-bench-XXXXXX)"
chmod 755 "$work"  # nginx workers reach the php-fpm socket in it
ours_port=${OURS_PORT:-28443}; peer_tls=${PEER_TLS_PORT:-28444}; peer_plain=${PEER_PORT:-28080}
secret=246813
cleanup() {
  [[ -n "${ours_pid:-}" ]] && kill "$ours_pid" 2>/dev/null || true
  "$work/peer/run.sh" stop "$work/peerdb" >/dev/null 2>&1 || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=localhost \
  -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
cp -r "$peer_src" "$work/peer" && chmod -R u+w "$work/peer"

# The posts come from one address here, so the per-address rate limit is off.
DUSKWARD_SCORE_SECRET_KEY=$secret "$server" --cert "$work/cert.pem" --key "$work/key.pem" --port "$ours_port" \
  --database "$work/ours.sqlite" --post-rate 0 --access-log "$work/access.log" >"$work/ours.out" 2>"$work/ours.err" &
ours_pid=$!
TLS_PORT=$peer_tls TLS_CERT="$work/cert.pem" TLS_KEY="$work/key.pem" SCORES_SECRET=$secret \
  "$work/peer/run.sh" start "$peer_plain" "$work/peerdb" >/dev/null
for _ in $(seq 100); do grep -q "serving on" "$work/ours.out" 2>/dev/null && break; sleep 0.05; done
grep -q "serving on" "$work/ours.out" || { cat "$work/ours.err"; exit 1; }
for _ in $(seq 100); do  # the peer's first request creates its table
  curl -sfk -d limit=1 "https://127.0.0.1:$peer_tls/duskward/PHP/getHighscore.php" >/dev/null 2>&1 && break
  sleep 0.1
done

# ~10k rows in each, and the unique post bodies of every wrk run.
python3 - "$work" "$secret" <<'PY'
import hashlib, random, sqlite3, sys, urllib.parse
work, secret = sys.argv[1], sys.argv[2]
rng = random.Random(7)
rows = [("seed%05d" % i, rng.randrange(0, 500000), rng.randrange(1, 8)) for i in range(10000)]
for db in (work + "/ours.sqlite", work + "/peerdb/scores.db"):
    c = sqlite3.connect(db, timeout=30)
    c.executemany("INSERT INTO scores (name, score, score2) VALUES (?, ?, ?)", rows)
    c.commit(); c.close()
for label, per_thread in (("ours16", 150000), ("ours256", 150000), ("peer16", 30000), ("peer256", 30000)):
    for t in range(1, 5):
        with open("%s/%s-%d.txt" % (work, label, t), "w") as f:
            for i in range(per_thread):
                name, score, score2 = "%s-%d-%d" % (label, t, i), str(rng.randrange(0, 1000000)), str(rng.randrange(1, 8))
                h = hashlib.md5((name + score + score2 + secret).encode()).hexdigest()
                f.write(urllib.parse.urlencode({"name": name, "score": score, "score2": score2, "hash": h}) + "\n")
PY
sleep 0.5

count() { python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute('select count(*) from scores').fetchone()[0])" "$1"; }
db_of() { [[ $1 == ours ]] && echo "$work/ours.sqlite" || echo "$work/peerdb/scores.db"; }
port_of() { [[ $1 == ours ]] && echo "$ours_port" || echo "$peer_tls"; }

summary=()
run_wrk() {  # who kind conns
  local who=$1 kind=$2 c=$3 out before after
  before=$(count "$(db_of "$who")")
  if [[ $kind == fetch ]]; then
    out=$(wrk -t4 -c"$c" -d"${secs}s" --latency -s "$here/bench/server/wrk_fetch.lua" "https://127.0.0.1:$(port_of "$who")")
  else
    out=$(wrk -t4 -c"$c" -d"${secs}s" --latency -s "$here/bench/server/wrk_post.lua" "https://127.0.0.1:$(port_of "$who")" -- "$work/$who$c-")
  fi
  after=$(count "$(db_of "$who")")
  local rps p50 p99 errs
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p50=$(awk '$1=="50%" {print $2}' <<<"$out"); p99=$(awk '$1=="99%" {print $2}' <<<"$out")
  errs=$(awk '/Non-2xx/ {print $5}' <<<"$out"); errs=${errs:-0}
  local line
  line=$(printf '%-5s %-6s -c%-4s %10s req/s  p50 %9s  p99 %9s  non-2xx %s' "$who" "$kind" "$c" "$rps" "$p50" "$p99" "$errs")
  [[ $kind == post ]] && line+="  rows stored $((after - before))"
  echo "$line"; summary+=("$line")
}

echo "== wrk, keep-alive, TLS, -t4, ${secs}s each"
for who in ours peer; do
  for c in 16 256; do run_wrk "$who" fetch "$c"; run_wrk "$who" post "$c"; done
done

echo "== probe: a new TLS connection per request"
for who in ours peer; do
  line=$("$probe" --port "$(port_of "$who")" --ca "$work/cert.pem" --seconds 5 --label "$who probe, idle server"); echo "$line"; summary+=("$line")
done
for who in ours peer; do
  wrk -t4 -c256 -d"$((secs + 2))s" -s "$here/bench/server/wrk_fetch.lua" "https://127.0.0.1:$(port_of "$who")" >/dev/null &
  wrk_pid=$!
  sleep 1
  line=$("$probe" --port "$(port_of "$who")" --ca "$work/cert.pem" --seconds "$secs" --label "$who probe under wrk -c256"); echo "$line"; summary+=("$line")
  wait "$wrk_pid"
done

echo "== probe under 1,000 slow-header and 10,000 idle connections"
for who in ours peer; do
  "$flood" --port "$(port_of "$who")" --idle 10000 --slow 1000 --seconds "$flood_secs" --sources 64 2>"$work/flood-$who.log" >"$work/flood-$who.out" &
  flood_pid=$!
  sleep 6
  line=$("$probe" --port "$(port_of "$who")" --ca "$work/cert.pem" --seconds 10 --label "$who probe under the flood")
  held=$(grep open "$work/flood-$who.log" | sort -t' ' -k2 -n | tail -n1)  # the most held open at once
  echo "$line   [$held]"; summary+=("$line   [$held]")
  wait "$flood_pid" || true
  sleep 2
done

echo "== memory under a header flood (a fresh server; 100 connections sending header fields as fast as they can)"
kill "$ours_pid"; wait "$ours_pid" 2>/dev/null || true
DUSKWARD_SCORE_SECRET_KEY=$secret "$server" --cert "$work/cert.pem" --key "$work/key.pem" --port "$ours_port" \
  --database "$work/ours.sqlite" --post-rate 0 --access-log "$work/access.log" >"$work/ours.out" 2>"$work/ours.err" &
ours_pid=$!
for _ in $(seq 100); do grep -q "serving on" "$work/ours.out" 2>/dev/null && break; sleep 0.05; done
rss_of() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
start_rss=$(rss_of "$ours_pid")
"$flood" --port "$ours_port" --headers 100 --seconds 15 --sources 64 2>"$work/hflood.log" >/dev/null &
hflood=$!
max=0
sleep 1
"$probe" --port "$ours_port" --ca "$work/cert.pem" --seconds 10 --label "ours probe during the header flood" >"$work/hprobe.out" &
hprobe=$!
for _ in $(seq 50); do r=$(rss_of "$ours_pid"); ((r > max)) && max=$r; sleep 0.25; done
wait "$hprobe"; line=$(cat "$work/hprobe.out")
wait "$hflood" || true
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$ours_pid/status")
line2=$(printf 'ours RSS under the header flood: %d kB before, %d kB at most sampled, peak (VmHWM) %d kB   [%s]' \
  "$start_rss" "$max" "$hwm" "$(tail -n1 "$work/hflood.log")")
echo "$line"; echo "$line2"; summary+=("$line" "$line2")

echo
echo "== summary"
printf '%s\n' "${summary[@]}"
echo "server metrics (refusals):"
curl -sk "https://127.0.0.1:$ours_port/metrics" | grep -E '^duskward_(refusals_total|commits_total|posts_stored_total|database_errors_total)' | grep -v ' 0$' || true

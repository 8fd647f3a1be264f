#!/usr/bin/env bash
# The score server side by side with the PHP peer (nginx + php-fpm + SQLite),
# TLS on both, same machine, one run: wrk fetches and unique posts at -c16 and
# -c256 with keep-alive, a probe that talks as the game does (its own web
# layer, a new connection per request; and as older game builds did, with
# Nagle on) alone and under -c256 load, the probe
# under 1,000 slow-header and 10,000 idle connections, and the server's memory
# under a header flood. Everything goes to loopback only and stops by itself.
#
# The servers and the load run on separate cores (taskset), so that neither
# takes the other's: SERVER_CPUS for both servers (ours and nginx + php-fpm, one
# after the other), CLIENT_CPUS for wrk, the probe and the floods. Each line
# says what the machine's load was when it ran: other work on the same cores
# shows as a wide tail.
#
#   bash scripts/server-bench.sh            (BENCH_SECONDS=10 per wrk run)
#   PHP_PEER_DIR=... to point at the peer's folder
#   SERVER_CPUS=0-3 CLIENT_CPUS=4-7         (the defaults with 8 cores or more; unset: no pinning)
#   SERVER_BIN=path                         a server binary to measure instead of this tree's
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
if [[ -z "${SERVER_CPUS+set}" && -z "${CLIENT_CPUS+set}" && $(nproc) -ge 8 ]]; then
  SERVER_CPUS=0-3 CLIENT_CPUS=4-7
fi
server_cpus="${SERVER_CPUS:-}" client_cpus="${CLIENT_CPUS:-}"
on_server=(); [[ -n "$server_cpus" ]] && on_server=(taskset -c "$server_cpus")
on_client=(); [[ -n "$client_cpus" ]] && on_client=(taskset -c "$client_cpus")
wrk_threads=4
if [[ -n "$client_cpus" ]]; then
  wrk_threads=$(taskset -c "$client_cpus" nproc)
  ((wrk_threads > 8)) && wrk_threads=8
fi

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
cmake --build "$build" -j 4 --target duskward-score-server score-probe score-flood >/dev/null
server="${SERVER_BIN:-$build/apps/server/duskward-score-server}"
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

load() { cut -d' ' -f1 /proc/loadavg; }
echo "== $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 min); servers on cores ${server_cpus:-any}, load tools on ${client_cpus:-any}, wrk -t$wrk_threads"

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=localhost \
  -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
cp -r "$peer_src" "$work/peer" && chmod -R u+w "$work/peer"
# The flood must reach the peer as it reaches ours: in this copy nginx may hold
# as many connections as our server does (16384), with a worker per server
# core (ours has a thread per core), and both get the same descriptor limit.
sed -i 's/worker_connections 1024;/worker_connections 16384;/' "$work/peer/run.sh"
grep -q 'worker_connections 16384;' "$work/peer/run.sh" || { echo "server-bench: cannot raise the peer's worker_connections"; exit 1; }
peer_workers=4
[[ -n "$server_cpus" ]] && peer_workers=$(taskset -c "$server_cpus" nproc)
((peer_workers > 8)) && peer_workers=8
ulimit -n "$(ulimit -Hn)"
# A client that prefers X25519 (the machine's own configuration puts P-384 first).
cat >"$work/x25519.cnf" <<'CNF'
openssl_conf = init
[init]
ssl_conf = ssl
[ssl]
system_default = sys
[sys]
Groups = X25519:P-256
CNF
root_flag=(); [[ $(id -u) -eq 0 ]] && root_flag=(--allow-root)

start_ours() {
  # The posts come from one address here, so the per-address rate limit is off.
  DUSKWARD_SCORE_SECRET_KEY=$secret "${on_server[@]}" "$server" --cert "$work/cert.pem" --key "$work/key.pem" \
    --port "$ours_port" --database "$work/ours.sqlite" --post-rate 0 --access-log "$work/access.log" "${root_flag[@]}" \
    >"$work/ours.out" 2>"$work/ours.err" &
  ours_pid=$!
  for _ in $(seq 100); do grep -q "serving on" "$work/ours.out" 2>/dev/null && break; sleep 0.05; done
  grep -q "serving on" "$work/ours.out" || { cat "$work/ours.err"; exit 1; }
}
start_ours
NGINX_WORKERS=$peer_workers TLS_PORT=$peer_tls TLS_CERT="$work/cert.pem" TLS_KEY="$work/key.pem" SCORES_SECRET=$secret \
  "${on_server[@]}" "$work/peer/run.sh" start "$peer_plain" "$work/peerdb" >/dev/null
for _ in $(seq 100); do  # the peer's first request creates its table
  curl -sfk -d limit=1 "https://127.0.0.1:$peer_tls/duskward/PHP/getHighscore.php" >/dev/null 2>&1 && break
  sleep 0.1
done

# ~10k rows in each, and the unique post bodies of every wrk run.
python3 - "$work" "$secret" "$wrk_threads" <<'PY'
import hashlib, random, sqlite3, sys, urllib.parse
work, secret, threads = sys.argv[1], sys.argv[2], int(sys.argv[3])
rng = random.Random(7)
rows = [("seed%05d" % i, rng.randrange(0, 500000), rng.randrange(1, 8)) for i in range(10000)]
for db in (work + "/ours.sqlite", work + "/peerdb/scores.db"):
    c = sqlite3.connect(db, timeout=30)
    c.executemany("INSERT INTO scores (name, score, score2) VALUES (?, ?, ?)", rows)
    c.commit(); c.close()
for label, total in (("ours16", 600000), ("ours256", 600000), ("peer16", 120000), ("peer256", 120000)):
    for t in range(1, threads + 1):
        with open("%s/%s-%d.txt" % (work, label, t), "w") as f:
            for i in range(total // threads):
                name, score, score2 = "%s-%d-%d" % (label, t, i), str(rng.randrange(0, 1000000)), str(rng.randrange(1, 8))
                h = hashlib.md5((name + score + score2 + secret).encode()).hexdigest()
                f.write(urllib.parse.urlencode({"name": name, "score": score, "score2": score2, "hash": h}) + "\n")
PY
sleep 0.5

count() { python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute('select count(*) from scores').fetchone()[0])" "$1"; }
db_of() { [[ $1 == ours ]] && echo "$work/ours.sqlite" || echo "$work/peerdb/scores.db"; }
port_of() { [[ $1 == ours ]] && echo "$ours_port" || echo "$peer_tls"; }
# CPU seconds used so far by a server: ours, or nginx and php-fpm with all their workers.
cpu_of() {
  local pids
  if [[ $1 == ours ]]; then pids=$ours_pid
  else
    local masters; masters="$(cat "$work/peerdb/nginx.pid" "$work/peerdb/fpm.pid")"
    pids="$masters $(for m in $masters; do ps -o pid= --ppid "$m"; done)"
  fi
  # shellcheck disable=SC2086
  for p in $pids; do cat "/proc/$p/stat" 2>/dev/null; done |
    awk -v hz="$(getconf CLK_TCK)" '{sub(/^.*\) /, ""); t += $12 + $13} END {printf "%.3f", t / hz}'
}
# Busy time of the servers' cores in seconds, whoever ran on them (all cores
# when unpinned): less a server's own CPU time, what other work took there.
cores_busy() {
  python3 - "$server_cpus" "$(getconf CLK_TCK)" <<'PY'
import sys
cpu_list, hz = sys.argv[1], int(sys.argv[2])
cpus = set()
for part in filter(None, cpu_list.split(",")):
    a, _, b = part.partition("-")
    cpus.update(range(int(a), int(b or a) + 1))
t = 0
for line in open("/proc/stat"):
    f = line.split()
    if f[0].startswith("cpu") and f[0] != "cpu" and (not cpus or int(f[0][3:]) in cpus):
        t += sum(int(x) for x in f[1:4] + f[6:9])  # user nice system, irq softirq steal
print("%.3f" % (t / hz))
PY
}
# Times the server's threads were taken off a core they still wanted.
preempted_of() {
  [[ $1 == ours ]] || { echo 0; return; }
  cat /proc/"$ours_pid"/task/*/status 2>/dev/null | awk '/^nonvoluntary_ctxt_switches/ {n += $2} END {print n + 0}'
}
metrics() { curl -sk "https://127.0.0.1:$ours_port/metrics"; }
# Commits during one run, from two snapshots of the histogram.
commit_figures() {
  python3 - "$1" "$2" <<'PY'
import re, sys
def read(path):
    b, s, n = {}, 0.0, 0
    for line in open(path):
        m = re.match(r'duskward_commit_duration_seconds_bucket\{le="([^"]+)"\} (\d+)', line)
        if m: b[m.group(1)] = int(m.group(2))
        elif line.startswith("duskward_commit_duration_seconds_sum "): s = float(line.split()[1])
        elif line.startswith("duskward_commit_duration_seconds_count "): n = int(line.split()[1])
    return b, s, n
(b0, s0, n0), (b1, s1, n1) = read(sys.argv[1]), read(sys.argv[2])
n = n1 - n0
if n <= 0: print("no commits"); sys.exit()
keys = sorted((k for k in b1 if k != "+Inf"), key=float) + ["+Inf"]
def at_most(p):
    for k in keys:
        if b1[k] - b0.get(k, 0) >= p * n: return "<= %g ms" % (float(k) * 1000) if k != "+Inf" else "> 500 ms"
print("%d commits, mean %.2f ms, p50 %s, p90 %s, p99 %s" % (n, (s1 - s0) / n * 1000, at_most(.5), at_most(.9), at_most(.99)))
PY
}

summary=()
run_wrk() {  # who kind conns [close: a new connection per request]
  local who=$1 kind=$2 c=$3 close=${4:-} out before after cpu0 cpu1 l
  before=$(count "$(db_of "$who")")
  [[ $who == ours ]] && metrics >"$work/m0.txt"
  l=$(load); cpu0=$(cpu_of "$who"); busy0=$(cores_busy); pre0=$(preempted_of "$who")
  if [[ $kind == fetch ]]; then
    out=$("${on_client[@]}" wrk -t"$wrk_threads" -c"$c" -d"${secs}s" --latency -s "$here/bench/server/wrk_fetch.lua" \
      "https://127.0.0.1:$(port_of "$who")" -- $close)
  else
    out=$("${on_client[@]}" wrk -t"$wrk_threads" -c"$c" -d"${secs}s" --latency -s "$here/bench/server/wrk_post.lua" \
      "https://127.0.0.1:$(port_of "$who")" -- "$work/$who$c-" $close)
  fi
  cpu1=$(cpu_of "$who"); busy1=$(cores_busy); pre1=$(preempted_of "$who")
  after=$(count "$(db_of "$who")")
  local rps p50 p99 errs n us others
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  n=$(awk '/requests in/ {print $1}' <<<"$out")
  p50=$(awk '$1=="50%" {print $2}' <<<"$out"); p99=$(awk '$1=="99%" {print $2}' <<<"$out")
  errs=$(awk '/Non-2xx/ {print $5}' <<<"$out"); errs=${errs:-0}
  us=$(awk -v a="$cpu0" -v b="$cpu1" -v n="$n" 'BEGIN {printf "%.1f", (n > 0 ? (b - a) * 1e6 / n : 0)}')
  others=$(awk -v a="$busy0" -v b="$busy1" -v c0="$cpu0" -v c1="$cpu1" -v s="$secs" \
    'BEGIN {o = (b - a) - (c1 - c0); printf "%.2f", (o > 0 ? o / s : 0)}')
  local line
  [[ -n $close ]] && kind+="/new"
  line=$(printf '%-5s %-10s -c%-4s %10s req/s  p50 %9s  p99 %9s  cpu %6s us/req  non-2xx %s' "$who" "$kind" "$c" "$rps" "$p50" "$p99" "$us" "$errs")
  [[ $kind == post* ]] && line+="  rows stored $((after - before))"
  line+="  (load $l; other work on the servers' cores: $others cores"
  [[ $who == ours ]] && line+=", our threads preempted $(((pre1 - pre0) / secs))/s"
  line+=")"
  echo "$line"; summary+=("$line")
  if [[ $who == ours && $kind == post ]]; then
    metrics >"$work/m1.txt"
    line="      the commits of that run: $(commit_figures "$work/m0.txt" "$work/m1.txt")"
    echo "$line"; summary+=("$line")
  fi
}

echo "== the disk: one durable commit of one row (SQLite WAL, synchronous=FULL) in the servers' folder, 500 times"
line=$(python3 - "$work/disk.sqlite" <<'PY'
import sqlite3, sys, time
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute("PRAGMA journal_mode=WAL"); c.execute("PRAGMA synchronous=FULL"); c.execute("CREATE TABLE t (x)")
ms = []
for i in range(500):
    t = time.perf_counter(); c.execute("BEGIN IMMEDIATE"); c.execute("INSERT INTO t VALUES (?)", (i,)); c.execute("COMMIT")
    ms.append((time.perf_counter() - t) * 1000)
ms.sort()
print("disk: one-row durable commit p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms" % (ms[250], ms[450], ms[495], ms[-1]))
PY
)
line+="  (load $(load))"
echo "$line"; summary+=("$line")

echo "== wrk, keep-alive, TLS, -t$wrk_threads, ${secs}s each"
for who in ours peer; do
  for c in 16 256; do run_wrk "$who" fetch "$c"; run_wrk "$who" post "$c"; done
done
echo "== wrk, a new TLS connection per request (Connection: close; wrk resumes sessions), -t$wrk_threads, ${secs}s each"
for who in ours peer; do
  for c in 16 256; do run_wrk "$who" fetch "$c" close; run_wrk "$who" post "$c" close; done
done

echo "== probe: as the game asks, a new TLS connection per request"
for who in ours peer; do
  line=$("${on_client[@]}" "$probe" --port "$(port_of "$who")" --ca "$work/cert.pem" --seconds 5 --label "$who probe, idle server")
  echo "$line  (load $(load))"; summary+=("$line  (load $(load))")
  line=$(OPENSSL_CONF="$work/x25519.cnf" "${on_client[@]}" "$probe" --port "$(port_of "$who")" --ca "$work/cert.pem" --seconds 5 \
    --label "$who probe, idle server, client preferring X25519")
  echo "$line  (load $(load))"; summary+=("$line  (load $(load))")
  line=$("${on_client[@]}" "$probe" --port "$(port_of "$who")" --ca "$work/cert.pem" --seconds 5 --post "$secret" \
    --label "$who probe posting, idle server")
  echo "$line  (load $(load))"; summary+=("$line  (load $(load))")
  line=$("${on_client[@]}" "$probe" --port "$(port_of "$who")" --ca "$work/cert.pem" --seconds 5 --post "$secret" --nagle 1 \
    --label "$who probe posting with Nagle on (older game builds), idle server")
  echo "$line  (load $(load))"; summary+=("$line  (load $(load))")
done
for who in ours peer; do
  "${on_client[@]}" wrk -t"$wrk_threads" -c256 -d"$((secs + 2))s" -s "$here/bench/server/wrk_fetch.lua" "https://127.0.0.1:$(port_of "$who")" >/dev/null &
  wrk_pid=$!
  sleep 1
  line=$("${on_client[@]}" "$probe" --port "$(port_of "$who")" --ca "$work/cert.pem" --seconds "$secs" --label "$who probe under wrk -c256")
  echo "$line  (load $(load))"; summary+=("$line  (load $(load))")
  wait "$wrk_pid"
done

# Resident memory of a server in kB: ours, or nginx and php-fpm with all their workers.
rss_all() {
  local pids
  if [[ $1 == ours ]]; then pids=$ours_pid
  else
    local masters; masters="$(cat "$work/peerdb/nginx.pid" "$work/peerdb/fpm.pid")"
    pids="$masters $(for m in $masters; do ps -o pid= --ppid "$m"; done)"
  fi
  # shellcheck disable=SC2086
  for p in $pids; do awk '/VmRSS/ {print $2}' "/proc/$p/status" 2>/dev/null; done | awk '{t += $1} END {print t + 0}'
}
echo "== probe under 1,000 slow-header and 10,000 idle connections (flood and probe with this machine's curve preference, then X25519 first)"
for curves in machine x25519; do
  conf=(); [[ $curves == x25519 ]] && conf=(env OPENSSL_CONF="$work/x25519.cnf")
  for who in ours peer; do
    rss0=$(rss_all "$who")
    "${conf[@]}" "${on_client[@]}" "$flood" --port "$(port_of "$who")" --idle 10000 --slow 1000 --seconds "$flood_secs" --sources 64 \
      2>"$work/flood-$who.log" >"$work/flood-$who.out" &
    flood_pid=$!
    sleep 6
    "${conf[@]}" "${on_client[@]}" "$probe" --port "$(port_of "$who")" --ca "$work/cert.pem" --seconds 10 \
      --label "$who probe under the flood ($curves curves)" >"$work/fprobe.out" &
    probe_pid=$!
    rss_max=0
    for _ in $(seq 40); do r=$(rss_all "$who"); ((r > rss_max)) && rss_max=$r; sleep 0.25; done
    wait "$probe_pid"; line=$(cat "$work/fprobe.out")
    held=$(grep open "$work/flood-$who.log" | sort -t' ' -k2 -n | tail -n1)  # the most held open at once
    wait "$flood_pid" || true
    # Handshakes the flood completed, in all and per second of the flood.
    opened=$(awk '/opened in all/ {print $2}' "$work/flood-$who.out")
    line+=$(printf '   [%s; %s handshakes completed, %s/s; RSS %d kB before, %d kB at most]' "$held" "${opened:-0}" \
      "$(awk -v n="${opened:-0}" -v s="$flood_secs" 'BEGIN {printf "%.0f", n / s}')" "$rss0" "$rss_max")
    echo "$line"; summary+=("$line")
    sleep 2
  done
done

echo "== memory under a header flood (a fresh server; 100 connections sending header fields as fast as they can)"
kill "$ours_pid"; wait "$ours_pid" 2>/dev/null || true
start_ours
rss_of() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
start_rss=$(rss_of "$ours_pid")
"${on_client[@]}" "$flood" --port "$ours_port" --headers 100 --seconds 15 --sources 64 2>"$work/hflood.log" >/dev/null &
hflood=$!
max=0
sleep 1
"${on_client[@]}" "$probe" --port "$ours_port" --ca "$work/cert.pem" --seconds 10 --label "ours probe during the header flood" >"$work/hprobe.out" &
hprobe=$!
for _ in $(seq 50); do r=$(rss_of "$ours_pid"); ((r > max)) && max=$r; sleep 0.25; done
wait "$hprobe"; line=$(cat "$work/hprobe.out")
wait "$hflood" || true
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$ours_pid/status")
line2=$(printf 'ours RSS under the header flood: %d kB before, %d kB at most sampled, peak (VmHWM) %d kB   [%s]' \
  "$start_rss" "$max" "$hwm" "$(tail -n1 "$work/hflood.log")")
echo "$line"; echo "$line2"; summary+=("$line" "$line2")

echo
echo "== summary (load at the end $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%s\n' "${summary[@]}"
echo "server metrics (refusals):"
metrics | grep -E '^duskward_(refusals_total|commits_total|posts_stored_total|database_errors_total|checkpoint_duration_seconds_count)' | grep -v ' 0$' || true

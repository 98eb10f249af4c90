#!/usr/bin/env bash
# Does the real terminal keep reading its connection on a busy machine? Starts N terminals as processes of
# their own on one X display, each with a home of its own made as scripts/start.sh makes it (connecting at
# start with the demo password; every other one opens the default configuration at the login, the later half in
# Russian), each logged in
# to a test broker of its own that streams quotes, chat lines, news, history replies and option tables all the
# while, with one busy loop per processor beside them. Each terminal is judged from outside:
#  - the count of messages it says it has read, carried by its every ping and reported by its broker, grows
#    from each ping to the next;
#  - the kernel's receive queue of its connection drains (ss): one that stays filled for 30 s is not read;
#  - the link's safety net never had to read for it (its warning on stderr);
#  - it is still running, on the one session it logged in with.
#   link-reading.sh TERMINAL TESTBROKER DEMOCONFIG
# Environment: LINK_TERMINALS (default 4), LINK_SECONDS (measured time after the logins, default 120),
# LINK_BUSY (busy loops per processor, default 1).
# Without Xvfb or ss the run is skipped (exit 77); under CI (CI=true) it fails.
set -u
term=$1 broker=$2 dc=$3
n=${LINK_TERMINALS:-4}
secs=${LINK_SECONDS:-120}
for tool in Xvfb ss; do
  if ! command -v "$tool" >/dev/null; then
    echo "link-reading: $tool is not installed (scripts/deps.sh installs it)" >&2
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/link-reading-XXXXXX")
pids=()
busy=()
finish() {
  kill "${busy[@]}" "${pids[@]}" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$dir"
}
trap finish EXIT
fail() {
  echo "link-reading: $*" >&2
  for f in "$dir"/*.log; do
    echo "---- $(basename "$f") (last lines)" >&2
    tail -n 15 "$f" >&2
  done
  exit 1
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
pids+=($!)
for _ in $(seq 600); do [ -s "$dir/display" ] && break; sleep 0.1; done
[ -s "$dir/display" ] || fail "Xvfb did not start"
display=":$(head -n1 "$dir/display")"

ports=()
for i in $(seq "$n"); do
  h=$dir/home$i
  mkdir -p "$h" "$dir/user$i"
  # A port the broker takes itself, read back from its first line.
  "$broker" --port 0 --rate 20 --steady $((secs + 600)) --report-pings >"$dir/broker$i.log" 2>&1 &
  pids+=($!)
  port=
  for _ in $(seq 600); do
    port=$(sed -n 's/^testbroker listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$dir/broker$i.log")
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || fail "broker $i did not start"
  ports+=("$port")
  HOME=$dir/user$i QT_QPA_PLATFORM=offscreen "$dc" --out "$h/DefDesktop.bv" --settings "$h/KL_setup.ini" \
    --port "$port" >"$dir/democonfig$i.log" 2>&1 || fail "democonfig failed for terminal $i"
  # Connecting at start with the stored demo password (base64 of demo123), reconnecting as users have it.
  sed -i -e 's/^\[Settings\]\(\r\?\)$/[Settings]\1\nFDesktop=1\1\nAutoReconnect=1\1/' \
         -e 's/^Login=demo\(\r\?\)$/Login=demo\1\nKeyID=ZGVtbzEyMw==\1/' "$h/KL_setup.ini"
  [ $((i % 2)) -eq 0 ] && sed -i 's/^LoadDefDesktop=1\(\r\?\)$/LoadDefDesktop=0\1/' "$h/KL_setup.ini"
  # The later half speaks Russian.
  [ "$i" -gt $((n / 2)) ] && sed -i 's/^InterfaceLanguage=0\(\r\?\)$/InterfaceLanguage=1\1/' "$h/KL_setup.ini"
  grep -q '^KeyID=' "$h/KL_setup.ini" && grep -q '^FDesktop=1' "$h/KL_setup.ini" ||
    fail "the settings of terminal $i were not written as expected"
done

for _ in $(seq $(( $(nproc) * ${LINK_BUSY:-1} ))); do
  (exec yes >/dev/null) &
  busy+=($!)
done

for i in $(seq "$n"); do
  DISPLAY=$display QT_QPA_PLATFORM=xcb HOME=$dir/user$i XDG_CONFIG_HOME=$dir/user$i/.config \
    XDG_DATA_HOME=$dir/user$i/.local/share DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent \
    "$term" --home "$dir/home$i" >"$dir/term$i.log" 2>&1 &
  pids+=($!)
  tpid[$i]=$!
done

# Every terminal logs in and sends its first ping (the session is ready), within five minutes on a loaded
# machine.
deadline=$(( $(date +%s) + 300 ))
for i in $(seq "$n"); do
  until grep -q '^ping session ' "$dir/broker$i.log"; do
    kill -0 "${tpid[$i]}" 2>/dev/null || fail "terminal $i ended before its session was ready"
    [ "$(date +%s)" -lt "$deadline" ] || fail "terminal $i did not log in"
    sleep 1
  done
done

# The measured time: the receive queues every 2 s.
declare -A full
end=$(( $(date +%s) + secs ))
while [ "$(date +%s)" -lt "$end" ]; do
  sleep 2
  for i in $(seq "$n"); do
    q=$(ss -Htn state established "( dport = :${ports[$((i - 1))]} )" 2>/dev/null | awk '{s += $1} END {print s + 0}')
    if [ "$q" -gt 0 ]; then full[$i]=$(( ${full[$i]:-0} + 1 )); else full[$i]=0; fi
    [ "${full[$i]}" -ge 15 ] && fail "terminal $i stopped reading: $q bytes waited in its receive queue for 30 s"
  done
done

problems=()
for i in $(seq "$n"); do
  kill -0 "${tpid[$i]}" 2>/dev/null || { problems+=("terminal $i ended"); continue; }
  grep -q 'waited unread' "$dir/term$i.log" && problems+=("terminal $i: the safety net had to read its link")
  sessions=$(grep -c '^flood .* login (session' "$dir/broker$i.log")
  [ "$sessions" -eq 1 ] || problems+=("terminal $i logged in $sessions times")
  # The counts of the pings of the measured time: one every 10 s, each above the one before.
  counts=$(awk '/^ping session / {print $5}' "$dir/broker$i.log" | tail -n $(( secs / 10 )))
  k=$(echo "$counts" | grep -c .)
  [ "$k" -ge $(( secs / 10 - 3 )) ] || problems+=("terminal $i sent $k pings in $secs s")
  stood=$(echo "$counts" | awk 'NR > 1 && $1 <= last {print "stood at " last; exit} {last = $1}')
  [ -z "$stood" ] || problems+=("terminal $i stopped reading: its read count $stood")
  echo "terminal $i: read counts at its pings: $(echo $counts)"
done
[ ${#problems[@]} -eq 0 ] || fail "$(printf '%s; ' "${problems[@]}")"
echo "link-reading: $n of $n terminals kept reading for $secs s (load $(cut -d' ' -f1 /proc/loadavg))"

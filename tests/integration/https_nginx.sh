# kestrune-cli over https against a real nginx with a throwaway CA: fresh,
# resumed and segmented downloads, redirects between https and http, and every
# kind of bad server (untrusted, expired, wrong name, old protocol, a peer that
# hangs up, talks nonsense or stalls in the handshake).
source "$KESTRUNE_ROOT/tests/integration/common.bash"
source "$KESTRUNE_ROOT/tests/integration/tls_pki.bash"
W="$KI_WORK"
mkdir -p "$W/www" "$W/home" "$W/down" "$W/nginx/logs" "$W/nginx/tmp"
make_test_pki "$W/pki" || { fail "making the test certificates"; exit 1; }
head -c 3000000 /dev/urandom > "$W/www/small.bin"
head -c 40000000 /dev/urandom > "$W/www/large.bin"

GOOD=$(free_port); EXPIRED=$(free_port); WRONG=$(free_port); STRANGER=$(free_port)
OLD=$(free_port); PLAIN=$(free_port)
LOG="$W/nginx/logs/access.log"
tls_server() {  # PORT CERT PROTOCOLS [LOCATIONS]
    cat <<CONF
    server {
        listen 127.0.0.1:$1 ssl;
        ssl_certificate $W/pki/$2.pem;
        ssl_certificate_key $W/pki/$2.key;
        ssl_protocols $3;
        ssl_ciphers DEFAULT:@SECLEVEL=0;
        root $W/www;
        ${4:-}
    }
CONF
}
cat > "$W/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $W/nginx/nginx.pid;
error_log $W/nginx/logs/error.log;
events { worker_connections 256; }
http {
    log_format tls '\$server_port \$request_method \$uri \$status \$body_bytes_sent '
                   '"\$http_range" "\$http_cookie" "\$http_authorization" \$ssl_protocol';
    access_log $LOG tls;
    client_body_temp_path $W/nginx/tmp;
    proxy_temp_path $W/nginx/tmp;
    fastcgi_temp_path $W/nginx/tmp;
    uwsgi_temp_path $W/nginx/tmp;
    scgi_temp_path $W/nginx/tmp;
    default_type application/octet-stream;
    sendfile on;
$(tls_server "$GOOD" good "TLSv1.2 TLSv1.3" "
        location = /to-plain { add_header Set-Cookie \"sid=secret\" always;
                               return 302 http://127.0.0.1:$PLAIN/back; }
        location = /auth-away { return 302 http://localhost:$PLAIN/small.bin; }")
$(tls_server "$EXPIRED" expired "TLSv1.2 TLSv1.3")
$(tls_server "$WRONG" wrongname "TLSv1.2 TLSv1.3")
$(tls_server "$STRANGER" stranger "TLSv1.2 TLSv1.3")
$(tls_server "$OLD" good "TLSv1")
    server {
        listen 127.0.0.1:$PLAIN;
        root $W/www;
        location = /back { return 302 https://127.0.0.1:$GOOD/small.bin; }
        location = /plain-cookie { add_header Set-Cookie "sid=plain" always;
                                   return 302 /small.bin; }
    }
}
CONF
nginx -c "$W/nginx/nginx.conf" -p "$W/nginx/" >"$W/nginx/logs/stderr.log" 2>&1 &
KI_PIDS+=($!)
wait_port "$PLAIN" && wait_port "$GOOD" || { cat "$W/nginx/logs/"*; fail "nginx with TLS"; exit 1; }

K=(--home "$W/home")
CA=(--ca-file "$W/pki/ca.pem")
"$CLI" "${K[@]}" config Limits wait 1 >/dev/null
S="https://127.0.0.1:$GOOD"

# --- good certificate --------------------------------------------------------
run_cli 0 "https fresh download" "${K[@]}" get --quiet "${CA[@]}" --dir "$W/down" "$S/small.bin"
check "https download is byte-identical" same_file "$W/www/small.bin" "$W/down/small.bin"
check "the client spoke TLS 1.3 to nginx" grep -q "^$GOOD GET /small.bin 20[06] .* TLSv1.3" "$LOG"
run_cli 0 "localhost by name" "${K[@]}" get --quiet "${CA[@]}" --dir "$W/down/byname" \
    "https://localhost:$GOOD/small.bin"
check "download by name is byte-identical" same_file "$W/www/small.bin" "$W/down/byname/small.bin"

mkdir -p "$W/resume"
head -c 17000001 "$W/www/large.bin" > "$W/resume/large.bin"
: > "$LOG"
run_cli 0 "https resume" "${K[@]}" get --quiet "${CA[@]}" --dir "$W/resume" "$S/large.bin"
check "resumed https file is byte-identical" same_file "$W/www/large.bin" "$W/resume/large.bin"
check "resume was a 206 from the partial length" grep -qE "GET /large.bin 206 [0-9]+ \"bytes=17000001-[0-9]*\"" "$LOG"

mkdir -p "$W/seg8"
: > "$LOG"
run_cli 0 "https with 8 segments" "${K[@]}" get --quiet --segments 8 "${CA[@]}" --dir "$W/seg8" "$S/large.bin"
check "8-segment https file is byte-identical" same_file "$W/www/large.bin" "$W/seg8/large.bin"
check "segments each had their own TLS connection" test "$(grep -c "^$GOOD GET /large.bin 206" "$LOG")" -ge 4
check "no segment files left" test -z "$(ls "$W/seg8" | grep -v '^large.bin$')"

# https -> http -> https, with a cookie set over https.
mkdir -p "$W/redir"
: > "$LOG"
run_cli 0 "redirect https->http->https" "${K[@]}" get --quiet "${CA[@]}" --dir "$W/redir" "$S/to-plain"
check "redirected file is byte-identical" same_file "$W/www/small.bin" "$W/redir/small.bin"
check "the chain went through the plain server" grep -q "^$PLAIN GET /back 302" "$LOG"
check "an https cookie never travels over http" grep -q "^$PLAIN GET /back 302 [0-9]* \"[^\"]*\" \"-\" " "$LOG"
mkdir -p "$W/redir-plain"
: > "$LOG"
run_cli 0 "plain redirect with a cookie" "${K[@]}" get --quiet --dir "$W/redir-plain" \
    "http://127.0.0.1:$PLAIN/plain-cookie"
check "a plain cookie does go back to its host" grep -q "GET /small.bin 20[06] .*\"sid=plain" "$LOG"

mkdir -p "$W/auth"
: > "$LOG"
run_cli 0 "Basic credentials and a redirect to another host" "${K[@]}" get --quiet "${CA[@]}" \
    --dir "$W/auth" "https://user:secret@127.0.0.1:$GOOD/auth-away"
check "credentials went to their own host" grep -q "^$GOOD GET /auth-away 302 .*\"Basic " "$LOG"
check "credentials never went to the other host" \
    grep -q "^$PLAIN GET /small.bin 20[06] [0-9]* \"[^\"]*\" \"[^\"]*\" \"-\" " "$LOG"

# --- bad certificates: exit 1, nothing written, a reason, one attempt only ---
bad_case() {  # NAME PORT REASON [OPTIONS...]
    local name=$1 port=$2 reason=$3; shift 3
    local dir="$W/bad-$port"
    mkdir -p "$dir"
    : > "$LOG"
    local start=$SECONDS
    run_cli 1 "$name" "${K[@]}" get "$@" --dir "$dir" "https://127.0.0.1:$port/small.bin"
    check "$name: says \"$reason\"" grep -q "$reason" "$KI_WORK/cli.out"
    check "$name: no file" test -z "$(ls "$dir")"
    # A retry would first wait three seconds.
    check "$name: no retry" test $((SECONDS - start)) -lt 3
}
bad_case "unknown issuer without --ca-file" "$GOOD" "unknown issuer"
bad_case "self-signed stranger" "$STRANGER" "unknown issuer" "${CA[@]}"
bad_case "expired certificate" "$EXPIRED" "certificate has expired" "${CA[@]}"
bad_case "wrong host name" "$WRONG" "host name mismatch" "${CA[@]}"
bad_case "server offering only TLS 1.0" "$OLD" "TLS handshake failed" "${CA[@]}"
bad_case "https to a plain http port" "$PLAIN" "TLS handshake failed" "${CA[@]}"

# Trust switched off explicitly: the download works and the user is warned.
mkdir -p "$W/insecure"
run_cli 0 "--insecure accepts the stranger" "${K[@]}" get --insecure --dir "$W/insecure" \
    "https://127.0.0.1:$STRANGER/small.bin"
check "--insecure warns" grep -q "not checked" "$KI_WORK/cli.out"
check "--insecure download is byte-identical" same_file "$W/www/small.bin" "$W/insecure/small.bin"
# The "TLS" settings: a CA file relative to the program folder, and verify off.
cp "$W/pki/ca.pem" "$W/home/ca.pem"
"$CLI" "${K[@]}" config TLS cafile ca.pem >/dev/null
mkdir -p "$W/setting"
run_cli 0 "\"TLS\" \"cafile\" trusts the CA" "${K[@]}" get --quiet --dir "$W/setting" "$S/small.bin"
"$CLI" "${K[@]}" config TLS cafile "" >/dev/null
"$CLI" "${K[@]}" config TLS verify no >/dev/null
mkdir -p "$W/setting2"
run_cli 0 "\"TLS\" \"verify\" \"no\"" "${K[@]}" get --dir "$W/setting2" "https://127.0.0.1:$STRANGER/small.bin"
check "\"verify\" \"no\" warns too" grep -q "not checked" "$KI_WORK/cli.out"
"$CLI" "${K[@]}" config TLS verify yes >/dev/null
run_cli 64 "a missing --ca-file is a usage error" "${K[@]}" get --ca-file "$W/nope.pem" "$S/small.bin"

# Trust given to `add` is kept in the settings, so a later bare `run` honours it.
mkdir -p "$W/home-add" "$W/added"
A=(--home "$W/home-add")
"$CLI" "${A[@]}" config Limits wait 1 >/dev/null
cp "$W/pki/ca.pem" "$W/own-ca.pem"
"$CLI" "${A[@]}" config TLS cafile "$W/own-ca.pem" >/dev/null
run_cli 64 "add with a missing --ca-file" "${A[@]}" add --ca-file "$W/nope.pem" "$S/small.bin"
run_cli 64 "add with a --ca-file that holds no certificate" "${A[@]}" add --ca-file "$W/www/small.bin" "$S/small.bin"
check "a refused add adds nothing" test -z "$("$CLI" "${A[@]}" list)"
check "a refused add keeps the setting" test "$("$CLI" "${A[@]}" config TLS cafile)" = "$W/own-ca.pem"
cat "$W/pki/stranger.pem" > "$W/stranger-ca.pem"
cd "$W/added" || exit 1
run_cli 0 "add --ca-file" "${A[@]}" add --ca-file "$W/stranger-ca.pem" \
    "$S/small.bin" "https://127.0.0.1:$STRANGER/large.bin"
mkdir -p "$W/added2" && cd "$W/added2" || exit 1
run_cli 0 "add --ca-file, the same CA again" "${A[@]}" add --ca-file "$W/stranger-ca.pem" \
    "https://127.0.0.1:$STRANGER/small.bin"
cd "$W" || exit 1
check "the settings name the program folder's bundle" \
    test "$("$CLI" "${A[@]}" config TLS cafile)" = "trusted-ca.pem"
check "the bundle kept the CA trusted before and holds the new one once" \
    test "$(grep -c "BEGIN CERTIFICATE" "$W/home-add/trusted-ca.pem")" -eq 2
run_cli 0 "a bare run after add --ca-file" "${A[@]}" run
check "run: the CA trusted before still works" same_file "$W/www/small.bin" "$W/added/small.bin"
check "run: the added CA works" same_file "$W/www/large.bin" "$W/added/large.bin"
check "run: the CA added twice works" same_file "$W/www/small.bin" "$W/added2/small.bin"
mkdir -p "$W/home-insecure" "$W/added-insecure"
I=(--home "$W/home-insecure")
cd "$W/added-insecure" || exit 1
run_cli 0 "add --insecure" "${I[@]}" add --insecure "https://127.0.0.1:$WRONG/small.bin"
cd "$W" || exit 1
check "add --insecure warns" grep -q "no longer checked" "$KI_WORK/cli.out"
run_cli 0 "a bare run after add --insecure" "${I[@]}" run
check "run after add --insecure warns" grep -q "not checked" "$KI_WORK/cli.out"
check "run after add --insecure is byte-identical" same_file "$W/www/small.bin" "$W/added-insecure/small.bin"

# --- peers that misbehave in the handshake -----------------------------------
cat > "$W/peer.py" <<'PY'
import socket, sys, time
mode, port_file, count_file = sys.argv[1], sys.argv[2], sys.argv[3]
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 0)); s.listen(8)
open(port_file, "w").write(str(s.getsockname()[1]))
n = 0
while True:
    c, _ = s.accept(); n += 1
    open(count_file, "w").write(str(n))
    if mode == "close":      # read the ClientHello, then hang up
        c.recv(5); c.close()
    elif mode == "garbage":  # something that is not TLS at all
        c.recv(1024); c.sendall(b"\x00garbage, not a handshake\r\n" * 20); time.sleep(0.2); c.close()
    else:                    # stall: take the ClientHello and never answer
        c.recv(1024); time.sleep(30); c.close()
PY
peer() {  # MODE -> PEER_PORT, PEER_COUNT file
    rm -f "$W/peer-$1.port"
    python3 "$W/peer.py" "$1" "$W/peer-$1.port" "$W/peer-$1.count" &
    KI_PIDS+=($!)
    local i; for i in $(seq 1 100); do [ -s "$W/peer-$1.port" ] && break; sleep 0.05; done
    PEER_PORT=$(cat "$W/peer-$1.port")
}
peer close
run_cli 1 "peer closing mid-handshake, 2 attempts" "${K[@]}" get --retries 2 "${CA[@]}" --dir "$W/down" \
    "https://127.0.0.1:$PEER_PORT/x.bin"
check "a hang-up in the handshake is retried" test "$(cat "$W/peer-close.count")" -eq 2
peer garbage
run_cli 1 "peer sending garbage" "${K[@]}" get --retries 3 "${CA[@]}" --dir "$W/down" \
    "https://127.0.0.1:$PEER_PORT/x.bin"
check "garbage is not retried" test "$(cat "$W/peer-garbage.count")" -eq 1
check "garbage gives a reason" grep -q "TLS handshake failed" "$KI_WORK/cli.out"
peer stall
"$CLI" "${K[@]}" config Limits timeout 2 >/dev/null
start=$SECONDS
run_cli 1 "peer stalling in the handshake" "${K[@]}" get --retries 1 "${CA[@]}" --dir "$W/down" \
    "https://127.0.0.1:$PEER_PORT/x.bin"
check "the stall ended by the time-out" test $((SECONDS - start)) -lt 10
check "the stall says time-out" grep -q "time-out" "$KI_WORK/cli.out"

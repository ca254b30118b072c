#!/bin/sh
# A print service of the test's own: cupsd on a Unix socket in DIR, with three printers:
#   TrapezarPDF  CUPS's PDF printer (its files go to the PDF folder of the user's home)
#   Broken       a device that fails, the job aborted
#   Jammed       a device that fails, the printer stopped (the job held)
#   Keep         a raw queue whose device keeps each job as DIR/printed/job-<id>.pdf
#                (nothing goes to the user's own PDF folder, which other tests watch)
# Usage: cups_server.sh start DIR | stop DIR. Clients reach it with CUPS_SERVER=DIR/cups.sock.
set -eu
PATH="$PATH:/usr/sbin:/sbin" # cupsd and lpadmin, for a caller whose path lacks them
cmd=$1
dir=$2
case "$cmd" in
stop)
  [ -f "$dir/pid" ] && kill "$(cat "$dir/pid")" 2>/dev/null || true
  exit 0 ;;
start) ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac

command -v cupsd >/dev/null || { echo "cupsd is not installed (package cups)" >&2; exit 1; }
[ -x /usr/lib/cups/backend/cups-pdf ] || { echo "CUPS's PDF printer is not installed (package printer-driver-cups-pdf)" >&2; exit 1; }
mkdir -p "$dir"
chmod 755 "$dir" # filters and devices run as the print user
mkdir -p "$dir/conf" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/bin/backend"
# The system's filters and backends, and a failing device of ours.
for d in /usr/lib/cups/*; do
  [ "$(basename "$d")" = backend ] || ln -sfn "$d" "$dir/bin/$(basename "$d")"
done
for b in /usr/lib/cups/backend/*; do ln -sfn "$b" "$dir/bin/backend/$(basename "$b")"; done
cat > "$dir/bin/backend/fail" <<'SH'
#!/bin/sh
[ $# -eq 0 ] && exit 0
cat > /dev/null
echo "ERROR: Out of paper" >&2
exit 1
SH
chmod 755 "$dir/bin/backend/fail"
mkdir -p "$dir/printed"
chmod 777 "$dir/printed"
cat > "$dir/bin/backend/keep" <<SH
#!/bin/sh
[ \$# -eq 0 ] && exit 0
if [ \$# -ge 6 ]; then cat "\$6"; else cat; fi > "$dir/printed/job-\$1.tmp"
mv "$dir/printed/job-\$1.tmp" "$dir/printed/job-\$1.pdf"
SH
chmod 755 "$dir/bin/backend/keep"
cat > "$dir/conf/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
ServerBin $dir/bin
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
TempDir $dir/spool/tmp
SystemGroup root
CONF
cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" > "$dir/log/cupsd.out" 2>&1 &
echo $! > "$dir/pid"
export CUPS_SERVER="$dir/cups.sock"
i=0
# Ready once it answers a request (its exit code, not its words, which follow the locale).
until [ -S "$dir/cups.sock" ] && lpstat -o >/dev/null 2>&1; do
  i=$((i + 1))
  if [ $i -gt 100 ]; then cat "$dir/log/error_log" "$dir/log/cupsd.out" >&2 2>/dev/null; exit 1; fi
  sleep 0.1
done
# The PDF goes to the printer through PostScript; made by pdftocairo its text keeps its
# letters, so that what was printed can be read back.
lpadmin -p TrapezarPDF -v cups-pdf:/ -E -P /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd -o pdftops-renderer-default=pdftocairo 2>/dev/null
lpadmin -p Broken -v fail:/ -E -o printer-error-policy=abort-job 2>/dev/null
lpadmin -p Jammed -v fail:/ -E -o printer-error-policy=stop-printer 2>/dev/null
lpadmin -p Keep -v keep:/ -E 2>/dev/null
lpadmin -d TrapezarPDF

#!/bin/sh
# An SSH server of the tests' own, for SFTP only, on 127.0.0.1, in DIR:
#   sftp_server.sh start DIR   makes its host key, a user key (DIR/home/.ssh/id_rsa) it
#                              accepts, the user's known_hosts, starts it; prints its port
#   sftp_server.sh stop DIR
set -eu
dir=$2
case "$1" in
start)
    mkdir -p "$dir/home/.ssh" "$dir/files"
    chmod 700 "$dir/home/.ssh"
    ssh-keygen -q -t ecdsa -b 256 -N "" -f "$dir/host_key" >/dev/null
    ssh-keygen -q -t ecdsa -b 256 -m PEM -N "" -f "$dir/home/.ssh/id_rsa" >/dev/null
    cp "$dir/home/.ssh/id_rsa.pub" "$dir/authorized_keys"
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$dir/host_key.pub")" >"$dir/home/.ssh/known_hosts"
    cat >"$dir/sshd_config" <<CONF
ListenAddress 127.0.0.1
Port $port
HostKey $dir/host_key
AuthorizedKeysFile $dir/authorized_keys
PidFile $dir/sshd.pid
StrictModes no
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
UsePAM no
PermitRootLogin prohibit-password
Subsystem sftp internal-sftp
CONF
    [ "$(id -u)" -ne 0 ] || mkdir -p /run/sshd
    /usr/sbin/sshd -f "$dir/sshd_config" -E "$dir/sshd.log"
    # Ready once it listens.
    for _ in $(seq 1 50); do
        python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && break
        sleep 0.1
    done
    echo "$port"
    ;;
stop)
    [ -f "$dir/sshd.pid" ] && kill "$(cat "$dir/sshd.pid")" 2>/dev/null || true
    ;;
esac

#!/usr/bin/env python3
# A stand-in NFS app for the NTFS server's tests. Connects to the server's
# socket, saves the mount message, answers as FAKE_NFS_MODE says, and writes
# what it received into FAKE_NFS_DIR. Its settings are the NAME=value lines of
# fake-nfs-app.env in the machine folder (its third argument): the server
# passes on nothing but its socket and a fixed PATH.
#   serve      mount result 0; status answers FAKE_NFS_STATUS (default 0)
#   refuse     mount result FAKE_NFS_CODE
#   slotless   mount result FAKE_NFS_CODE naming no partition, before the
#              mount message is read (an app without a slot); then, as the
#              real app, it waits (3 s at most) for the server's first word
#   silent     never answers the mount message
#   exit       exits at once without connecting
#   stranger   connects as another user (uid 65534)
#   impostor   another process of the same user connects in its place
#   closeonstatus  mount result 0; closes the connection on a status request
#   unmountonstatus  mount result 0; answers a status request with "unmounted"
#   exitontrigger  mount result 0; exits once FAKE_NFS_DIR holds "exit-now"
#   triggerexit    as serve, but a status request first makes "exit-now" and
#                  waits half a second before it answers
import os, select, socket, struct, sys, time

def setting(name, default):
    try:
        with open(os.path.join(sys.argv[3], "fake-nfs-app.env")) as f:
            values = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    except (OSError, IndexError):
        values = {}
    return values.get(name, default)

mode = setting("FAKE_NFS_MODE", "serve")
out = setting("FAKE_NFS_DIR", "/tmp")
if mode == "exit":
    sys.exit(0)
if mode == "stranger":
    os.setgid(65534)
    os.setuid(65534)
if mode == "impostor":
    # The process the server started waits; a child (another pid) connects.
    if os.fork() != 0:
        time.sleep(10)
        sys.exit(0)
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
try:
    s.connect(os.environ["VC_NTFS_SERVER_SOCKET"])
except OSError:
    open(os.path.join(out, "refused"), "w").close()
    sys.exit(1)

def read(n):
    data = b""
    while len(data) < n:
        piece = s.recv(n - len(data))
        if not piece:
            sys.exit(0)
        data += piece
    return data

def reply(kind, name, code):
    s.sendall(struct.pack("<ii", kind, 1036) + name.ljust(1024, b"\0") + struct.pack("<i", code))

if mode == "slotless":
    reply(2, b"", int(setting("FAKE_NFS_CODE", "19")))
    select.select([s], [], [], 3)
    sys.exit(1)

msg = read(4112)
with open(os.path.join(out, "message-%d" % os.getpid()), "wb") as f:
    f.write(msg)
name = msg[8:1032].split(b"\0")[0]
if mode == "silent":
    time.sleep(30)
    sys.exit(0)
if mode == "refuse":
    reply(2, name, int(setting("FAKE_NFS_CODE", "1")))
    sys.exit(0)
reply(2, name, 0)
if mode == "exitontrigger":
    while not os.path.exists(os.path.join(out, "exit-now")):
        time.sleep(0.02)
    sys.exit(0)
while True:
    kind = struct.unpack("<i", read(4))[0]
    if kind == 6:
        if mode == "closeonstatus":
            sys.exit(0)
        if mode == "unmountonstatus":
            reply(4, name, 0)
            continue
        if mode == "triggerexit":
            open(os.path.join(out, "exit-now"), "w").close()
            time.sleep(0.5)
        reply(7, name, int(setting("FAKE_NFS_STATUS", "0")))
    elif kind == 8:
        rest = read(1028)
        with open(os.path.join(out, "gone"), "wb") as f:
            f.write(struct.pack("<i", kind) + rest)
        sys.exit(0)

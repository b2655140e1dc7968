#!/usr/bin/env python3
"""In-place turn-off against dislocker, side by side in one run.

Makes a plain NTFS volume of GIB GiB (mkntfs, files copied in by ntfscp),
turns BitLocker on with bench_bitlocker --turn-on, then for several rounds,
in alternating order:

  - bench_bitlocker COPY --password P --turn-off: decrypts a copy of the
    volume in place and puts its file system back (key derivation included);
  - dislocker-file -V VOLUME -uP -- OUT: decrypts the same volume into a file
    (key derivation included).

Each side is timed with a `sync` after it, so that both have their writes on
the disk. Both results must equal the original volume byte for byte
(SHA-256). Prints, for every round and as medians, the seconds of each and
ours / dislocker's.

  bench/compare_bitlocker_turn_off.py [--gib 1] [--rounds 3] [--bin build-release/bin] [--work DIR] [--out-dir DIR]

--work holds the volumes (default: a temporary folder under /var/tmp);
--out-dir receives dislocker's output (default: the work folder). Both must
be on a disk, not in memory: the script refuses tmpfs and ramfs folders.
"""
import argparse, hashlib, os, shutil, statistics, subprocess, sys, tempfile, time

IN_MEMORY = {"tmpfs", "ramfs"}

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PASSWORD = "turn-off bench"


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 22), b""):
            h.update(chunk)
    return h.hexdigest()


def run(argv, **kw):
    r = subprocess.run(argv, capture_output=True, text=True, **kw)
    if r.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(argv), r.stdout, r.stderr))
    return r


def timed(argv):
    """Runs argv and then sync; the seconds of both."""
    start = time.monotonic()
    r = subprocess.run(argv, capture_output=True, text=True)
    subprocess.run(["sync"], check=True)
    seconds = time.monotonic() - start
    if r.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(argv), r.stdout, r.stderr))
    return seconds, r


def file_system_type(folder):
    """The type of the file system holding folder, from /proc/self/mounts."""
    path, best, kind = os.path.realpath(folder), "", ""
    with open("/proc/self/mounts") as f:
        for line in f:
            fields = line.split()
            mount = fields[1].replace("\\040", " ")
            if (path == mount or path.startswith(mount.rstrip("/") + "/")) and len(mount) > len(best):
                best, kind = mount, fields[2]
    return kind


def make_volume(path, gib, work):
    with open(path, "wb") as f:
        f.truncate(gib << 30)
    run(["mkntfs", "-F", "-Q", "-q", "-c", "4096", path])
    # Some data: 64 MiB of pseudo-random bytes in a few files.
    for i in range(4):
        name = os.path.join(work, "file%d.bin" % i)
        with open(name, "wb") as f:
            f.write(os.urandom(16 << 20))
        run(["ntfscp", "-q", path, name, "file%d.bin" % i])
        os.unlink(name)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--gib", type=int, default=1)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--bin", default=os.path.join(ROOT, "build-release", "bin"))
    ap.add_argument("--work")
    ap.add_argument("--out-dir")
    a = ap.parse_args()
    bench = os.path.join(a.bin, "bench_bitlocker")
    work = a.work or tempfile.mkdtemp(prefix="turn-off-bench-", dir="/var/tmp")
    out_dir = a.out_dir or work
    for folder in (work, out_dir):
        kind = file_system_type(folder)
        if kind in IN_MEMORY:
            sys.exit("%s is in memory (%s): put the work and output folders on a disk" % (folder, kind))
        print("%s: %s" % (folder, kind))
    try:
        original = os.path.join(work, "original.img")
        encrypted = os.path.join(work, "encrypted.img")
        make_volume(original, a.gib, work)
        expected = sha256(original)
        shutil.copyfile(original, encrypted)
        seconds, r = timed([bench, encrypted, "--turn-on", "--password", PASSWORD])
        print("turn-on: " + r.stdout.strip().splitlines()[-1])

        ours, theirs = [], []
        for i in range(a.rounds):
            copy = os.path.join(work, "copy.img")
            shutil.copyfile(encrypted, copy)
            out = os.path.join(out_dir, "dislocker-%d.img" % os.getpid())
            order = ["ours", "dislocker"] if i % 2 == 0 else ["dislocker", "ours"]
            for who in order:
                subprocess.run(["sync"])
                if who == "ours":
                    s, r = timed([bench, copy, "--password", PASSWORD, "--turn-off"])
                    ours.append(s)
                    print("round %d ours      %.3f s  (%s)" % (i + 1, s, r.stdout.strip().splitlines()[-1]))
                else:
                    s, r = timed(["dislocker-file", "-q", "-V", encrypted, "-u" + PASSWORD, "--", out])
                    theirs.append(s)
                    print("round %d dislocker %.3f s" % (i + 1, s))
            print("round %d ours / dislocker: %.2f" % (i + 1, ours[-1] / theirs[-1]))
            ok_ours = sha256(copy) == expected
            ok_theirs = sha256(out) == expected
            os.unlink(out)
            os.unlink(copy)
            if not (ok_ours and ok_theirs):
                sys.exit("round %d: result differs from the original (ours %s, dislocker %s)" % (i + 1, ok_ours, ok_theirs))
        mo, mt = statistics.median(ours), statistics.median(theirs)
        ratios = [o / t for o, t in zip(ours, theirs)]
        size = a.gib << 30
        print("median: in-place turn-off %.3f s (%.1f MB/s), dislocker-file %.3f s (%.1f MB/s), each with sync"
              % (mo, size / 1e6 / mo, mt, size / 1e6 / mt))
        print("ours / dislocker: median of the rounds %.2f (rounds %s), of the medians %.2f"
              % (statistics.median(ratios), " ".join("%.2f" % r for r in ratios), mo / mt))
    finally:
        if not a.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

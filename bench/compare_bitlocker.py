#!/usr/bin/env python3
"""Decrypts BitLocker volumes whole with bench_bitlocker and with dislocker-file,
side by side, several rounds in alternating order, and reports medians:

  - the time with the key derivation (unlock and whole decryption, as a user
    waits for it), for both programs with the same image and credential;
  - the throughput of the decryption alone: bench_bitlocker's own figure (its
    last line, unlock excluded) against dislocker-file given the volume key
    directly (-k, so no key derivation), both writing the whole volume.

Every output is checked against images.conf's SHA-256 (the synthetic volume
against its own plain image). The volume key for dislocker comes from
cryptsetup bitlkDump --dump-volume-key.

  bench/compare_bitlocker.py [--rounds N] [--bin build-release/bin] [--large GIB] [--out-dir DIR]

The decrypted volumes are written to --out-dir, by default /dev/shm (memory),
so that the disk's write-back does not set the pace of either program.

--large also makes a synthetic XTS volume of GIB GiB (mkntfs, then
bench_bitlocker_volume) and measures it the same way with its password.
"""
import argparse, hashlib, os, re, shutil, statistics, subprocess, sys, tarfile, tempfile, time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
METHOD = {"aes-xts-plain64": 0x8004, "aes-cbc-eboiv": 0x8002, "aes-cbc-elephant": 0x8000}


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 22), b""):
            h.update(chunk)
    return h.hexdigest()


def timed(argv, stdin=None):
    start = time.monotonic()
    r = subprocess.run(argv, input=stdin, capture_output=True, text=True)
    return time.monotonic() - start, r


def read_conf(path):
    images, cur = [], None
    for line in open(path):
        line = line.strip()
        if line.startswith("["):
            cur = {"name": line[1:-1]}
            images.append(cur)
        elif "=" in line and cur is not None:
            k, v = line.split("=", 1)
            cur[k] = v
    return images


def volume_key_file(image, secret, method, work):
    """dislocker's key file: the method (2 bytes) and 64 key bytes."""
    r = subprocess.run(["cryptsetup", "bitlkDump", "--dump-volume-key", "--key-file", "-", image],
                       input=secret, capture_output=True, text=True)
    key = bytes.fromhex("".join(re.findall(r"[0-9a-f]{2}", r.stdout.split("MK dump:")[1])))
    if method in (0x8000, 0x8001):  # data key, then the tweak key from byte 32
        half = len(key) // 2
        key = key[:half].ljust(32, b"\0") + key[half:]
    path = os.path.join(work, os.path.basename(image) + ".fvek")
    with open(path, "wb") as f:
        f.write(method.to_bytes(2, "little") + key.ljust(64, b"\0"))
    return path


def run_ours(binary, image, option, secret, out):
    argv = [binary, image, option] + ([secret] if secret is not None else []) + ["--output", out]
    seconds, r = timed(argv)
    m = re.search(r"decrypted (\d+) bytes in ([0-9.]+) s \(([0-9.]+) MB/s\)", r.stdout)
    if r.returncode != 0 or not m:
        sys.exit("bench_bitlocker failed: %s %s" % (r.stdout, r.stderr))
    return seconds, float(m.group(3)), int(m.group(1))


def run_dislocker(image, args, out):
    if os.path.exists(out):
        os.unlink(out)
    seconds, r = timed(["dislocker-file", "-q", "-V", image] + args + ["--", out])
    if r.returncode != 0:
        sys.exit("dislocker-file failed: %s %s" % (r.stdout, r.stderr))
    return seconds


def measure(case, binary, rounds, out_dir):
    name, image, option, secret, dis_args, key_file, expected = case
    ours_total, ours_rate, dis_total, dis_rate = [], [], [], []
    out_ours, out_dis = os.path.join(out_dir, "ours.img"), os.path.join(out_dir, "dis.img")
    for r in range(rounds):
        order = [0, 1] if r % 2 == 0 else [1, 0]
        for who in order:
            if who == 0:
                seconds, rate, size = run_ours(binary, image, option, secret, out_ours)
                ours_total.append(seconds)
                ours_rate.append(rate)
            else:
                dis_total.append(run_dislocker(image, dis_args, out_dis))
                seconds = run_dislocker(image, ["-k", key_file], out_dis)
                dis_rate.append(os.path.getsize(out_dis) / 1e6 / seconds)
        if r == 0:
            for out in (out_ours, out_dis):
                if sha256(out) != expected:
                    sys.exit("%s: %s does not have the expected SHA-256" % (name, out))
    for out in (out_ours, out_dis):
        os.unlink(out)
    med = statistics.median
    print("%-44s %8.3f %8.3f %9.0f %9.0f %6.2fx %6.2fx" % (
        name, med(ours_total), med(dis_total), med(ours_rate), med(dis_rate),
        med(dis_total) / med(ours_total), med(ours_rate) / med(dis_rate)), flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--bin", default=os.path.join(ROOT, "build-release", "bin"))
    ap.add_argument("--large", type=float, default=0)
    ap.add_argument("--out-dir", default="/dev/shm" if os.access("/dev/shm", os.W_OK) else None)
    a = ap.parse_args()
    binary = os.path.join(a.bin, "bench_bitlocker")
    work = tempfile.mkdtemp(prefix="bench-bitlocker-")
    out_dir = tempfile.mkdtemp(prefix="bench-bitlocker-out-", dir=a.out_dir)
    try:
        with tarfile.open(os.path.join(ROOT, "tests", "data", "bitlocker", "bitlocker-images.tar.xz")) as t:
            t.extractall(work)
        src = os.path.join(work, "bitlocker-images")
        bek = [os.path.join(src, f) for f in os.listdir(src) if f.endswith(".BEK")][0]
        cases = []
        for img in read_conf(os.path.join(src, "images.conf")):
            path = os.path.join(src, img["name"] + ".img")
            method = METHOD[img["CIPHER"]]
            key = volume_key_file(path, img["RP"], method, work)
            if img.get("PW"):
                cases.append((img["name"] + " password", path, "--password", img["PW"], ["-u" + img["PW"]], key,
                              img["SHA256SUM"]))
            cases.append((img["name"] + " recovery", path, "--recovery-password", img["RP"], ["-p" + img["RP"]], key,
                          img["SHA256SUM"]))
            if "startup-key" in img["name"]:
                cases.append((img["name"] + " key file", path, "--startup-key", bek, ["-f", bek], key,
                              img["SHA256SUM"]))
        if a.large:
            plain = os.path.join(work, "large-plain.img")
            large = os.path.join(work, "large.img")
            subprocess.run(["truncate", "-s", "%dM" % int(a.large * 1024), plain], check=True)
            subprocess.run(["mkntfs", "-F", "-Q", "-q", plain], check=True, capture_output=True)
            expected = sha256(plain)
            shutil.copyfile(plain, large)
            os.unlink(plain)
            subprocess.run([os.path.join(a.bin, "bench_bitlocker_volume"), large, "--password", "large-volume-pw"],
                           check=True, capture_output=True)
            key = volume_key_file(large, "large-volume-pw", 0x8004, work)
            cases.append(("synthetic %.1f GiB xts password" % a.large, large, "--password", "large-volume-pw",
                          ["-ularge-volume-pw"], key, expected))
        print("cores %d, rounds %d, medians; decryption alone: ours unlock excluded, dislocker with -k; "
              "output in %s" % (os.cpu_count(), a.rounds, out_dir))
        print("%-44s %8s %8s %9s %9s %7s %7s" % ("volume, credential", "ours s", "disl. s", "ours MB/s",
                                                 "disl MB/s", "time", "rate"))
        for case in cases:
            measure(case, binary, a.rounds, out_dir)
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(out_dir, ignore_errors=True)


if __name__ == "__main__":
    main()

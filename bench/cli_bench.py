#!/usr/bin/env python3
"""varnholt-cli beside its references, measured in the same run:

- a warm file enciphered with both levels, against cp of the same file and
  against the shell's way to the same bytes, dd conv=swab | tr (median of
  several rounds, each to a fresh destination);
- peak resident memory while enciphering a 1 GiB file;
- recover on that 1 GiB file.

Usage: bench/cli_bench.py [--cli build/cli/varnholt-cli] [--size-mib 256]
                          [--big-gib 1] [--rounds 7] [--dir /var/tmp]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SHIFT = 81


def timed(command, shell=False):
    start = time.perf_counter()
    subprocess.run(command, shell=shell, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def peak_rss_kib(command):
    # A fresh interpreter per measurement: RUSAGE_CHILDREN keeps the maximum
    # of every child waited for, so only this one may be its child.
    probe = ("import resource, subprocess, sys\n"
             "subprocess.run(sys.argv[1:], check=True)\n"
             "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n")
    out = subprocess.run([sys.executable, "-c", probe, *command], check=True,
                         capture_output=True, text=True).stdout
    return int(out.split()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--cli", default=os.path.join(here, "..", "build", "cli", "varnholt-cli"))
    parser.add_argument("--size-mib", type=int, default=256)
    parser.add_argument("--big-gib", type=int, default=1)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--dir", default="/var/tmp")
    args = parser.parse_args()
    cli = os.path.abspath(args.cli)

    work = tempfile.mkdtemp(prefix="varnholt-cli-bench-", dir=args.dir)
    try:
        source = os.path.join(work, "source")
        with open(source, "wb") as f:
            for _ in range(args.size_mib):
                f.write(os.urandom(1 << 20))
        with open(source, "rb") as f:  # warm: in the page cache
            while f.read(1 << 24):
                pass
        table = "".join(f"\\{(b + SHIFT) % 256:03o}" for b in range(256))
        dests = {name: os.path.join(work, name) for name in ("cp", "cli", "ddtr")}
        commands = {
            "cp": lambda: timed(["cp", source, dests["cp"]]),
            "cli": lambda: timed([cli, "encrypt", "-q", "-1", "-2", "--shift", str(SHIFT),
                                  source, dests["cli"]]),
            "ddtr": lambda: timed(f"dd if='{source}' conv=swab bs=1M status=none"
                                  f" | tr '\\000-\\377' '{table}' > '{dests['ddtr']}'", shell=True),
        }
        times = {name: [] for name in commands}
        for _ in range(args.rounds):
            for name, run in commands.items():
                if os.path.exists(dests[name]):
                    os.unlink(dests[name])
                subprocess.run(["sync"], check=True)
                times[name].append(run())
        if not filecmp(dests["cli"], dests["ddtr"]):
            sys.exit("varnholt-cli and dd | tr gave different bytes")
        # Replacing an existing file waits for the disk (fdatasync) first.
        replace = statistics.median(
            timed([cli, "encrypt", "-q", "-f", "-1", "-2", "--shift", str(SHIFT), source,
                   dests["cli"]]) for _ in range(args.rounds))
        med = {name: statistics.median(t) for name, t in times.items()}
        best = {name: min(t) for name, t in times.items()}
        startup = min(timed([cli, "--version"]) for _ in range(10))
        mib = args.size_mib

        print(f"== {mib} MiB warm file, both levels, {args.rounds} rounds: median (best) ==")
        for name, label in (("cp", "cp"), ("cli", "varnholt-cli encrypt"),
                            ("ddtr", "dd conv=swab | tr")):
            print(f"{label:<34} {med[name]:7.3f} s ({best[name]:.3f})"
                  f"  {mib / med[name]:6.0f} MiB/s")
        print(f"{'varnholt-cli encrypt -f (replace)':<34} {replace:7.3f} s"
              f"          {mib / replace:6.0f} MiB/s  (waits for the disk first)")
        print(f"{'varnholt-cli --version (start-up)':<34} {startup:7.3f} s")
        print(f"ratio varnholt-cli / cp            {med['cli'] / med['cp']:7.2f}x"
              f" ({best['cli'] / best['cp']:.2f}x)  (goal <= 1.2)")
        print(f"ratio dd|tr / varnholt-cli         {med['ddtr'] / med['cli']:7.2f}x"
              f" ({best['ddtr'] / best['cli']:.2f}x)  (goal >= 2)")
        for name in dests:
            if os.path.exists(dests[name]):
                os.unlink(dests[name])

        big = os.path.join(work, "big")
        with open(big, "wb") as f:
            chunk = os.urandom(1 << 20)
            for _ in range(args.big_gib * 1024):
                f.write(chunk)
        enciphered = os.path.join(work, "big.v")
        rss = peak_rss_kib([cli, "encrypt", "-q", "-1", "-2", "--shift", str(SHIFT), big,
                            enciphered])
        print(f"== {args.big_gib} GiB file ==")
        print(f"peak RSS, varnholt-cli encrypt     {rss / 1024:7.1f} MiB  (goal < 16)")
        # The same ratio where start-up weighs less: best of three each.
        big_cp, big_cli = [], []
        for _ in range(3):
            for dest, runs, command in (
                    (os.path.join(work, "big.cp"), big_cp, lambda d: ["cp", big, d]),
                    (os.path.join(work, "big.cli"), big_cli,
                     lambda d: [cli, "encrypt", "-q", "-1", "-2", "--shift", str(SHIFT), big, d])):
                if os.path.exists(dest):
                    os.unlink(dest)
                subprocess.run(["sync"], check=True)
                runs.append(timed(command(dest)))
        print(f"cp / varnholt-cli encrypt          {min(big_cp):7.3f} s / {min(big_cli):.3f} s"
              f"  ratio {min(big_cli) / min(big_cp):.2f}x")
        recover = min(
            timed(f"'{cli}' recover --json '{enciphered}' 2>/dev/null || true", shell=True)
            for _ in range(3))
        print(f"recover --json                     {recover:7.3f} s  (goal < 0.2)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def filecmp(a, b):
    return subprocess.run(["cmp", "-s", a, b]).returncode == 0


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""varnholt-cli beside its references, measured in the same run:

- a warm file enciphered with both levels, with each level alone, and
  copied by the program's own loop with no level (bench/BareCopy.cpp),
  against a bare read/write loop over the same file (dd bs=256K, the floor
  for a user-space transform), cp, and the shell's way to the same bytes,
  dd conv=swab | tr (median of several rounds, interleaved, each to a fresh
  destination);
- a batch of many small files into one --output-dir, against cp -r;
- start-up (--version) against /bin/true;
- peak resident memory while enciphering a 1 GiB file;
- recover on that 1 GiB file.

Usage: bench/cli_bench.py [--cli build/cli/varnholt-cli]
                          [--bare build/bench/bare_copy] [--size-mib 256]
                          [--big-gib 1] [--rounds 7] [--dir /var/tmp]
                          [--files 10000] [--side-by-side-only]
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SHIFT = 81


def timed(command, shell=False):
    return timed_with_cpu(command, shell)[0]


def timed_with_cpu(command, shell=False):
    # Wall time, and the processor time (user and system) of the command and
    # its children: on a machine others load, the second moves far less.
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, shell=shell, check=True, stdout=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def spawn_time(command):
    # posix_spawn, not subprocess: the interpreter's fork would cost more
    # than the program's whole start.
    start = time.perf_counter()
    pid = os.posix_spawn(command[0], command, os.environ,
                         file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
    os.waitpid(pid, 0)
    return time.perf_counter() - start


def peak_rss_kib(command):
    # The kernel's high-water mark of the program's own memory (VmHWM), read
    # while it runs: a child's ru_maxrss would also count the pages of this
    # interpreter, which the child shares until it executes the program.
    p = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    peak = 0
    while p.poll() is None:
        try:
            with open(f"/proc/{p.pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]))
        except OSError:
            pass
        time.sleep(0.005)
    if p.returncode != 0:
        sys.exit(f"{command} failed")
    return peak


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--cli", default=os.path.join(here, "..", "build", "cli", "varnholt-cli"))
    parser.add_argument("--bare", default=os.path.join(here, "..", "build", "bench", "bare_copy"))
    parser.add_argument("--side-by-side-only", action="store_true",
                        help="only the warm file's side-by-side run")
    parser.add_argument("--size-mib", type=int, default=256)
    parser.add_argument("--big-gib", type=int, default=1)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--dir", default="/var/tmp")
    parser.add_argument("--files", type=int, default=10_000)
    args = parser.parse_args()
    cli = os.path.abspath(args.cli)
    bare = os.path.abspath(args.bare)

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
        dests = {name: os.path.join(work, name)
                 for name in ("dd", "bare", "cli1", "cli2", "cli", "cp", "ddtr")}
        shift = ["--shift", str(SHIFT)]
        commands = {
            "dd": lambda: timed_with_cpu(["dd", f"if={source}", f"of={dests['dd']}", "bs=256K",
                                 "status=none"]),
            "bare": lambda: timed_with_cpu([bare, source, dests["bare"]]),
            "cli1": lambda: timed_with_cpu([cli, "encrypt", "-q", "-1", source, dests["cli1"]]),
            "cli2": lambda: timed_with_cpu([cli, "encrypt", "-q", "-2", *shift, source,
                                            dests["cli2"]]),
            "cli": lambda: timed_with_cpu([cli, "encrypt", "-q", "-1", "-2", *shift, source,
                                  dests["cli"]]),
            "cp": lambda: timed_with_cpu(["cp", source, dests["cp"]]),
            "ddtr": lambda: timed_with_cpu(f"dd if='{source}' conv=swab bs=1M status=none"
                                  f" | tr '\\000-\\377' '{table}' > '{dests['ddtr']}'", shell=True),
        }
        times = {name: [] for name in commands}
        cpus = {name: [] for name in commands}
        for _ in range(args.rounds):
            for name, run in commands.items():
                if os.path.exists(dests[name]):
                    os.unlink(dests[name])
                subprocess.run(["sync"], check=True)
                wall, cpu = run()
                times[name].append(wall)
                cpus[name].append(cpu)
        if not filecmp(dests["cli"], dests["ddtr"]):
            sys.exit("varnholt-cli and dd | tr gave different bytes")
        if not filecmp(dests["bare"], source):
            sys.exit("bare_copy changed the bytes")
        # Replacing an existing file waits for the disk (fdatasync) first.
        replace = statistics.median(
            timed([cli, "encrypt", "-q", "-f", "-1", "-2", "--shift", str(SHIFT), source,
                   dests["cli"]]) for _ in range(args.rounds))
        med = {name: statistics.median(t) for name, t in times.items()}
        best = {name: min(t) for name, t in times.items()}
        cpu = {name: statistics.median(t) for name, t in cpus.items()}
        startup = min(spawn_time([cli, "--version"]) for _ in range(100))
        true = min(spawn_time(["/bin/true"]) for _ in range(100))
        mib = args.size_mib

        print(f"== {mib} MiB warm file, {args.rounds} interleaved rounds: median (best),"
              f" load {os.getloadavg()[0]:.2f} ==")
        labels = (("dd", "dd bs=256K"), ("bare", "bare_copy (no level)"),
                  ("cli1", "varnholt-cli encrypt -1"), ("cli2", "varnholt-cli encrypt -2"),
                  ("cli", "varnholt-cli encrypt -1 -2"), ("cp", "cp"),
                  ("ddtr", "dd conv=swab | tr"))
        for name, label in labels:
            print(f"{label:<34} {med[name]:7.3f} s ({best[name]:.3f})"
                  f"  {mib / med[name]:6.0f} MiB/s  {med[name] / med['dd']:5.2f}x dd"
                  f" ({best[name] / best['dd']:.2f}x); cpu {cpu[name]:6.3f} s"
                  f" {cpu[name] / cpu['dd']:5.2f}x")
        print(f"{'varnholt-cli encrypt -f (replace)':<34} {replace:7.3f} s"
              f"          {mib / replace:6.0f} MiB/s  (waits for the disk first)")
        print(f"ratio varnholt-cli / dd bs=256K    {med['cli'] / med['dd']:7.2f}x"
              f" ({best['cli'] / best['dd']:.2f}x), cpu {cpu['cli'] / cpu['dd']:.2f}x"
              "  (goal <= 1.10)")
        print(f"ratio varnholt-cli / cp            {med['cli'] / med['cp']:7.2f}x"
              f" ({best['cli'] / best['cp']:.2f}x)")
        print(f"ratio dd|tr / varnholt-cli         {med['ddtr'] / med['cli']:7.2f}x"
              f" ({best['ddtr'] / best['cli']:.2f}x)  (goal >= 2)")
        for name in dests:
            if os.path.exists(dests[name]):
                os.unlink(dests[name])
        if args.side_by_side_only:
            return

        print("== start-up, best of 100 ==")
        print(f"varnholt-cli --version / /bin/true {startup * 1000:7.2f} ms / {true * 1000:.2f} ms"
              f"  ratio {startup / true:.2f}x  (goal <= 2)")

        # Many small files: the per-file cost of the program, not the disk's.
        many = os.path.join(work, "many")
        os.mkdir(many)
        names = []
        for i in range(args.files):
            names.append(os.path.join(many, f"f{i:05d}"))
            with open(names[-1], "wb") as f:
                f.write(os.urandom(4096))
        batch_cp, batch_cli = [], []
        for _ in range(3):
            for out, runs, command in (
                    (os.path.join(work, "many.cp"), batch_cp, lambda o: ["cp", "-r", many, o]),
                    (os.path.join(work, "many.cli"), batch_cli,
                     lambda o: [cli, "encrypt", "-q", "-1", "-2", "--shift", str(SHIFT), *names,
                                "--output-dir", o])):
                shutil.rmtree(out, ignore_errors=True)
                if runs is batch_cli:
                    os.mkdir(out)
                subprocess.run(["sync"], check=True)
                runs.append(timed(command(out)))
        print(f"== {args.files} files of 4 KiB, one call, best of 3 ==")
        print(f"varnholt-cli --output-dir / cp -r  {min(batch_cli):7.3f} s / {min(batch_cp):.3f} s"
              f"  ratio {min(batch_cli) / min(batch_cp):.2f}x  (goal <= 3)")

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

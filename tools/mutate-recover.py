#!/usr/bin/env python3
"""Which of recover's rules a test pins: each named constant set to 0 and each
check switched off, one at a time, in a scratch copy of the tree.

For every mutation in the tables below it edits the copy, rebuilds the
recover tests and varnholt-cli (ccache makes that one file's compile and the
links), runs recover's tests (every test of an executable under
tests/recover, and the tests whose names match --tests: the command line's
recover tests, the regression corpus), and prints one row a mutation: the
tests that failed ("caught by"), or NOT CAUGHT. A mutation whose text is no
longer in the tree says so: the tables follow the code, so a renamed rule
is renamed here too. With --eval it also runs bench/recover_eval.py and
bench/same_settings_eval.py at one seed and says which families' figures
moved.

The tree is never touched: the copy is made of the files git tracks, as they
are in the working tree. A run takes some minutes with ccache and a few
workers (--jobs); a developer's tool, not part of scripts/test.

usage: tools/mutate-recover.py [--jobs N] [--build-jobs N] [--only IDS] [--list]
                               [--tests REGEX] [--eval] [--scratch DIR]
"""
import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Named constants of recover's rules, each set to 0. Sizes of the format and
# of the sample, table layouts and counts of classes are no rules and are
# left out (EXCLUDED); a constant in neither list is reported, so that a new
# rule joins the table.
CONSTANTS = [
    ("recover/Ranking.h", "MinEvidenceBits"),
    ("recover/Ranking.h", "AutoMarginBits"),
    ("recover/Ranking.h", "MinFit"),
    ("recover/Ranking.h", "MaxRecognizerBits"),
    ("recover/Recover.cpp", "SignaturePrefix"),
    ("recover/Recover.cpp", "RecognizerPrefix"),
    ("recover/Recover.cpp", "DecidedBits"),
    ("recover/Recover.cpp", "RecognizerModelBest"),
    ("recover/Recover.cpp", "RecognizerHeaderShifts"),
    ("recover/Recover.cpp", "PayloadRivals"),
    ("recover/Recover.cpp", "PairShortlist"),
    ("recover/ByteModel.h", "InvalidUtf8Bits"),
    ("recover/ByteModel.h", "Utf8CharacterBits"),
    ("recover/Recover.cpp", "HeaderBytes"),
    ("recover/Recover.cpp", "TextOverMagic"),
    ("recover/Recover.cpp", "PairRounds"),
    ("recover/Recover.cpp", "NearConstantTenths"),
    ("recover/Recover.cpp", "ModelShortlist"),
    ("recover/Recover.cpp", "DoubleByteShortlist"),
    ("recover/Recover.cpp", "LookElsewhereBits"),
    ("recover/Recover.cpp", "RecognizerLookElsewhereBits"),
    ("recover/Recover.cpp", "MaxFixedBits"),
    ("recover/Recover.cpp", "OwnSignatureBits"),
    ("recover/Recover.cpp", "KindTailPrefix"),
    ("recover/Recover.cpp", "LeastTextSymbols"),
    ("recover/Recover.cpp", "SmoothSteps"),
    ("recover/*", "LeastStructureBits"),
    ("recover/Witnesses.cpp", "ChanceSpread"),
    ("recover/Witnesses.cpp", "LeastShare"),
    ("recover/Witnesses.cpp", "LeastUtf8Characters"),
    ("recover/Witnesses.cpp", "LeastDoubleByteCharacters"),
    ("recover/Witnesses.cpp", "LeastSpaced"),
    ("recover/Witnesses.cpp", "LeastLined"),
    ("recover/Witnesses.cpp", "NarrowAlphabet"),
    ("recover/Payload.cpp", "LeastPayload"),
    ("recover/Payload.cpp", "ScoredShifts"),
    ("recover/Payload.h", "RelabelBits"),
    ("recover/Pool.cpp", "OwnSayBits"),
    ("recover/Pool.cpp", "SwappedSayBits"),
    ("recover/Pool.cpp", "CaseSayBits"),
    ("recover/Pool.cpp", "CaseTurn"),
    ("recover/Pool.cpp", "BlockSettings"),
    ("recover/Pool.cpp", "PairedSettings"),
    ("recover/Pool.cpp", "FileSayBits"),
    ("recover/ByteModel.cpp", "Contenders"),
    ("recover/kinds/Executable.cpp", "PlaceBits"),
    ("recover/kinds/Executable.cpp", "MaxCountedRelocations"),
    ("recover/kinds/Icon.cpp", "MaxCountedImages"),
    ("recover/kinds/Ini.cpp", "MaxLineBits"),
    ("recover/kinds/Jpeg.cpp", "MarkerBits"),
    ("recover/kinds/Jpeg.cpp", "HeaderBits"),
    ("recover/kinds/Jpeg.cpp", "MaxCountedMarkers"),
    ("recover/kinds/Tiff.cpp", "EntryBits"),
    ("recover/kinds/Tiff.cpp", "ValueBits"),
    ("recover/kinds/Tiff.cpp", "MaxCountedEntries"),
    ("recover/kinds/Zip.cpp", "MaxEntries"),
    ("recover/kinds/Cabinet.cpp", "MaxBlocks"),
    ("recover/kinds/Cursor.cpp", "MaxEntries"),
    ("recover/kinds/Cursor.cpp", "MaxSide"),
    ("recover/kinds/Terminfo.cpp", "MaxBooleans"),
    ("recover/kinds/Terminfo.cpp", "MaxNumbers"),
    ("recover/kinds/Terminfo.cpp", "MaxStrings"),
    ("recover/kinds/Cpio.cpp", "MaxMembers"),
    ("recover/kinds/Cpio.cpp", "MaxName"),
]
EXCLUDED = {
    # the sample, the format, the model's table layout, the report's length
    "RecoverSampleSize", "RecoverTailSize", "MaxSampleBytes", "ModelBlockBytes", "BlockBytes", "Scale",
    "ClassCount", "FirstWide", "Points", "Scaled", "Shifts", "Count", "Classes", "NoBreak",
    "PooledSettings", "PooledCandidates", "ReportedCandidates", "Order2Contexts", "Order2Slots",
    "DoubleByteClass", "UniformClasses", "WideLayout", "DoubleBytePages", "Table", "FreeSector",
    "EndOfChain", "Begin", "Dashes", "Kind", "Four", "Five", "types", "CommentType", "ImageType",
    "HeaderSize",
}

# Checks switched off: (id, file, the text as it is, the text instead, what
# the check is). Each text must occur once in its file.
CHECKS = [
    ("margin-fit", "recover/Witnesses.cpp", "if (r.Fit < MinFit) {", "if (false) {",
     "the margin counts only where the best explains its bytes"),
    ("structure-contradicted", "recover/Witnesses.cpp",
     '        w.Applies = true;\n        w.Why = "the structure behind the signature of "',
     '        w.Applies = false;\n        w.Why = "the structure behind the signature of "',
     "a structure that fails behind its magic objects"),
    ("structure-stream", "recover/Witnesses.cpp",
     "if (!sizeKnown && m.Check != kinds::Structure::Contradicted) {", "if (false) {",
     "a stream's structure is not checked against a size unknown"),
    ("kind-clean-text", "recover/Witnesses.cpp", "w.Agrees = why.empty();", "w.Agrees = true;",
     "text must be clean in its encoding"),
    ("kind-tail", "recover/Witnesses.cpp", "if (why.empty() && !file.Tail.empty()) {", "if (false) {",
     "the file's last bytes must be clean text too"),
    ("kind-binary", "recover/Witnesses.cpp",
     "    if (!IsText(best.Dominant) && (!IsWide(best.Dominant) || named))\n        return binary();",
     "    if (false)\n        return binary();",
     "binary data needs a checked structure"),
    ("text-controls", "recover/Witnesses.cpp",
     "        if ((b < 0x20 && !AllowedControl(b)) || b == 0x7F)\n            return BadUnit(b, i);",
     "        if (false)\n            return BadUnit(b, i);",
     "a control byte is no 8-bit text"),
    ("text-utf8-break", "recover/Witnesses.cpp", "        if (i == broken)\n            return BrokenUtf8(i);",
     "        if (false)\n            return BrokenUtf8(i);", "a byte that breaks UTF-8 is no UTF-8 text"),
    ("text-wide-units", "recover/Witnesses.cpp",
     "        if ((unit < 0x20 && !AllowedControl(unit)) || unit == 0x7F)\n            return BadUnit(unit, at);",
     "        if (false)\n            return BadUnit(unit, at);", "a control unit is no UTF-16/32 text"),
    ("text-unspaced", "recover/Witnesses.cpp",
     "if (high && !spaced && plain.size() >= LeastSpaced)", "if (false)",
     "long 8-bit text needs a space or line break"),
    ("text-narrow-unlined", "recover/Witnesses.cpp",
     "if (!lined && plain.size() >= LeastLined && symbols < NarrowAlphabet)", "if (false)",
     "text over a narrow alphabet needs a line break"),
    ("level1-compression", "recover/Witnesses.cpp", "    if (gain >= e.Needed) {\n        w.Agrees = true;",
     "    if (true) {\n        w.Agrees = true;", "Level 1 by compression: the pairs must compress better"),
    ("level1-structure", "recover/Witnesses.cpp", "if (verified && !best.SwappedVerified) {", "if (false) {",
     "a structure its pairs swapped break tells Level 1"),
    ("level1-swapped-structure", "recover/Recover.cpp",
     "    return swapped && swapped->Check == kinds::Structure::Verified && SignatureBits(*swapped) > 0;",
     "    return false;", "the ranking checks the swapped reading's structure itself"),
    ("level1-utf8", "recover/Witnesses.cpp",
     "if (plain.Break == std::string_view::npos && plain.Multibyte >= LeastUtf8Characters &&",
     "if (false && plain.Multibyte >= LeastUtf8Characters &&", "UTF-8 its swap breaks tells Level 1"),
    ("level1-wide", "recover/Witnesses.cpp", "if (IsWide(best.Dominant) && !verified) {", "if (false) {",
     "UTF-16/32 cannot tell Level 1 from the byte order"),
    ("rivals-witness", "recover/Witnesses.cpp", 'Witness w{WitnessId::Rivals, true, best.Rival.empty(), ""};',
     'Witness w{WitnessId::Rivals, true, true, ""};', "a rival reading that stands makes the best unsure"),
    ("shift-witness", "recover/Witnesses.cpp", 'Witness w{WitnessId::Shift, !verified && ascii, false, ""};',
     'Witness w{WitnessId::Shift, false, false, ""};', "the shift needs its byte values' own evidence"),
    ("rival-structure", "recover/Recover.cpp", "        if (!stands)\n            continue;",
     "        if (true)\n            continue;", "a verified structure at another reading is a rival"),
    ("rival-case-twin", "recover/Recover.cpp", "        if (same)\n            return SettingWords(twin)",
     "        if (false)\n            return SettingWords(twin)",
     "letters-only text's case twin is a rival"),
    ("rival-framed-text", "recover/Recover.cpp", "            if (textAt(s))", "            if (false)",
     "framed data that reads as text elsewhere is a rival"),
    ("borrowed-bits", "recover/Recover.cpp", "        if (over < ranking.Margin) {\n            ranking.Margin = over;",
     "        if (false) {\n            ranking.Margin = over;",
     "no margin over a rival from framed data read at its shift"),
    ("list-order", "recover/Recover.cpp", "    StructureBeforeRejected(trials);\n", "",
     "a verified structure is listed above readings a witness rejects"),
    ("libmagic-reach", "recover/Recover.cpp",
     "                                   : -std::numeric_limits<double>::infinity();",
     "                                   : 1e300;", "libmagic is asked behind a best that is not recover's own"),
    ("verdict-witnesses", "recover/Verdict.cpp",
     "        if (w.Applies && !w.Agrees)\n            return w.Id == WitnessId::Rivals",
     "        if (false)\n            return w.Id == WitnessId::Rivals",
     "the verdict is sure only where every witness agrees"),
    ("pool-own-sure", "recover/Pool.cpp",
     "        if (best.Level1 != pooled.Level1 || best.Shift != pooled.Shift)\n"
     "            return \"its own reading is sure of other settings: \"",
     "        if (false)\n            return \"its own reading is sure of other settings: \"",
     "a file sure alone of other settings is refused"),
    ("pool-own-shift", "recover/Pool.cpp", "    if (lead >= AutoMarginBits)\n        return \"its own bytes favour \"",
     "    if (false)\n        return \"its own bytes favour \"", "a file whose bytes favour another shift is refused"),
    ("pool-own-level1", "recover/Pool.cpp", "    if (swappedLead >= AutoMarginBits && compressionGain <= 0)",
     "    if (false)", "a file whose bytes and compression favour the other Level 1 is refused"),
    ("borrowed-rival", "recover/Recover.cpp",
     "        if (rival.empty() && outside < whole && !IsText(best.Dominant) && IsText(r.Dominant) &&",
     "        if (false &&", "a text runner-up the framed data is credited at stands as a rival"),
    ("pool-rival", "recover/Pool.cpp", "        if (w.Id == WitnessId::Rivals && w.Applies && !w.Agrees)",
     "        if (false)", "a file a rival reading stands for alone is not written from the pool"),
    ("pool-case-untold", "recover/Pool.cpp", "        if (tells == 0)\n            return \"its letters read as well",
     "        if (false)\n            return \"its letters read as well",
     "a pooled file of letters alone is no witness of their case"),
    ("pool-same-file", "recover/Pool.cpp", "            if (!added) {", "            if (false) {",
     "the same file (a path again, a hard link) is one vote"),
    ("pool-copy", "recover/Pool.cpp", "            if (SameEvidence(files[it->second], files[f])) {",
     "            if (false) {", "a copy is one vote"),
    ("pool-carried-alone", "recover/Pool.cpp",
     "    if (largest == files.size() || margin - share >= AutoMarginBits)\n        return \"\";",
     "    if (true)\n        return \"\";", "the pooled margin must not rest on one file"),
    ("bmp-reserved", "recover/kinds/Bitmap.cpp", "    if (Le32(d, 6) != 0)\n        f.Contradict",
     "    if (false)\n        f.Contradict", "a BMP's reserved bytes are zero"),
    ("riff-size", "recover/kinds/Riff.cpp", "    else if (end < 20)\n        f.Contradict",
     "    else if (false)\n        f.Contradict", "a RIFF size below its header contradicts it"),
    ("targa-size", "recover/kinds/Targa.cpp", "        else if (!footer)\n            return std::nullopt;",
     "        else if (false)\n            return std::nullopt;",
     "a Targa header without footer needs pixels that fill the file"),
    ("netpbm-raster-end", "recover/kinds/Netpbm.cpp", "    else if (start + raster == v.FileSize)",
     "    else if (false)", "a netpbm raster that ends with the file fixes its size"),
]

# The declaration of a constant, one of several in one statement too
# ("constexpr int MarkerBits = 8, HeaderBits = 8;"): its value is what
# follows its name up to the next comma or semicolon.
CONSTANT = r"constexpr\s[^;{{}}]*?\b{name}\s*=\s*[^;,]+"


def tracked_files(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True, check=True).stdout
    return [p for p in out.decode().split("\0") if p]


def copy_tree(root, dest):
    for path in tracked_files(root):
        source = os.path.join(root, path)
        if not os.path.lexists(source):
            continue  # deleted in the working tree
        target = os.path.join(dest, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.islink(source):
            os.symlink(os.readlink(source), target)
        else:
            shutil.copy2(source, target)


def constant_files(tree, pattern):
    if pattern.endswith("/*"):
        base = os.path.join(tree, pattern[:-2])
        return sorted(os.path.relpath(os.path.join(d, f), tree) for d, _, fs in os.walk(base) for f in fs
                      if f.endswith((".cpp", ".h")))
    return [pattern]


def mutations():
    out = []
    names = [name for _, name in CONSTANTS]
    for file, name in CONSTANTS:
        # A name two files use is told by its file.
        ident = f"{name}=0" if names.count(name) == 1 else f"{os.path.basename(file).split('.')[0]}.{name}=0"
        out.append({"id": ident, "file": file, "constant": name,
                    "what": f"{name} set to 0 ({os.path.basename(file) if '*' not in file else 'recover'})"})
    for ident, file, old, new, what in CHECKS:
        out.append({"id": ident, "file": file, "old": old, "new": new, "what": what + ": off"})
    return out


def apply(tree, m):
    """Edits the copy; returns (path, original text) to undo it, or a reason it cannot."""
    if "constant" in m:
        regex = re.compile(CONSTANT.format(name=re.escape(m["constant"])))
        hits = []
        for rel in constant_files(tree, m["file"]):
            path = os.path.join(tree, rel)
            if os.path.exists(path):
                with open(path) as f:
                    text = f.read()
                if regex.search(text):
                    hits.append((path, text))
        if len(hits) != 1 or len(regex.findall(hits[0][1])) != 1:
            return None, f"not found once in {m['file']}"
        path, text = hits[0]
        found = regex.search(text)
        declaration = re.sub(r"=\s*[^;,]+$", "= 0", found.group(0))
        mutated = text[:found.start()] + declaration + text[found.end():]
    else:
        path = os.path.join(tree, m["file"])
        if not os.path.exists(path):
            return None, f"{m['file']} is gone"
        with open(path) as f:
            text = f.read()
        if text.count(m["old"]) != 1:
            return None, f"its text is {'not' if not text.count(m['old']) else 'more than once'} in {m['file']}"
        mutated = text.replace(m["old"], m["new"])
    with open(path, "w") as f:
        f.write(mutated)
    return (path, text), None


def unlisted_constants(tree):
    listed = {name for _, name in CONSTANTS}
    found = set()
    for d, _, fs in os.walk(os.path.join(tree, "recover")):
        for f in fs:
            if f.endswith((".cpp", ".h")) and not f.endswith(".inc"):
                with open(os.path.join(d, f)) as handle:
                    for statement in re.findall(r"constexpr\s[^;{}()]*", handle.read()):
                        found.update(re.findall(r"(\w+)\s*=(?!=)", statement))
    return sorted(found - listed - EXCLUDED)


class Worker:
    def __init__(self, root, scratch, number, build_jobs, tests_regex):
        self.tree = os.path.join(scratch, f"tree{number}")
        self.build = os.path.join(self.tree, "build-mutate")
        self.build_jobs = build_jobs
        self.tests_regex = tests_regex
        copy_tree(root, self.tree)
        env = dict(os.environ, CCACHE_BASEDIR=self.tree)
        self.env = env
        launcher = ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"] if shutil.which("ccache") else []
        subprocess.run(["cmake", "-S", self.tree, "-B", self.build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                        "-DVARNHOLT_BUILD_UI=OFF", "-DVARNHOLT_BUILD_BENCH=OFF", "-DVARNHOLT_WERROR=OFF",
                        *launcher], check=True, capture_output=True, env=env)
        listing = subprocess.run(["cmake", "--build", self.build, "--target", "help"], capture_output=True,
                                 text=True, env=env, check=True).stdout
        targets = re.findall(r"^\.\.\. (\S+)", listing, re.M)
        with open(os.path.join(self.tree, "tests/recover/CMakeLists.txt")) as f:
            recover_targets = re.findall(r"add_executable\((\w+)", f.read())
        self.targets = [t for t in recover_targets + ["varnholt-cli"] if t in targets]

    def make(self):
        r = subprocess.run(["cmake", "--build", self.build, "-j", str(self.build_jobs), "--target", *self.targets],
                           capture_output=True, text=True, env=self.env)
        return r.returncode == 0, r.stdout[-2000:] + r.stderr[-2000:]

    def selected_tests(self):
        listing = subprocess.run(["ctest", "--test-dir", self.build, "--show-only=json-v1"], capture_output=True,
                                 text=True, check=True).stdout
        recover_dir = os.path.join(self.build, "tests", "recover") + os.sep
        names = []
        for t in json.loads(listing)["tests"]:
            command = t.get("command") or [""]
            if command[0].startswith(recover_dir) or re.search(self.tests_regex, t["name"]):
                names.append(t["name"])
        return names

    def run_tests(self, names):
        """The names of the selected tests that failed (or timed out)."""
        regex = "^(" + "|".join(re.escape(n) for n in names) + ")$"
        r = subprocess.run(["ctest", "--test-dir", self.build, "-R", regex, "-j", str(self.build_jobs),
                            "--timeout", "600"], capture_output=True, text=True)
        failed = re.findall(r"^\s*\d+ - (\S+) \(", r.stdout, re.M)
        if r.returncode != 0 and not failed:
            failed = ["(ctest failed: " + r.stdout[-300:].strip().replace("\n", " ") + ")"]
        return failed

    def run_eval(self):
        cli = os.path.join(self.build, "cli", "varnholt-cli")
        tables = {}
        for script, args in (("recover_eval.py", ["--per-family", "10"]), ("same_settings_eval.py", ["--folders", "6"])):
            out = os.path.join(self.tree, f"{script}.table")
            subprocess.run([sys.executable, os.path.join(self.tree, "bench", script), "--cli", cli, "--seed", "1",
                            *args, "--table-out", out], capture_output=True)
            with open(out) as f:
                tables[script] = [line for line in f if not line.startswith("#")]
        return tables


def moved_families(base, now):
    """The families whose files, right or wrong plaintexts moved, in words."""
    def rows(lines):
        out = {}
        for line in lines:
            name, files, written, wrong, _ = line.rstrip("\n").rsplit(None, 4)
            out[name.strip()] = (files, written, wrong)
        return out
    moved = []
    for script in base:
        before, after = rows(base[script]), rows(now.get(script, []))
        for name, (files, written, wrong) in after.items():
            was = before.get(name, ("?", "?", "?"))
            if was != (files, written, wrong):
                moved.append(f"{name}: written {was[1]}->{written}, wrong {was[2]}->{wrong}")
    return moved


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--jobs", type=int, default=3, help="mutations built and tested at once (default 3)")
    parser.add_argument("--build-jobs", type=int, default=2, help="compile jobs per mutation (default 2)")
    parser.add_argument("--only", help="comma-separated mutation ids (or parts of them)")
    parser.add_argument("--list", action="store_true", help="list the mutations and stop")
    parser.add_argument("--tests", default=r"[Rr]ecover|[Rr]egression|[Cc]orpus",
                        help="ctest names run beside tests/recover's executables (a regular expression)")
    parser.add_argument("--eval", action="store_true",
                        help="also run the evaluations at seed 1 (10 files a family, 6 folders) per mutation")
    parser.add_argument("--scratch", help="where the copies go (default: a temporary folder, removed after)")
    args = parser.parse_args()

    todo = mutations()
    if args.only:
        parts = args.only.split(",")
        todo = [m for m in todo if any(p in m["id"] for p in parts)]
    if args.list:
        for m in todo:
            print(f"{m['id']:34} {m['file']:30} {m['what']}")
        return 0
    scratch = args.scratch or tempfile.mkdtemp(prefix="varnholt-mutate-")
    os.makedirs(scratch, exist_ok=True)
    start = time.monotonic()
    try:
        print(f"making {args.jobs} copies of {ROOT} in {scratch} ...", file=sys.stderr)
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            workers = list(pool.map(lambda n: Worker(ROOT, scratch, n, args.build_jobs, args.tests), range(args.jobs)))
        for name in unlisted_constants(workers[0].tree):
            print(f"note: the constant {name} is in neither table of this script", file=sys.stderr)
        ok, log = workers[0].make()
        if not ok:
            print("the unmutated tree does not build:\n" + log, file=sys.stderr)
            return 1
        names = workers[0].selected_tests()
        print(f"{len(names)} tests: tests/recover's and those matching {args.tests!r}", file=sys.stderr)
        failed = workers[0].run_tests(names)
        if failed:
            print("the unmutated tree fails: " + ", ".join(failed), file=sys.stderr)
            return 1
        base_eval = workers[0].run_eval() if args.eval else None
        free = list(workers)
        results = {}

        def one(m):
            worker = free.pop()
            try:
                undo, reason = apply(worker.tree, m)
                if undo is None:
                    return m, "SKIPPED: " + reason, []
                try:
                    ok, log = worker.make()
                    if not ok:
                        return m, "does not build", []
                    caught = worker.run_tests(names)
                    moved = moved_families(base_eval, worker.run_eval()) if args.eval else []
                    return m, ("caught by " + ", ".join(caught[:3]) + (f" (+{len(caught) - 3} more)" if len(caught) > 3 else "")
                               if caught else "NOT CAUGHT"), moved
                finally:
                    path, text = undo
                    with open(path, "w") as f:
                        f.write(text)
            finally:
                free.append(worker)

        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for m, verdict, moved in pool.map(one, todo):
                results[m["id"]] = (m, verdict, moved)
                print(f"  {m['id']}: {verdict}", file=sys.stderr)
        print(f"\n{'mutation':34} {'what':70} verdict")
        for m in todo:
            _, verdict, moved = results[m["id"]]
            print(f"{m['id']:34} {m['what'][:70]:70} {verdict}")
            if args.eval:
                print(f"{'':34} evaluation: " + ("; ".join(moved) if moved else "no family's figures moved"))
        counts = {}
        for _, verdict, _ in results.values():
            key = verdict.split(":")[0] if verdict.startswith("SKIPPED") else verdict.split(" by ")[0]
            counts[key] = counts.get(key, 0) + 1
        print("\n" + ", ".join(f"{v} {k}" for k, v in sorted(counts.items())) +
              f"; {time.monotonic() - start:.0f} s")
        return 1 if counts.get("NOT CAUGHT") else 0
    finally:
        if not args.scratch:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

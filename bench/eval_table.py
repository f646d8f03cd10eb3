"""The evaluations' checked-in tables: per family the files, the right
plaintexts written and the wrong ones, at one seed.

A run checked against a table fails on any wrong plaintext and on a family
that writes fewer right plaintexts than the table says. Beside the counts
the table holds a digest of each family's inputs (the plain files and their
settings): where it differs, as where this machine holds other files than
the one the table was measured on, the family is checked for wrong files
only, since the same program on the same inputs writes the same files. The run prints the table it
measured, in the same form, so that a better figure is taken on purpose:
--table-out FILE writes it.
"""
import sys

import hashlib

COLUMNS = ("files", "written", "wrong")


def digest():
    """A running digest of a family's inputs: update() it with each plain
    file and its settings, in order; inputs() gives the table's column."""
    return hashlib.sha256()


def inputs(d):
    return d.hexdigest()[:12]


def format_table(title, rows):
    """rows: {family: {"files": n, "written": n, "wrong": n, "inputs": digest}}, in order."""
    width = max([len(name) for name in rows] + [20])
    out = [f"# {title}",
           "# written: right plaintexts written; a run fails on a wrong one and where a family",
           "# writes fewer right ones than here (see bench/eval_table.py)",
           f"# {'family':{width - 2}} " + " ".join(f"{c:>7}" for c in COLUMNS) + "  inputs"]
    for name, row in rows.items():
        out.append(f"{name:{width}} " + " ".join(f"{row[c]:7}" for c in COLUMNS) + f"  {row['inputs']}")
    return "\n".join(out) + "\n"


def read_table(path):
    rows = {}
    with open(path) as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            parts = line.rstrip("\n").rsplit(None, len(COLUMNS) + 1)
            rows[parts[0].strip()] = dict(zip(COLUMNS, map(int, parts[1:-1])), inputs=parts[-1])
    return rows


def compare(measured, expected):
    """The failures, one line each: empty where the run keeps the table."""
    failures = []
    for name, row in measured.items():
        if row["wrong"]:
            failures.append(f"{name}: {row['wrong']} wrong plaintexts written")
        want = expected.get(name)
        if want is None:
            failures.append(f"{name}: not in the table")
        elif want["inputs"] == row["inputs"] and row["written"] < want["written"]:
            failures.append(f"{name}: {row['written']} of {row['files']} written right, "
                            f"the table has {want['written']}")
    return failures


def check(title, measured, expect_path, table_out):
    """Prints the measured table, writes it to table_out, and compares it with
    expect_path: the exit status."""
    text = format_table(title, measured)
    print("\nmeasured table:\n" + text, end="")
    if table_out:
        with open(table_out, "w") as f:
            f.write(text)
    if not expect_path:
        return 0
    expected = read_table(expect_path)
    skipped = [n for n, row in measured.items() if n in expected and expected[n]["inputs"] != row["inputs"]]
    if skipped:
        print(f"other inputs than {expect_path}'s (other files on this machine): checked for wrong "
              f"plaintexts only: " + ", ".join(skipped))
    failures = compare(measured, expected)
    for failure in failures:
        print(f"FAIL {failure}", file=sys.stderr)
    if failures:
        print(f"{len(failures)} families fail {expect_path}; a run that is better on purpose "
              f"updates it with --table-out", file=sys.stderr)
        return 1
    print(f"as good as {expect_path}: no wrong plaintext, no family writes fewer")
    return 0

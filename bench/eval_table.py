"""The evaluations' checked-in tables: per family the files, the right
plaintexts written and the wrong ones, at one seed.

A run checked against a table fails on any wrong plaintext and on a family
that writes fewer right plaintexts than the table says; a family whose file
count differs (this machine holds other files than the one the table was
measured on) is checked for wrong files only. The run prints the table it
measured, in the same form, so that a better figure is taken on purpose:
--table-out FILE writes it.
"""
import sys

COLUMNS = ("files", "written", "wrong")


def format_table(title, rows):
    """rows: {family: {"files": n, "written": n, "wrong": n}}, in order."""
    width = max([len(name) for name in rows] + [20])
    out = [f"# {title}",
           "# written: right plaintexts written; a run fails on a wrong one and where a family",
           "# writes fewer right ones than here (see bench/eval_table.py)",
           f"# {'family':{width - 2}} " + " ".join(f"{c:>7}" for c in COLUMNS)]
    for name, row in rows.items():
        out.append(f"{name:{width}} " + " ".join(f"{row[c]:7}" for c in COLUMNS))
    return "\n".join(out) + "\n"


def read_table(path):
    rows = {}
    with open(path) as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            parts = line.rstrip("\n").rsplit(None, len(COLUMNS))
            rows[parts[0].strip()] = dict(zip(COLUMNS, map(int, parts[1:])))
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
        elif want["files"] == row["files"] and row["written"] < want["written"]:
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
    skipped = [n for n, row in measured.items() if n in expected and expected[n]["files"] != row["files"]]
    if skipped:
        print(f"other file counts than {expect_path} (other files here): written not compared for "
              + ", ".join(skipped))
    failures = compare(measured, expected)
    for failure in failures:
        print(f"FAIL {failure}", file=sys.stderr)
    if failures:
        print(f"{len(failures)} families fail {expect_path}; a run that is better on purpose "
              f"updates it with --table-out", file=sys.stderr)
        return 1
    print(f"as good as {expect_path}: no wrong plaintext, no family writes fewer")
    return 0
